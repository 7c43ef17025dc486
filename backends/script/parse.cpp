// The script language: one command a line (run, type, key, set, mouse, pick, break), '#' comments.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>

#include "backends/script/script.h"
#include "host/host.h"
#include "platform/cp866.h"
#include "platform/keycodes.h"
#include "platform/utf8.h"

namespace script {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A word of the script as a message shows it: at most kShownBytes bytes (cut before a whole
// character), escaped, and "..." when longer.
constexpr std::size_t kShownBytes = 40;
std::string Shown(std::string_view word) {
  std::string_view part = word;
  if (word.size() > kShownBytes) {
    // Stepping back over UTF-8 continuation bytes lands the cut on the start of a character: with
    // 39 ASCII bytes and then a two-byte character, byte 40 is a continuation, so the cut moves to
    // 39 and that character is dropped whole.
    std::size_t cut = kShownBytes;
    while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) --cut;
    part = word.substr(0, cut);
  }
  return utf8::Printable(part) + (part.size() < word.size() ? "..." : "");
}

// The blank-separated words of a line, into a vector kept from line to line.
void Words(std::string_view text, std::vector<std::string_view>& words) {
  // The words are views into text, so they hold only while the bytes of the line stay in place.
  words.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    // Trailing blanks leave start at the end of the text, and the test keeps them from adding an
    // empty word.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
}

// A decimal count; false with a message when it is not one or lies outside [low, high].
bool Number(std::string_view word, std::uint64_t low, std::uint64_t high, const char* what, std::uint64_t& out,
            std::string& message) {
  const bool digits = !word.empty() && word.find_first_not_of("0123456789") == std::string_view::npos;
  // A minus sign with digits after it is told apart so that "-5" is reported as out of range,
  // while "-" or "5x" is reported as no number.
  const bool negative =
      word.size() > 1 && word[0] == '-' && word.find_first_not_of("0123456789", 1) == std::string_view::npos;
  if (!digits && !negative) {
    message = std::string(what) + " must be a number, not '" + Shown(word) + "'";
    return false;
  }
  // A value too large for 64 bits comes back as an error from from_chars and gets the range
  // message too. On a range failure out may already hold the refused value, so callers use it only
  // after true.
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
  if (negative || error != std::errc() || end != word.data() + word.size() || out < low || out > high) {
    message = std::string(what) + " " + Shown(word) + " is out of range (" + std::to_string(low) + " to " +
              std::to_string(high) + ")";
    return false;
  }
  return true;
}

// Built once, on the first call. The keys are views of string literals, which live as long as the
// program, and a lookup must match the case of the name exactly.
const std::map<std::string_view, std::string>& KeyNames() {
  static const std::map<std::string_view, std::string> names = [] {
    std::map<std::string_view, std::string> m = {
        {"Esc", std::string(1, kEsc)},
        {"Enter", std::string(1, kEnter)},
        {"Backspace", std::string(1, kBackspace)},
        {"Tab", std::string(1, kTab)},
        {"Space", " "},
    };
    static const char* const function[12] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    for (int i = 0; i < 12; ++i) {
      // Function and extended keys are two codes, a zero and then the scan code. The braces build
      // a string of exactly these two characters, so the zero is kept and ends nothing.
      m[function[i]] = std::string{'\0', static_cast<char>(pcscan::FunctionKey(i + 1, false, false, false))};
    }
    const std::pair<const char*, std::uint8_t> extended[] = {
        {"Home", pcscan::kHome},   {"Up", pcscan::kUp},     {"PgUp", pcscan::kPageUp}, {"Left", pcscan::kLeft},
        {"Right", pcscan::kRight}, {"End", pcscan::kEnd},   {"Down", pcscan::kDown},   {"PgDn", pcscan::kPageDown},
        {"Ins", pcscan::kInsert},  {"Del", pcscan::kDelete}};
    for (const auto& [name, scan] : extended) m[name] = std::string{'\0', static_cast<char>(scan)};
    return m;
  }();
  return names;
}

// Names the first character of a text that code page 866 lacks, for the message.
std::string FirstBadCharacter(std::string_view text) {
  // Called once the conversion of the whole text has failed, this repeats it a character at a time
  // to find the culprit: in "aж€" the first two convert and the message names the third.
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    if (!utf8::Decode(text, i)) return "the text is not valid UTF-8";
    const std::string_view character = text.substr(start, i - start);
    if (!cp866::FromUtf8(character)) return "the character '" + Shown(character) + "' is not in code page 866";
  }
  return "the text is not valid UTF-8";
}

// A pick of the start point at (COL, ROW) as a hand makes it: a click that starts the pick, then
// the left button pressed at the pixel and released; each state for one poll. Returns the
// first line and appends the others to following.
bool ParsePick(const std::vector<std::string_view>& words, Line& line, std::deque<Line>& following,
               std::string& message) {
  // The caller has already checked that there are two arguments, so words[1] and words[2] exist.
  std::uint64_t col = 0, row = 0;
  if (!Number(words[1], 0, 639, "COL", col, message) || !Number(words[2], 0, 479, "ROW", row, message)) return false;
  line.kind = Line::Mouse;
  line.column = static_cast<std::uint16_t>(col);
  line.row = static_cast<std::uint16_t>(row);
  // The four lines are copies that differ only in their buttons, so they share the position and
  // the script's line number.
  for (const std::uint16_t buttons : {1, 0, 1, 0}) {
    line.buttons = buttons;
    following.push_back(line);
  }
  // Taking the front is right only because following was empty on entry: Reader::Next hands out
  // all waiting lines before it parses another command.
  line = following.front();
  following.pop_front();
  return true;
}

// The text must hold at least one character that is not a blank, since words[0] is read unchecked;
// NextCommand skips blank lines beforehand. On failure line may be half filled and only message
// counts.
bool ParseLine(std::string_view text, Line& line, std::vector<std::string_view>& words, std::string& message,
               bool& setting, std::deque<Line>& following) {
  setting = false;
  line.polls = 0;
  line.codes.clear();
  line.buttons = line.column = line.row = 0;
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  text.remove_prefix(start);
  // Handled before the split into words because the text counts as written: "type  a b" with two
  // blanks after the command queues " a b", its own blanks included. A word such as "typed" falls
  // through to the unknown commands.
  if (text.substr(0, 4) == "type" && (text.size() == 4 || IsBlank(text[4]))) {
    if (text.size() == 4) {
      message = "type needs a text after one blank";
      return false;
    }
    const auto codes = cp866::FromUtf8(text.substr(5));
    if (!codes) {
      message = FirstBadCharacter(text.substr(5));
      return false;
    }
    line.kind = Line::Type;
    line.codes = *codes;
    return true;
  }
  Words(text, words);
  const std::string_view command = words[0];
  const std::size_t arguments = words.size() - 1;
  // Each command calls this first and goes on only when it is true, which keeps the later reads of
  // words[1] and up within the vector.
  auto expect = [&](std::size_t count, const char* usage) {
    if (arguments == count) return true;
    message = std::string(arguments < count ? "missing argument" : "too many arguments") + ": " + usage;
    return false;
  };
  std::uint64_t value = 0;
  if (command == "run") {
    if (!expect(1, "run N") || !Number(words[1], 0, UINT64_MAX, "N", value, message)) return false;
    line.kind = Line::Run;
    line.polls = value;
    return true;
  }
  if (command == "break") {
    if (!expect(0, "break")) return false;
    line.kind = Line::Break;
    return true;
  }
  if (command == "mouse") {
    if (!expect(3, "mouse B COL ROW")) return false;
    std::uint64_t b = 0, col = 0, row = 0;
    if (!Number(words[1], 0, 7, "B", b, message) || !Number(words[2], 0, 639, "COL", col, message) ||
        !Number(words[3], 0, 479, "ROW", row, message)) {
      return false;
    }
    line.kind = Line::Mouse;
    line.buttons = static_cast<std::uint16_t>(b);
    line.column = static_cast<std::uint16_t>(col);
    line.row = static_cast<std::uint16_t>(row);
    return true;
  }
  if (command == "pick") return expect(2, "pick COL ROW") && ParsePick(words, line, following, message);
  if (command == "key") {
    if (arguments == 0) {
      message = "missing argument: key K ...";
      return false;
    }
    line.kind = Line::Key;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::string_view word = words[i];
      // Words of digits and minus signs are taken as codes, so "-5" gets the range message and not
      // the one for an unknown key name.
      if (word.find_first_not_of("-0123456789") == std::string_view::npos) {
        if (!Number(word, 0, 255, "key code", value, message)) return false;
        // Codes above 127 may turn negative as a char, but the byte is kept, and the backend casts
        // it back to an unsigned one when it queues the key.
        line.codes.push_back(static_cast<char>(value));
        continue;
      }
      const auto found = KeyNames().find(word);
      if (found == KeyNames().end()) {
        message = "unknown key name '" + Shown(word) + "'";
        return false;
      }
      line.codes += found->second;
    }
    return true;
  }
  if (command == "set") {
    // The menu's keys for the value, or the refusal the page's link gives too.
    if (!expect(2, "set NAME VALUE")) return false;
    // These are the keys for the value alone; Reader::Next adds the ones that open and close the
    // menu, guided by setting.
    if (!settings::Keys(words[1], words[2], line.codes, message)) {
      message = utf8::Printable(message);
      return false;
    }
    line.kind = Line::Key;
    setting = true;
    return true;
  }
  message = "unknown command '" + Shown(command) + "'";
  return false;
}

}  // namespace

// A chunk of 0 becomes 1, since a read into an empty buffer would return 0 and pass for the end of
// the script.
Reader::Reader(Read read, std::size_t chunk) : read_(std::move(read)), buffer_(chunk == 0 ? 1 : chunk) {}

Reader Reader::FromFd(int fd) {
  return Reader([fd](char* buffer, std::size_t size) -> long {
    for (;;) {
      const ssize_t got = ::read(fd, buffer, size);
      if (got >= 0 || errno != EINTR) return static_cast<long>(got);
    }
  });
}

// Overwrites the buffer, so it is called only when all its bytes are used or gathered in long_.
// The fault names number_ + 1 because the line being read is not counted yet.
bool Reader::Fill() {
  const long got = read_(buffer_.data(), buffer_.size());
  if (got < 0) {
    fault_ = ParseError{number_ + 1, "", errno};
    return false;
  }
  begin_ = 0;
  end_ = static_cast<std::size_t>(got);
  eof_ = got == 0;
  return true;
}

// Two set lines followed by "run 5" come out as four lines: the menu key with the first value's
// keys, the second value's keys, Esc, then the run.
bool Reader::Next(Line& line) {
  if (!after_.empty()) {
    line = std::move(after_.front());
    after_.pop_front();
    return true;
  }
  bool setting = false;
  Line next{};
  const bool got = NextCommand(next, setting);
  // This also holds when the script has ended or failed: Esc goes out first, and the next call
  // meets the same end or fault again and returns false.
  if (menuOpen_ && !(got && setting)) {
    menuOpen_ = false;
    // Put at the front because a pick has already left its other three mouse lines here, and its
    // first must come before them.
    if (got) after_.push_front(std::move(next));
    // The number is left alone, so it is right only if the caller passes the same Line object from
    // call to call.
    line.kind = Line::Key;
    line.codes = std::string(1, static_cast<char>(kEsc));
    line.polls = line.buttons = line.column = line.row = 0;
    return true;  // same number as the set line before it
  }
  if (!got) return false;
  if (setting && !menuOpen_) {
    next.codes.insert(next.codes.begin(), static_cast<char>(settings::kMenuKey));
    menuOpen_ = true;
  }
  line = std::move(next);
  return true;
}

bool Reader::NextCommand(Line& line, bool& setting) {
  if (fault_) return false;
  for (;;) {
    // One whole line: inside the buffer when it can be, gathered in long_ when it spans reads.
    std::string_view raw;
    for (;;) {
      const char* start = buffer_.data() + begin_;
      const std::size_t available = end_ - begin_;
      const auto* newline = static_cast<const char*>(std::memchr(start, '\n', available));
      const std::size_t length = newline ? static_cast<std::size_t>(newline - start) : available;
      // Checked before anything is appended, so long_ cannot outgrow the limit even when no
      // newline ever comes.
      if (long_.size() + length > kMaxLineBytes) {
        fault_ = ParseError{number_ + 1, "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes"};
        return false;
      }
      if (newline) {
        if (long_.empty()) {
          raw = {start, length};
        } else {
          long_.append(start, length);
          raw = long_;
        }
        begin_ += length + 1;
        break;
      }
      long_.append(start, length);
      begin_ = end_;
      if (eof_) {
        // A last line without a newline still counts as a line, while a script that ends in a
        // newline gets no empty one after it.
        if (long_.empty()) return false;
        raw = long_;
        break;
      }
      if (!Fill()) return false;
    }
    // Blank and comment lines are counted too, so that messages give the line's place in the
    // script.
    ++number_;
    // A byte order mark some editors put first is no part of the first line.
    if (number_ == 1 && raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::size_t first = raw.find_first_not_of(" \t");
    // A '#' opens a comment only as the first character after blanks: "run 5 # x" fails with too
    // many arguments.
    if (first == std::string_view::npos || raw[first] == '#') {
      long_.clear();
      continue;
    }
    line.number = number_;
    std::string message;
    const bool parsed = ParseLine(raw, line, words_, message, setting, after_);
    // Cleared only after parsing, as raw may be a view of it, and on every path, or the next line
    // would be joined to this one.
    long_.clear();
    if (!parsed) {
      fault_ = ParseError{number_, message};
      return false;
    }
    return true;
  }
}

bool LineList::Next(Line& line) {
  if (next_ == lines_.size()) return false;
  // Copied, not moved, because the list belongs to the caller, who must keep it alive while this
  // source is in use.
  line = lines_[next_++];
  return true;
}

bool Parse(std::string_view text, std::vector<Line>& lines, ParseError& error) {
  lines.clear();
  // The reader takes its chunks off the front of this function's own view; once that is empty the
  // count of 0 tells it the end.
  Reader reader([&text](char* buffer, std::size_t size) -> long {
    const std::size_t count = std::min(size, text.size());
    if (count > 0) std::memcpy(buffer, text.data(), count);
    text.remove_prefix(count);
    return static_cast<long>(count);
  });
  Line line{};
  while (reader.Next(line)) lines.push_back(line);
  // The lines before the bad one stay in the vector, and error is written only on failure.
  if (reader.Fault()) {
    error = *reader.Fault();
    return false;
  }
  return true;
}

}  // namespace script
