/*
 * Checks the conversion between UTF-8 and code page 866 in both directions, from whole texts down
 * to single bytes. FromUtf8 reports a text it can't convert as nullopt and Text throws logic_error
 * for it, so the tests put the same input through both. ToUnicode and GlyphUnicode agree on
 * printable bytes and part on control bytes, where only the second gives the symbol shown.
 */
#include "platform/cp866.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Both are C strings and end at the first zero byte, so byte 0 can't be tested through this table.
struct TextCase {
  const char* utf8;
  const char* bytes;
};

// Texts the program shows, with their code page 866 bytes spelled out.
constexpr TextCase kProgramTexts[] = {
    {"Нач. значение X0 : ", "\x8D\xA0\xE7\x2E\x20\xA7\xAD\xA0\xE7\xA5\xAD\xA8\xA5\x20\x58\x30\x20\x3A\x20"},
    {"Введите новый масштаб X :",
     "\x82\xA2\xA5\xA4\xA8\xE2\xA5\x20\xAD\xAE\xA2\xEB\xA9\x20\xAC\xA0\xE1\xE8\xE2\xA0\xA1\x20"
     "\x58\x20\x3A"},
    {"Границы графика: ", "\x83\xE0\xA0\xAD\xA8\xE6\xEB\x20\xA3\xE0\xA0\xE4\xA8\xAA\xA0\x3A\x20"},
    {"Ёлка ё №5", "\xF0\xAB\xAA\xA0\x20\xF1\x20\xFC\x35"},
    {"", ""},
};

TEST(Cp866, ProgramTextsConvertBothWays) {
  for (const TextCase& c : kProgramTexts) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(cp866::FromUtf8(c.utf8), std::optional<std::string>(c.bytes));
    EXPECT_EQ(cp866::Text(c.utf8), c.bytes);
    EXPECT_EQ(cp866::ToUtf8(c.bytes), c.utf8);
  }
}

// A string built with a length of 1 holds byte 0 too. The round trip also proves that no two bytes
// share one UTF-8 text.
TEST(Cp866, EveryByteSurvivesUtf8) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(cp866::FromUtf8(cp866::ToUtf8(byte)), byte) << "byte " << b;
  }
}

// The rows sit at the edges of the ranges. Small п and р are neighbours in Unicode but lie at 0xAF
// and 0xE0, 49 apart, so one offset can't serve the whole alphabet.
TEST(Cp866, LandmarkBytes) {
  struct Case {
    unsigned char byte;
    char32_t text;
  };
  constexpr Case kCases[] = {
      {0x41, U'A'}, {0x80, U'А'}, {0x8D, U'Н'}, {0x9F, U'Я'}, {0xA0, U'а'},   {0xAF, U'п'}, {0xB0, U'░'},
      {0xC5, U'┼'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0xE0, U'р'}, {0xEF, U'я'},   {0xF0, U'Ё'}, {0xF1, U'ё'},
      {0xF9, U'∙'}, {0xFA, U'·'}, {0xFC, U'№'}, {0xFE, U'■'}, {0xFF, 0x00A0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(cp866::ToUnicode(c.byte), c.text) << "byte " << int{c.byte};
    EXPECT_EQ(cp866::GlyphUnicode(c.byte), c.text) << "byte " << int{c.byte};
  }
}

TEST(Cp866, ControlBytesShowGraphicSymbols) {
  struct Case {
    unsigned char byte;
    char32_t glyph;
  };
  constexpr Case kCases[] = {
      {0x00, 0x0000}, {0x01, U'☺'}, {0x07, U'•'}, {0x0F, U'☼'}, {0x10, U'►'},
      {0x11, U'◄'},   {0x18, U'↑'}, {0x1F, U'▼'}, {0x7F, U'⌂'},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(cp866::GlyphUnicode(c.byte), c.glyph) << "byte " << int{c.byte};
    EXPECT_EQ(cp866::ToUnicode(c.byte), char32_t{c.byte}) << "byte " << int{c.byte};
  }
  // A text may name a control byte by its symbol; back in UTF-8 it is the control code again.
  EXPECT_EQ(cp866::FromUtf8("↑ ↓ ⌂"), std::optional<std::string>("\x18 \x19 \x7F"));
  EXPECT_EQ(cp866::ToUtf8("\x18"), "\x18");
}

// "Xü" and "Привет™" show that one foreign character refuses the whole text, with no partial
// result.
TEST(Cp866, RejectsCharactersOutsideTheCodePage) {
  for (const char* text : {"€", "ü", "Xü", "Привет™", "😀", "Ω"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(cp866::FromUtf8(text), std::nullopt);
    EXPECT_THROW(cp866::Text(text), std::logic_error);
  }
}

TEST(Cp866, RejectsMalformedUtf8) {
  // "\xD0" and "A" are separate literals because a hex escape takes every hex digit after it, A
  // included. Decoded by plain bit arithmetic, F4 90 80 80 would give 0x110000, one past the last
  // code point.
  constexpr const char* kMalformed[] = {
      "\xD0",  // truncated at the end
      ("\xD0"
       "A"),               // lead byte followed by ASCII
      "\x80",              // stray continuation byte
      "\xC0\x80",          // overlong U+0000
      "\xC1\xBF",          // overlong U+007F
      "\xE0\x80\xAF",      // overlong '/'
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xFF",
      "Нач\xD0",  // valid text, then a truncated letter
  };
  for (const char* text : kMalformed) {
    // The bad text is printed as if it were code page 866 bytes, since any byte converts that way
    // and the message stays valid UTF-8.
    EXPECT_EQ(cp866::FromUtf8(text), std::nullopt) << cp866::ToUtf8(text);
    EXPECT_THROW(cp866::Text(text), std::logic_error);
  }
}

}  // namespace
