// The mouse as a backend's polls report it. Input events arrive in batches between polls;
// button changes are queued so that each is seen by at least one poll (a press and its release
// in one batch still make a click), while moves with the buttons unchanged simply update it.
#pragma once

#include "platform/backend.h"

class MouseQueue {
 public:
  // After an input event: the buttons and the position it leaves.
  void Push(const backend::MouseState& state);
  // What one poll reports: the oldest change not yet reported, or the state as it is.
  backend::MouseState Poll();
  // While a key is awaited the mouse is not polled: only its latest state counts afterwards.
  void Settle();
  void Reset() { *this = {}; }

  const backend::MouseState& Latest() const { return latest_; }
  bool Pending() const { return count_ != 0; }

 private:
  static constexpr int kMax = 32;
  backend::MouseState reported_;  // what the polls report
  backend::MouseState latest_;    // after the last event handled
  backend::MouseState pending_[kMax];
  int first_ = 0;
  int count_ = 0;
};
