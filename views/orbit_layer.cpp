/*
 * Keeps a drawn curve and builds a picture from it on request. Add extends the curve from the last
 * point it was given, so a curve may arrive in batches and still join up between calls. Merge
 * works in a second buffer, so the cross and the note leave no trace in the curve. The curve is
 * stored as pixels, not points: after a change of scales it takes Reset and all the points again.
 */
#include "views/orbit_layer.h"

#include <algorithm>
#include <string>

#include "display/screen_map.h"
#include "views/draw.h"

namespace views {

void OrbitLayer::Reset() {
  std::fill(curve_.begin(), curve_.end(), kClear);
  // The last position and lastOk_ may stay stale, since Add reads them only once hasLast_ is set.
  hasLast_ = false;
}

void OrbitLayer::Add(std::span<const instruments::OrbitSample> points, const Mapping& map) {
  const Canvas canvas{curve_.data(), kPlaneWidth, kPlaneHeight};
  for (const instruments::OrbitSample& p : points) {
    long long column = 0, row = 0;
    const bool ok = ScreenPoint(map.Sx, map.Sy, Real(p.x), Real(p.y), column, row);
    // A point without a place on the 32-bit grid breaks the curve there.
    if (ok && hasLast_ && lastOk_) {
      canvas.Line(lastColumn_, lastRow_, column, row, kOrbitLine);
    } else if (ok) {
      // The first point after Reset, or after a break, has nothing to join to and is set as a
      // single pixel.
      canvas.Put(column, row, kOrbitLine);
    }
    lastColumn_ = column;
    lastRow_ = row;
    lastOk_ = ok;
    hasLast_ = true;
  }
}

const std::uint8_t* OrbitLayer::Merge(const std::uint8_t* over, bool marked, double x, double y, const Mapping& map,
                                      std::string_view stopped) {
  for (int i = 0; i < kPlanePixels; ++i) merged_[i] = curve_[i] ? curve_[i] : (over ? over[i] : std::uint8_t{kClear});
  long long column = 0, row = 0;
  if (marked && ScreenPoint(map.Sx, map.Sy, Real(x), Real(y), column, row)) {
    const Canvas canvas{merged_.data(), kPlaneWidth, kPlaneHeight};
    for (int d = -3; d <= 3; ++d) {
      canvas.Put(column + d, row, kOrbitPoint);
      canvas.Put(column, row + d, kOrbitPoint);
    }
  }
  if (!stopped.empty())
    Canvas{merged_.data(), kPlaneWidth, kPlaneHeight}.Text(4, kPlaneHeight - 22,
                                                           "true orbit: stops, " + std::string(stopped), kCycleNote);
  return merged_.data();
}

}  // namespace views
