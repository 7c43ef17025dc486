// The true orbit's layer: the curve of the true solution from the plotted orbit's start,
// drawn as its points come, with the true point at the plotted point's t marked; and the
// layers a backend composes, the true orbit over the others.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/true_orbit_follower.h"
#include "views/plane.h"

namespace views {

// The two buffers a backend composes (plane.h's Compose), null where nothing is shown.
struct LayerBuffers {
  const std::uint8_t* under = nullptr;
  const std::uint8_t* over = nullptr;
  const std::uint8_t* Under() const { return under; }
  const std::uint8_t* Over() const { return over; }
};

class OrbitLayer {
 public:
  // Clears the curve: a new orbit, or new scales.
  void Reset();
  // Draws the curve on through the points, from the last point drawn.
  void Add(std::span<const instruments::OrbitSample> points, const Mapping& map);
  // over (null: none) with the curve over it and, where marked, the true point as a small
  // cross; where the solution stopped, why (stopped: non-empty), at the bottom left above the
  // cycle's note. The buffer stays valid until the next call.
  const std::uint8_t* Merge(const std::uint8_t* over, bool marked, double x, double y, const Mapping& map,
                            std::string_view stopped = {});

 private:
  std::vector<std::uint8_t> curve_ = std::vector<std::uint8_t>(kPlanePixels);
  std::vector<std::uint8_t> merged_ = std::vector<std::uint8_t>(kPlanePixels);
  bool hasLast_ = false;
  long long lastColumn_ = 0, lastRow_ = 0;
  bool lastOk_ = false;
};

}  // namespace views
