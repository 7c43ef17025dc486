// The layers over the plot kept up to date with the plotted orbit's parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/real.h"
#include "model/reference_solver.h"
#include "views/plane.h"
#include "views/views.h"

namespace views {

// The field, the nullclines and the tick values (under the program's pixels) and the true cycle (over them),
// redrawn only when the layers shown, K, Sx or Sy change, or when the true cycle arrives.
class Layers {
 public:
  // Brings the layers up to date; reference: the true cycle for K as far as it is known (the
  // host's schedule fetches it), drawn once it is. True when anything was redrawn.
  bool Update(Set shown, Real K, Real Sx, Real Sy, const std::optional<instruments::ReferenceCycle>& reference);
  // The buffers to compose (plane.h), null where no layer of theirs is shown.
  const std::uint8_t* Under() const { return (shown_ & (kField | kNullclines | kNumbers)) ? under_.data() : nullptr; }
  const std::uint8_t* Over() const { return (shown_ & kCycle) ? over_.data() : nullptr; }

 private:
  struct Key {
    Set shown;
    RealBits K, Sx, Sy;
    bool cycleKnown;
    bool operator==(const Key&) const = default;
  };
  std::optional<Key> drawn_;
  Set shown_ = 0;
  std::vector<std::uint8_t> under_ = std::vector<std::uint8_t>(kPlanePixels);
  std::vector<std::uint8_t> over_ = std::vector<std::uint8_t>(kPlanePixels);
};

}  // namespace views
