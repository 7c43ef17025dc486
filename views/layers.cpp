/*
 * Keeps two pixel buffers, one under the plot and one over it, and redraws both only when the key
 * of what they show differs from the last one drawn.
 */
#include "views/layers.h"

#include <algorithm>

#include "views/numbers.h"

namespace views {

bool Layers::Update(Set shown, Real K, Real Sx, Real Sy, const std::optional<instruments::ReferenceCycle>& known) {
  shown &= kCycle | kNullclines | kField | kNumbers;  // the panels are drawn elsewhere
  const std::optional<instruments::ReferenceCycle> none;
  // With the cycle hidden its arrival must not change the key, or it would cause a needless
  // redraw.
  const std::optional<instruments::ReferenceCycle>& reference = (shown & kCycle) ? known : none;
  const Key key{shown, BitsOf(K), BitsOf(Sx), BitsOf(Sy), reference.has_value()};
  if (drawn_ == key) return false;
  drawn_ = key;
  shown_ = shown;
  const Mapping map{Sx, Sy};
  std::fill(under_.begin(), under_.end(), kClear);
  if (shown & kField) DrawField(under_.data(), K, map);
  if (shown & kNullclines) DrawNullclines(under_.data(), K, map);
  if (shown & kNumbers) DrawNumbers(under_.data(), map);
  std::fill(over_.begin(), over_.end(), kClear);
  if (reference && reference->exists && reference->points) {
    DrawCycle(over_.data(), *reference->points, map);
  } else if (reference) {
    // The cycle is known but cannot be drawn, so the reason is written instead; while it is
    // unknown the buffer stays clear.
    DrawCycleAbsent(over_.data(), reference->absent);
  }
  return true;
}

}  // namespace views
