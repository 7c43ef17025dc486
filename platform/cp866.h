// Code page 866: the single-byte Cyrillic character set of the program's texts and screen font.
//
// Every text the program draws or prints is a string of code page 866 bytes. The program's own
// literal texts are written in UTF-8 in the source and converted once with Text(); logs and
// host output go back to UTF-8 with ToUtf8().
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cp866 {

// The character a byte stands for in text: 0x00-0x7F are ASCII (control codes included),
// 0x80-0xFF are the Cyrillic letters, box drawing and the other symbols of the code page.
char32_t ToUnicode(unsigned char byte);

// The character the screen glyph of a byte shows. Same as ToUnicode, except that the control
// bytes 0x01-0x1F and 0x7F show the PC graphic symbols (smileys, card suits, arrows, ...).
// 0x00 draws nothing and yields U+0000.
char32_t GlyphUnicode(unsigned char byte);

// UTF-8 text to code page 866 bytes. std::nullopt if the input is not well-formed UTF-8
// (overlong forms, surrogates and truncated sequences included) or holds a character the
// code page lacks. Besides the text characters of ToUnicode, the graphic symbols of
// GlyphUnicode are accepted for the control bytes, so a text can name the glyph it wants.
std::optional<std::string> FromUtf8(std::string_view utf8);

// Code page 866 bytes to UTF-8, byte by byte through ToUnicode.
std::string ToUtf8(std::string_view bytes);

// The code page 866 bytes of one of the program's own literal texts. A literal that cannot be
// converted is a mistake in the program: throws std::logic_error naming it.
std::string Text(std::string_view utf8);

}  // namespace cp866
