// The plot's speed in the window: a rate of accepted steps per second (vdp --speed N, the
// strip's controls) and a pause. The window's mouse poll, which the main loop makes once per
// step, asks here how long to wait; the waiting itself ends at once when input arrives, so a
// paced run reaches the same points as a full-speed one.
#pragma once

#include <cstdint>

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

// Parses the text of --speed: a positive number of steps per second.
bool ParseRate(const char* text, double& rate);

}  // namespace pacing
