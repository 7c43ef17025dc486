// Scripted backend: input from a script read as the run goes, a clock counted in mouse button
// polls, no window, no sound. A poll costs a counter decrement, so the main loop runs at full speed.
#include "backends/script/script.h"

#include <charconv>

#include "platform/backend.h"
#include "platform/cp866.h"
#include "platform/platform.h"

namespace script {
namespace {

struct ScriptEnd {};
struct ScriptFault {};

Source* source = nullptr;
Line line;                  // the line being run: a run of polls or a mouse line
bool ended = false;         // no line is left to run
std::uint64_t owed = 0;     // polls the current line still takes
backend::MouseState mouse;  // what the next poll reports
std::optional<int> graphicsError;

// Carries out a line that is done at once; returns whether it queued a key or a break.
bool Apply(const Line& line) {
  switch (line.kind) {
    case Line::Type:
    case Line::Key:
      for (const char c : line.codes) platform::PushKey(static_cast<std::uint8_t>(c));
      return !line.codes.empty();
    case Line::Break:
      platform::NoteBreak();
      return true;
    case Line::Mouse:
      mouse = {line.buttons, line.column, line.row};
      return false;
    case Line::Run:
      return false;
  }
  return false;
}

// The lines done at once between two lines that take polls are read ahead only this far: keys
// queued, or lines read in one go. Any usual script is read to its next poll at once, as if
// none were held back; a longer stretch is read on as the program takes its keys, and the
// polls meanwhile count for no line.
constexpr std::size_t kKeysAhead = 1 << 20;
constexpr std::size_t kLinesAhead = 1 << 20;
bool filling = false;  // the lines up to the next one that takes polls are not all read yet

// Reads on through the lines done at once, up to the one that takes polls or the bounds above.
void Fill() {
  for (std::size_t lines = 0; filling && platform::KeysQueued() < kKeysAhead && lines < kLinesAhead; ++lines) {
    if (!source->Next(line)) {
      filling = false;
      ended = true;
      owed = 0;
      return;
    }
    if (line.kind == Line::Mouse) {
      Apply(line);
      filling = false;
      owed = 1;
      return;
    }
    if (line.kind == Line::Run && line.polls > 0) {
      filling = false;
      owed = line.polls;
      return;
    }
    Apply(line);
  }
}

// Takes the next line and every line after it that is done at once, up to one that takes polls.
void Advance() {
  owed = 0;
  filling = true;
  Fill();
}

// The script is used up: it ran out, or a line of it could not be read or parsed.
[[noreturn]] void EndOfScript() {
  if (source->Fault()) throw ScriptFault{};
  platform::LogEvent("end-of-script");
  throw ScriptEnd{};
}

}  // namespace

Outcome Run(Source& script, const Options& options, void (*program)(), std::function<void(const std::string&)> log) {
  platform::ResetServices();
  platform::AttachEventLog(std::move(log));
  platform::SetFreeMemory(options.freeMemory);
  graphicsError = options.graphicsError;
  source = &script;
  mouse = {};
  owed = 0;
  ended = false;
  filling = false;
  Outcome outcome{0, false, std::nullopt};
  try {
    Advance();
    program();
  } catch (const ProgramExit& exit) {
    outcome.exitCode = exit.code;
  } catch (const ScriptEnd&) {
    outcome.scriptEnded = true;
  } catch (const ScriptFault&) {
    outcome.fault = *script.Fault();
  } catch (...) {
    platform::AttachEventLog(nullptr);
    source = nullptr;
    throw;
  }
  platform::AttachEventLog(nullptr);
  source = nullptr;
  return outcome;
}

Outcome Run(const std::vector<Line>& lines, const Options& options, void (*program)(),
            std::function<void(const std::string&)> log) {
  LineList list(lines);
  return Run(list, options, program, std::move(log));
}

}  // namespace script

namespace backend {

using namespace script;

int OpenGraphics() { return graphicsError.value_or(grOk); }
void CloseGraphics() {}

// A mouse line reached after this poll changes what the next poll reports.
MouseState PollMouse() {
  // The common case costs a decrement: the current line owes more polls than this one.
  if (owed > 1) {
    --owed;
    return mouse;
  }
  const MouseState state = mouse;
  if (filling) {
    // The keys before the next line that takes polls are still being read: this poll is the
    // one they come at, the clock stopped meanwhile.
    Fill();
    return state;
  }
  if (ended) EndOfScript();
  Advance();
  return state;
}
void ShowCursor(bool) {}

// A key read finds nothing queued: the current line ends now, and the following lines are
// done at once until one queues a key code or a break.
void WaitForKey() {
  if (filling) {
    Fill();
    if (platform::KeyWaiting() || filling) return;
  }
  if (ended) EndOfScript();
  while (source->Next(line)) {
    if (Apply(line)) {
      Advance();
      return;
    }
  }
  ended = true;
  owed = 0;
  EndOfScript();
}

// A key test reads on when keys are being held back.
void PollKeys() {
  if (filling) Fill();
}
void Tone(unsigned) {}
void Sleep(unsigned) {}
void ToggleFullScreen() {}

}  // namespace backend
