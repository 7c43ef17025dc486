// Settings typed into the menu: the keys a NAME VALUE becomes, the values refused, and the
// entry texts that give a Real back exactly.
#include "interaction/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "harness.h"
#include "interaction/entry_text.h"
#include "model/state.h"

namespace {

// A script line that queues these key codes.
std::string KeyLine(const std::string& codes) {
  std::string line = "key";
  for (const char c : codes) line += " " + std::to_string(static_cast<unsigned char>(c));
  return line + "\n";
}

}  // namespace

TEST(Settings, KeysOrRefusal) {
  struct Row {
    const char* name;
    const char* value;
    const char* keys;     // the keys, or null when refused
    const char* message;  // a part of the refusal
  };
  const Row rows[] = {
      {"K", "5", "K5\r", nullptr},
      {"X0", "-1.5", "X-1.5\r", nullptr},
      {"Y0", "-.5", "Y-.5\r", nullptr},
      {"Sx", "60", "S60\r", nullptr},
      {"Sy", "45.", "Z45.\r", nullptr},
      {"EpsilonX", "0.0001", "E0.0001\r", nullptr},
      {"EpsilonY", "1234567890123", "W1234567890123\r", nullptr},
      {"K", "-12345678901.5", nullptr, "14 characters"},
      {"K", "12345678901.5", "K12345678901.5\r", nullptr},
      {"K", "123456789012.", nullptr, "after the 12th character"},
      {"K", "1e-4", nullptr, "exponent"},
      {"K", ".5", nullptr, "write 0.5"},
      {"K", "1.2.3", nullptr, "second"},
      {"K", "+5", nullptr, "not '+'"},
      {"K", "5 ", nullptr, "not ' '"},
      {"K", "", nullptr, "empty"},
      {"K", "-", nullptr, "no digit"},
      {"K", "-.", nullptr, "no digit"},
      {"Sx", "0", nullptr, "scale of 0"},
      {"Sy", "-0.00", nullptr, "scale of 0"},
      {"X0", "0", "X0\r", nullptr},
      {"k", "5", nullptr, "unknown setting 'k'"},
      {"Q", "5", nullptr, "K, X0, Y0, Sx, Sy, EpsilonX, EpsilonY"},
  };
  for (const Row& row : rows) {
    std::string keys, message;
    const bool ok = settings::Keys(row.name, row.value, keys, message);
    EXPECT_EQ(ok, row.keys != nullptr) << row.name << "=" << row.value << ": " << message;
    if (row.keys) {
      EXPECT_EQ(keys, row.keys) << row.name << "=" << row.value;
    } else {
      EXPECT_NE(message.find(row.message), std::string::npos) << message;
      EXPECT_NE(message.find(std::string(row.name)), std::string::npos) << message;
    }
  }
}

// Fed key by key to the real entry field, a text shows exactly as written if and only if it is
// taken as typeable (or has no digit, which is refused on top).
TEST(Settings, TypeableIsWhatTheEntryFieldShows) {
  std::mt19937 random(20);
  const std::string alphabet = "0123456789..--e";
  for (int i = 0; i < 300; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % 16);
    for (int c = 0; c < length; ++c) text += alphabet[random() % alphabet.size()];
    const RunResult run = RunVdp("run 1\nkey Space\ntype K\n" + (text.empty() ? "" : KeyLine(text)));
    const auto prompts = run.Events("text 170 170 7 ");
    ASSERT_FALSE(prompts.empty());
    const std::string& last = prompts.back();
    const std::string shown = last.substr(last.find(':') + 1);
    std::string why;
    const bool digit = text.find_first_of("0123456789") != std::string::npos;
    EXPECT_EQ(settings::Typeable(text, why), shown == text && digit) << '"' << text << "\" shows \"" << shown << '"';
  }
}

// One visit of the menu types every setting into its own parameter, as the entry field reads it.
TEST(Settings, VisitSetsEveryParameter) {
  const std::pair<const char*, const char*> values[] = {{"K", "0.7"},        {"X0", "-1.25"}, {"Y0", "3."},
                                                        {"Sx", "60"},        {"Sy", "12.5"},  {"EpsilonX", "0.0001"},
                                                        {"EpsilonY", "-.02"}};
  std::string keys;
  for (const auto& [name, value] : values) {
    std::string one, message;
    ASSERT_TRUE(settings::Keys(name, value, one, message)) << message;
    keys += one;
  }
  const RunResult run = RunVdp("run 1\n" + KeyLine(settings::Visit(keys)) + "run 5\n");
  EXPECT_TRUE(run.scriptEnded);
  const Real* fields[] = {&state.K, &state.X0, &state.Y0, &state.Sx, &state.Sy, &state.EpsilonX, &state.EpsilonY};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Hex(*fields[i]), Hex(EntryTextToReal(values[i].second))) << values[i].first;
  // The menu closed: the plot runs again from the new start point.
  EXPECT_EQ(run.background, 0);
  ASSERT_FALSE(run.Steps().empty());
}

TEST(EntryTextFor, ShortestTextOrNone) {
  struct Row {
    Real value;
    const char* text;  // null: no text gives it
  };
  SetDefaults();
  const Row rows[] = {
      {state.K, "2"},
      {state.Sx, "120"},
      {state.EpsilonX, "0.0005"},
      {0.0L, "0"},
      {-0.0L, "-0"},
      {-0.5L, "-0.5"},
      {EntryTextToReal("0.1"), "0.1"},
      {1234567890123.0L, "1234567890123"},
      {-123456789012.0L, "-123456789012"},
      {EntryTextToReal("0.00000000001"), "0.00000000001"},
      {Real(1) / Real(3), nullptr},
      {Real(37) / Real(120), nullptr},
      {10000000000000.0L, nullptr},
      {0.5L + 1e-18L, nullptr},
      {Real(INFINITY), nullptr},
      {Real(NAN), nullptr},
  };
  for (const Row& row : rows) {
    const auto text = EntryTextFor(row.value);
    EXPECT_EQ(text.value_or("none"), row.text ? row.text : "none") << Hex(row.value);
  }
}

// Any text the field types comes back as a text no longer than it with the same bits.
TEST(EntryTextFor, RoundTripsEveryFieldText) {
  std::mt19937 random(866);
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % (13 - text.size()));
    const int point = static_cast<int>(random() % (digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point && point > 0 && text.size() < 12) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    std::string why;
    if (!settings::Typeable(text, why)) continue;  // 14 characters with the point
    const Real value = EntryTextToReal(text);
    const auto back = EntryTextFor(value);
    ASSERT_TRUE(back) << text;
    EXPECT_LE(back->size(), text.size()) << text;
    EXPECT_EQ(Hex(EntryTextToReal(*back)), Hex(value)) << text << " -> " << *back;
  }
}
