// The real program driven by key and mouse sequences made from the fuzz bytes.
//
// The bytes are read as a list of actions (see DecodeLines): runs of mouse polls, keys from a table
// of the keys the program reacts to, any key code, extended keys, numbers for the entry field,
// mouse states and Ctrl-Break. Every run is short and the polls of one input are bounded, so
// an input ends fast even when a negative tolerance makes each step halve down to nothing.
// Every accepted step must leave Step positive and finite; the program may end in any of its
// own ways (codes 0, 1, 255) or stay running until the script runs out.
#include "app/program.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/trace.h"
#include "backends/script/script.h"
#include "platform/keycodes.h"

namespace {

constexpr std::uint64_t kMaxRun = 64;     // polls of one run line
constexpr std::uint64_t kMaxPolls = 256;  // polls of one input, runs and mouse lines together
constexpr std::size_t kMaxNumber = 15;    // characters of one typed number: past the field's 13

// Keys of the entry field and the ones that close or end things, and a few nothing reacts to.
constexpr unsigned char kKeys[] = {'0', '1', '2', '5', '9', '-', '.', 8, 27, 13, 126, ' ', 'a', 9, 255};
// The menu's letters, Latin and code page 866 Cyrillic, capital and small.
constexpr unsigned char kMenuLetters[] = {
    'K', 'X', 'Y', 'S', 'Z', 'E', 'W', 'C', 'k', 'x', 'y', 's', 'z', 'e', 'w',
    'c', 139, 171, 151, 231, 141, 173, 155, 235, 159, 239, 147, 227, 150, 230,
};
// Scan codes after a 0: F1..F10, F11, F12, the cursor block. Several are also menu letters
// (67 'C' is F9, 75 'K' is Left, 83 'S' is Del).
constexpr unsigned char kScanCodes[] = {
    pcscan::kF1,     pcscan::kF1 + 1,   pcscan::kF1 + 2, pcscan::kF1 + 3, pcscan::kF1 + 4, pcscan::kF1 + 5,
    pcscan::kF1 + 6, pcscan::kF1 + 7,   pcscan::kF1 + 8, pcscan::kF1 + 9, pcscan::kF11,    pcscan::kF11 + 1,
    pcscan::kHome,   pcscan::kUp,       pcscan::kPageUp, pcscan::kLeft,   pcscan::kRight,  pcscan::kEnd,
    pcscan::kDown,   pcscan::kPageDown, pcscan::kInsert, pcscan::kDelete};
constexpr char kNumberCharacters[] = "0123456789-.";

void CheckRestart(Real, Real) {}

void CheckStep(Real, Real, Real step) {
  if (!(step > 0) || !std::isfinite(step)) {
    std::fprintf(stderr, "fuzz-program: Step %.20Le after an accepted step\n", step);
    std::abort();
  }
}

const TraceSink kCheckSteps{CheckRestart, CheckStep};

class Decoder {
 public:
  Decoder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Done() const { return at_ >= size_; }
  // The next byte, 0 past the end.
  unsigned Byte() { return at_ < size_ ? data_[at_++] : 0; }
  unsigned Word() {
    const unsigned high = Byte();
    return high << 8 | Byte();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

script::Line KeyLine(std::string codes) {
  script::Line line{};
  line.kind = script::Line::Key;
  line.codes = std::move(codes);
  return line;
}

// The first byte chooses the run's options: mostly none, sometimes a failed graphics start or
// little free memory.
script::Options DecodeOptions(Decoder& in) {
  script::Options options;
  options.freeMemory = 640 * 1024;  // fixed, so that a run never depends on the machine
  switch (in.Byte() % 16) {
    case 14:
      options.graphicsError = -static_cast<int>(1 + in.Byte() % 18);
      break;
    case 15:
      options.freeMemory = static_cast<std::int32_t>(in.Word() * 2) - 1024;
      break;
    default:
      break;
  }
  return options;
}

std::vector<script::Line> DecodeLines(Decoder& in) {
  std::vector<script::Line> lines;
  std::uint64_t polls = 0;
  auto add = [&](script::Line line) {
    line.number = lines.size() + 1;
    lines.push_back(std::move(line));
  };
  while (!in.Done()) {
    const unsigned op = in.Byte() % 16;
    switch (op) {
      case 0:
      case 1:
      case 2: {
        const std::uint64_t n = std::min<std::uint64_t>(in.Byte() % (kMaxRun + 1), kMaxPolls - polls);
        script::Line line{};
        line.kind = script::Line::Run;
        line.polls = n;
        polls += n;
        add(line);
        break;
      }
      case 3:
      case 4:
        add(KeyLine(std::string(1, static_cast<char>(kKeys[in.Byte() % sizeof kKeys]))));
        break;
      case 5:
      case 6:
        add(KeyLine(std::string(1, static_cast<char>(kMenuLetters[in.Byte() % sizeof kMenuLetters]))));
        break;
      case 7:
        add(KeyLine(std::string(1, static_cast<char>(in.Byte()))));
        break;
      case 8:
        add(KeyLine(std::string{'\0', static_cast<char>(kScanCodes[in.Byte() % sizeof kScanCodes])}));
        break;
      case 9: {
        // A number for the entry field, typed in one line.
        std::string text;
        const unsigned length = 1 + in.Byte() % kMaxNumber;
        for (unsigned i = 0; i < length; ++i) text += kNumberCharacters[in.Byte() % (sizeof kNumberCharacters - 1)];
        script::Line line = KeyLine(text);
        line.kind = script::Line::Type;
        add(line);
        break;
      }
      case 10:
      case 11:
      case 12: {
        // A mouse line takes one poll; past the bound the state still changes, for the next
        // key read to see, but no poll is left to see it.
        if (polls >= kMaxPolls) break;
        script::Line line{};
        line.kind = script::Line::Mouse;
        line.buttons = static_cast<std::uint16_t>(in.Byte() % 8);
        line.column = static_cast<std::uint16_t>(in.Word() % 640);
        line.row = static_cast<std::uint16_t>(in.Word() % 480);
        ++polls;
        add(line);
        break;
      }
      case 13: {
        script::Line line{};
        line.kind = script::Line::Break;
        add(line);
        break;
      }
      case 14: {
        // A parameter set at once: the letter, a one-digit number that may be negative, Enter.
        add(KeyLine(std::string(1, static_cast<char>(kMenuLetters[in.Byte() % sizeof kMenuLetters]))));
        const unsigned digit = in.Byte();
        add(KeyLine(std::string(digit & 0x80 ? "-" : "") + kNumberCharacters[digit % 10] + static_cast<char>(kEnter)));
        break;
      }
      default:
        add(KeyLine(std::string(1, static_cast<char>(kKeys[in.Byte() % sizeof kKeys]))));
        break;
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Decoder in(data, size);
  const script::Options options = DecodeOptions(in);
  const std::vector<script::Line> lines = DecodeLines(in);

  AttachTrace(&kCheckSteps);
  const script::Outcome outcome = script::Run(lines, options, RunProgram, nullptr);
  AttachTrace(nullptr);

  if (outcome.scriptEnded ? outcome.exitCode != 0
                          : outcome.exitCode != 0 && outcome.exitCode != 1 && outcome.exitCode != 255) {
    std::fprintf(stderr, "fuzz-program: exit code %d\n", outcome.exitCode);
    std::abort();
  }
  return 0;
}
