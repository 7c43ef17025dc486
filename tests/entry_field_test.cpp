// The entry field: the keys it takes and refuses, what it redraws, and the value it returns.
#include "interaction/entry_field.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "model/state.h"

namespace {

constexpr const char* kPromptK = "Введите новое значение k :";

// Opens the menu, then the entry for K, and feeds it the keys; the run ends in the menu
// after Enter, with the value stored in K.
RunResult EnterK(const std::string& keys) { return RunVdp("run 1\ntype k\ntype k\n" + keys + "\nkey Enter\n"); }

}  // namespace

TEST(EntryTextToReal, SignsAndShapes) {
  struct Row {
    const char* text;
    Real expected;
  };
  const Row rows[] = {
      {"", 0.0L},
      {"-", 0.0L},
      {"-.", -0.0L},
      {"-0", -0.0L},
      {"-0.00", -0.0L},
      {"0", 0.0L},
      {"5.", 5.0L},
      {"-5.", -5.0L},
      {"007", 7.0L},
      {"12.5", 12.5L},
      {"-.5", -0.5L},
      {"0.1", 0.1L},
      {"1234567890123", 1234567890123.0L},
      {"-9999999999999", -9999999999999.0L},
      {"-.12345678901", -0.12345678901L},
      {"0.00000000001", 1e-11L},
      {"1.0000000000499999999", 1.0000000000499999999L},  // wider than the field, still one rounding
  };
  for (const Row& row : rows) EXPECT_EQ(Hex(EntryTextToReal(row.text)), Hex(row.expected)) << '"' << row.text << '"';
}

// Every text of the field's shape converts to the nearest Real, which glibc's strtold gives.
TEST(EntryTextToReal, IsTheNearestRealForAnyFieldText) {
  std::mt19937 random(866);
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % (13 - text.size()));
    const int point = static_cast<int>(random() % (digits + 1));  // digits before the "."
    for (int d = 0; d < digits; ++d) {
      if (d == point && point > 0 && text.size() < 12) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    ASSERT_EQ(Hex(EntryTextToReal(text)), Hex(std::strtold(text.c_str(), nullptr))) << text;
  }
}

TEST(ReadNumber, KeySequencesGiveTheirValue) {
  struct Row {
    const char* what;
    const char* keys;
    Real expected;
  };
  const Row rows[] = {
      {"Enter at once", "", 0.0L},
      {"minus alone is positive zero", "type -", 0.0L},
      {"minus point", "type -.", -0.0L},
      {"minus zero", "type -0", -0.0L},
      {"minus zero point zeros", "type -0.00", -0.0L},
      {"trailing point", "type 5.", 5.0L},
      {"negative trailing point", "type -5.", -5.0L},
      {"leading zeros", "type 007", 7.0L},
      {"decimals", "type 12.5", 12.5L},
      {"fourteenth digit ignored", "type 12345678901234", 1234567890123.0L},
      {"minus refused after a digit", "type 1-2", 12.0L},
      {"minus taken again once emptied", "type 4\nkey Backspace\ntype -3", -3.0L},
      {"point refused on empty text", "type .5", 5.0L},
      {"second point refused", "type 1.2.3", 1.23L},
      {"point taken again after Backspace removed it", "type 1.\nkey Backspace\ntype .5", 1.5L},
      {"point refused at 12 characters", "type 123456789012.3", 1234567890123.0L},
      {"minus, point and eleven digits fill the field", "type -.123456789012", -0.12345678901L},
      {"Esc empties", "type 12\nkey Esc\ntype 3", 3.0L},
      {"Esc clears the point flag", "type 1.\nkey Esc\ntype 2.5", 2.5L},
      {"Backspace on empty", "key Backspace\ntype 7", 7.0L},
      {"Alt+X is no minus", "key 0 45\ntype 5", 5.0L},
      {"Alt+B is no zero", "type 1\nkey 0 48\ntype 2", 12.0L},
      {"F9 and arrows dropped whole", "type 1\nkey F9 Left Del Up\ntype 2", 12.0L},
      {"no exponent, blank or letters", "type +1e5 жE", 15.0L},
      {"rounded once", "type 9.87654321012", 9.87654321012L},
  };
  for (const Row& row : rows) {
    const RunResult run = EnterK(row.keys);
    EXPECT_TRUE(run.scriptEnded) << row.what;
    EXPECT_EQ(Hex(state.K), Hex(row.expected)) << row.what;
  }
}

// Each accepted key repaints the panel and the prompt with the text; refused keys repaint
// nothing; Enter repaints the panel alone, still with the old value.
TEST(ReadNumber, RedrawsAfterAcceptedKeysOnly) {
  const RunResult run = EnterK(
      "type 1\ntype x-\nkey F9\ntype 2\nkey Backspace Backspace Backspace\ntype 0123456789012\ntype 3\nkey Esc\ntype "
      "9");
  // P for a panel, [text] for a prompt line.
  std::string drawn;
  const std::string promptLine = std::string("text 170 170 7 ") + kPromptK;
  for (const std::string& line : run.log) {
    if (line.rfind("text 170 190 ", 0) == 0) drawn += "P";
    if (line.rfind(promptLine, 0) == 0) {
      drawn += "[";
      drawn += line.substr(promptLine.size());
      drawn += "]";
    }
  }
  std::string expected =
      "P"
      "P[]"
      "P[1]P[12]P[1]P[]P[]";
  std::string typed;
  for (const char c : std::string("0123456789012")) {
    typed += c;
    expected += "P[";
    expected += typed;
    expected += "]";
  }
  expected +=
      "P[]P[9]"
      "P"
      "P";
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(run.Events("text 170 230 1 ").back(), "text 170 230 1 Значение K : 9.0000000000");
  // The panel drawn right after Enter still shows the old K.
  const auto kLines = run.Events("text 170 230 1 ");
  EXPECT_EQ(kLines[kLines.size() - 2], "text 170 230 1 Значение K : 2.0000000000");
}

TEST(ReadNumber, TildeEndsTheProgram) {
  const RunResult run = EnterK("type 12~3");
  EXPECT_FALSE(run.scriptEnded);
  EXPECT_EQ(run.exitCode, 0);
  const std::vector<std::string> tail(run.log.end() - 5, run.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"graphics-off", "tone 160", "delay 100", "notone", "exit 0"}));
}
