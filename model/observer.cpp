/*
 * Keeps attached observers packed at the front of a fixed array, in attachment order, so the
 * notification loops need no null checks.
 */
#include "model/observer.h"

#include <algorithm>

namespace observers {

int count = 0;
Observer* attached[kMaxObservers];

}  // namespace observers

using observers::attached;

void AttachObserver(Observer* observer) {
  Observer** end = attached + observers::count;
  if (!observer || std::find(attached, end, observer) != end || observers::count == kMaxObservers) return;
  attached[observers::count++] = observer;
}

void DetachObserver(Observer* observer) {
  Observer** end = attached + observers::count;
  Observer** found = std::find(attached, end, observer);
  if (found == end) return;
  // Closes the gap in order: detaching B from A, B, C moves C to index 1; detaching the last
  // copies nothing.
  std::copy(found + 1, end, found);
  --observers::count;
}
