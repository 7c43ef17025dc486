// Scripted backend: input from a parsed script, a clock counted in mouse button polls, no
// window, no sound. A poll costs a counter decrement, so the main loop runs at full speed.
#include "platform/script/script.h"

#include <charconv>

#include "platform/backend.h"
#include "platform/cp866.h"
#include "platform/platform.h"

namespace script {
namespace {

struct ScriptEnd {};

const std::vector<Line>* lines = nullptr;
std::size_t current = 0;  // index of the line being run; lines->size() when all are done
std::uint64_t owed = 0;   // polls the current line still takes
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

// Reaches line i and every line after it that is done at once.
void Reach(std::size_t i) {
  for (; i < lines->size(); ++i) {
    const Line& line = (*lines)[i];
    if (line.kind == Line::Mouse) {
      Apply(line);
      current = i;
      owed = 1;
      return;
    }
    if (line.kind == Line::Run && line.polls > 0) {
      current = i;
      owed = line.polls;
      return;
    }
    Apply(line);
  }
  current = lines->size();
  owed = 0;
}

[[noreturn]] void EndOfScript() {
  platform::LogEvent("end-of-script");
  throw ScriptEnd{};
}

}  // namespace

Outcome Run(const std::vector<Line>& script, const Options& options, void (*program)(),
            std::function<void(const std::string&)> log) {
  platform::ResetServices();
  platform::AttachEventLog(std::move(log));
  platform::SetFreeMemory(options.freeMemory);
  graphicsError = options.graphicsError;
  lines = &script;
  mouse = {};
  owed = 0;
  Outcome outcome{0, false};
  try {
    Reach(0);
    program();
  } catch (const ProgramExit& exit) {
    outcome.exitCode = exit.code;
  } catch (const ScriptEnd&) {
    outcome.scriptEnded = true;
  }
  platform::AttachEventLog(nullptr);
  lines = nullptr;
  return outcome;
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
  if (current >= lines->size()) EndOfScript();
  const MouseState state = mouse;
  Reach(current + 1);
  return state;
}
void ShowCursor(bool) {}

// A key read finds nothing queued: the current line ends now, and the following lines are
// done at once until one queues a key code or a break.
void WaitForKey() {
  if (current >= lines->size()) EndOfScript();
  for (std::size_t i = current + 1; i < lines->size(); ++i) {
    if (Apply((*lines)[i])) {
      Reach(i + 1);
      return;
    }
  }
  Reach(lines->size());
  EndOfScript();
}

void PollKeys() {}
void Tone(unsigned) {}
void Sleep(unsigned) {}

}  // namespace backend
