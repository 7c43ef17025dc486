// The poll of every live backend: the slow part of a poll (its events, its repaints) once every
// kPollsPerService polls rather than at each, and the plot's pace (--speed, the strip's
// controls): a step that comes early waits here, in slices that keep the surface up to date,
// and goes on at once when input for the program arrives.
#pragma once

#include <cstdint>

#include "platform/pacing.h"

namespace host {

// What a backend hands the poll.
struct PollHooks {
  std::int64_t (*clock)();        // the clock the pace is kept by (ns), cheap to read
  std::int64_t (*freshClock)();   // the clock read afresh, before a wait
  void (*service)();              // the slow part of a poll
  std::int64_t (*slice)(int ms);  // one slice of a wait, up to ms: keeps the surface; returns the clock
  bool (*mousePending)();         // mouse input waits for the program
  bool (*surface)();              // there is a surface to keep (else a step does not wait)
};

class Poller {
 public:
  static constexpr int kPollsPerService = 64;

  explicit constexpr Poller(const PollHooks& hooks) : hooks_(hooks) {}

  // A poll of the mouse: the pace where a rate is set, then the count to the next service.
  void PollMouse() {
    if (pacing::active) [[unlikely]]
      Pace();
    PollKeys();
  }
  // A poll of the keys: the count alone.
  void PollKeys() {
    if (--countdown_ == 0) [[unlikely]]
      Service();
  }
  // The count starts again (a new opening, a new limit of polls).
  void Restart() { countdown_ = kPollsPerService; }

 private:
  // Out of the polls' own path, which runs once per step.
  [[gnu::noinline]] void Service() {
    countdown_ = kPollsPerService;
    hooks_.service();
  }
  [[gnu::noinline]] void Pace() {
    if (pacing::Step(hooks_.clock()) <= 0 || !hooks_.surface()) return;
    pacing::Wait(pacing::Remaining(hooks_.freshClock()), hooks_.slice, hooks_.mousePending);
  }

  PollHooks hooks_;
  int countdown_ = kPollsPerService;
};

}  // namespace host
