/*
 * Keeps button changes in a ring that Push fills and Poll empties one at a time, while moves
 * update the newest state in place.
 */
#include "platform/mouse_queue.h"

void MouseQueue::Push(const backend::MouseState& state) {
  latest_ = state;
  if (count_ == 0 && state.buttons == reported_.buttons) {
    reported_ = state;  // a move: nothing to keep apart
    return;
  }
  if (count_ > 0) {
    backend::MouseState& last = pending_[(first_ + count_ - 1) % kMax];
    // A full ring overwrites its newest entry, so the final state still gets through.
    if (last.buttons == state.buttons || count_ == kMax) {
      last = state;
      return;
    }
  }
  pending_[(first_ + count_) % kMax] = state;
  ++count_;
}

backend::MouseState MouseQueue::Poll() {
  if (count_ != 0) {
    reported_ = pending_[first_];
    first_ = (first_ + 1) % kMax;
    --count_;
  }
  return reported_;
}

void MouseQueue::Settle() {
  reported_ = latest_;
  count_ = 0;
}
