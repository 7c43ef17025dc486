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

// What the main loop calls; inline, so that an attached observer costs one indirect call.
namespace observers {
extern int count;
extern Observer* attached[kMaxObservers];
inline void Restart() {
  for (int i = 0; i < count; ++i) attached[i]->Restart(state);
}
inline void Step() {
  for (int i = 0; i < count; ++i) attached[i]->Step(state);
}
}  // namespace observers
