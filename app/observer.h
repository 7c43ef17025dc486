// Observers of the trajectory: told of every restart and of every accepted step. They read
// the program's state and never write it; the main loop pays one branch when none is attached.
#pragma once

#include "model/state.h"

class Observer {
 public:
  // A new trajectory starts: X, Y equal X0, Y0.
  virtual void Restart(const ProgramState& s) = 0;
  // After an accepted step: X, Y are the new point and Step the size of the step just made.
  virtual void Step(const ProgramState& s) = 0;

 protected:
  ~Observer() = default;
};

// At most kMaxObservers at once; attaching one already attached, or detaching one that is
// not, changes nothing.
constexpr int kMaxObservers = 4;
void AttachObserver(Observer* observer);
void DetachObserver(Observer* observer);

namespace observers {
extern int count;
void Restart();
void Step();
}  // namespace observers
