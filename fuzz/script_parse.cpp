// Any bytes as a script text. Parse must either give lines or name a bad line that exists,
// with a message that holds no control character and no byte outside UTF-8. What it gives must
// be what it promises (counts and positions in range, line numbers rising), must be the same
// when the text is read in small pieces, and must read back the same when written out again in
// the plainest form.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "backends/script/script.h"
#include "platform/utf8.h"

namespace {

[[noreturn]] void Fail(const char* what, std::uint64_t line) {
  std::fprintf(stderr, "fuzz-script-parse: %s (line %llu)\n", what, static_cast<unsigned long long>(line));
  std::abort();
}

// Lines as Parse counts them: a final line without a newline counts, an empty tail does not.
std::uint64_t LineCount(std::string_view text) {
  std::uint64_t count = 0;
  for (const char c : text) count += c == '\n';
  if (!text.empty() && text.back() != '\n') ++count;
  return count;
}

// Each line back as a script line; key codes as numbers, so no text has to survive UTF-8.
std::string Write(const std::vector<script::Line>& lines) {
  std::string text;
  for (const script::Line& line : lines) {
    switch (line.kind) {
      case script::Line::Run:
        text += "run " + std::to_string(line.polls);
        break;
      case script::Line::Type:
      case script::Line::Key:
        if (line.codes.empty()) {
          text += "type ";  // only "type " followed by nothing queues no code
          break;
        }
        text += "key";
        for (const char c : line.codes) text += " " + std::to_string(static_cast<unsigned char>(c));
        break;
      case script::Line::Mouse:
        text += "mouse " + std::to_string(line.buttons) + " " + std::to_string(line.column) + " " +
                std::to_string(line.row);
        break;
      case script::Line::Break:
        text += "break";
        break;
    }
    text += '\n';
  }
  return text;
}

bool Same(const script::Line& a, const script::Line& b) {
  const bool queuesCodes = a.kind == script::Line::Type || a.kind == script::Line::Key;
  if (queuesCodes) {
    const bool bQueues = b.kind == script::Line::Type || b.kind == script::Line::Key;
    return bQueues && a.codes == b.codes;
  }
  return a.kind == b.kind && a.polls == b.polls && a.buttons == b.buttons && a.column == b.column && a.row == b.row;
}

// The lines and fault of the text read a few bytes at a time, as from a pipe.
bool ReadInPieces(std::string_view text, std::size_t piece, std::vector<script::Line>& lines,
                  script::ParseError& error) {
  lines.clear();
  script::Reader reader(
      [&text](char* buffer, std::size_t size) -> long {
        const std::size_t count = std::min(size, text.size());
        std::copy_n(text.data(), count, buffer);
        text.remove_prefix(count);
        return static_cast<long>(count);
      },
      piece);
  for (script::Line line{}; reader.Next(line);) lines.push_back(line);
  if (!reader.Fault()) return true;
  error = *reader.Fault();
  return false;
}

// Nothing a terminal would obey: no C0 or C1 control, DEL, or byte outside UTF-8.
bool Printable(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto code = utf8::Decode(text, i);
    if (!code || *code < 0x20 || (*code >= 0x7F && *code < 0xA0)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::uint64_t count = LineCount(text);
  std::vector<script::Line> lines;
  script::ParseError error{0, ""};
  const bool parsed = script::Parse(text, lines, error);
  for (const std::size_t piece : {1, 5}) {
    std::vector<script::Line> pieces;
    script::ParseError pieceError{0, ""};
    if (ReadInPieces(text, piece, pieces, pieceError) != parsed) Fail("read in pieces, it parses otherwise", 0);
    if (!parsed && (pieceError.line != error.line || pieceError.message != error.message)) {
      Fail("read in pieces, it fails otherwise", pieceError.line);
    }
    if (pieces.size() != lines.size()) Fail("read in pieces, it gives another count", 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!Same(lines[i], pieces[i]) || lines[i].number != pieces[i].number) {
        Fail("read in pieces, a line parses differently", lines[i].number);
      }
    }
  }
  if (!parsed) {
    if (error.line < 1 || error.line > count) Fail("error line outside the text", error.line);
    if (error.message.empty()) Fail("error without a message", error.line);
    if (!Printable(error.message)) Fail("a message shows a control character or a stray byte", error.line);
    return 0;
  }

  std::uint64_t previous = 0;
  bool previousMouse = false;
  for (const script::Line& line : lines) {
    // The Esc that closes a run of set lines shares the last one's number, and so do the four
    // mouse lines of a pick.
    const bool closesSets = line.kind == script::Line::Key && line.codes == "\x1b" && line.number == previous;
    const bool pickClick = line.kind == script::Line::Mouse && previousMouse && line.number == previous;
    if ((line.number <= previous && !closesSets && !pickClick) || line.number > count) {
      Fail("line number out of order or past the end", line.number);
    }
    previous = line.number;
    previousMouse = line.kind == script::Line::Mouse;
    switch (line.kind) {
      case script::Line::Run:
      case script::Line::Break:
      case script::Line::Type:
        break;
      case script::Line::Key:
        if (line.codes.empty()) Fail("key line without codes", line.number);
        break;
      case script::Line::Mouse:
        if (line.buttons > 7 || line.column > 639 || line.row > 479) Fail("mouse state out of range", line.number);
        break;
      default:
        Fail("unknown line kind", line.number);
    }
  }

  std::vector<script::Line> again;
  if (!script::Parse(Write(lines), again, error)) Fail("written lines do not parse", error.line);
  if (again.size() != lines.size()) Fail("written lines parse to another count", 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!Same(lines[i], again[i])) Fail("written line parses differently", lines[i].number);
  }
  return 0;
}
