// The plot's speed in the window: a rate of accepted steps per second (vdp --speed N, the
// strip's controls) and a pause. The window's mouse poll, which the main loop makes once per
// step, asks here how long to wait; the waiting itself ends at once when input arrives, so a
// paced run reaches the same points as a full-speed one.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/backend.h"

namespace pacing {

// Whether polls are paced at all: the poll's one branch when they are not.
extern bool active;

// Steps per second, 0 for as fast as the machine goes.
void SetRate(double stepsPerSecond);
double Rate();
bool Paused();
void TogglePause();
// Half and twice the rate; from full speed they start from the measured one.
void Halve(double measured);
void Double(double measured);

// One step counted at clock time now (ns); returns how long it must wait before going on (ns),
// 0 when it may go on at once. Waits shorter than a millisecond are gathered into later ones.
std::int64_t Step(std::int64_t now);
// How long the step counted last has still to wait at time now; 0 when it may go on.
std::int64_t Remaining(std::int64_t now);
// After the plot stood still for a while (a menu, a pick): the schedule starts again from now.
void Resync(std::int64_t now);

// The longest sleep of a backend in one slice of a wait, in ms: while a step is paced, and
// while a key is awaited.
constexpr int kSliceMs = 10;

// Waits out the step counted last (wait: what Step returned), as every live backend does:
// slice(ms) waits up to ms for input or for the time, brings the backend's picture up to date
// and returns the clock (ns). The wait ends when the step is due, or at once when the program
// has input: a key, or what mousePending() says of the mouse.
template <class Slice, class MousePending>
void Wait(std::int64_t wait, Slice slice, MousePending mousePending) {
  while (wait > 0) {
    const std::int64_t now = slice(static_cast<int>(std::clamp<std::int64_t>(wait / 1'000'000, 1, kSliceMs)));
    if (platform::KeyWaiting() || mousePending()) return;
    wait = Remaining(now);
  }
}

// Parses the text of --speed: a positive number of steps per second.
bool ParseRate(const char* text, double& rate);

}  // namespace pacing
