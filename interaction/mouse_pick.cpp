#include "interaction/mouse_pick.h"

#include <cstdint>

#include "display/axes.h"
#include "model/state.h"
#include "platform/platform.h"

// Exact integer offsets from the centre pixel, each divided once by its scale.
Real PickedX(std::uint16_t column, Real sx) {
  return static_cast<Real>(static_cast<std::int32_t>(column) - kOriginColumn) / sx;
}
Real PickedY(std::uint16_t row, Real sy) { return static_cast<Real>(kOriginRow - static_cast<std::int32_t>(row)) / sy; }

void PickStartPoint() {
  MouseShow();
  // The press that started the pick never counts: wait for all buttons up first.
  while (MouseButtons() != 0) {
  }
  while (MouseButtons() != 1) {
  }
  const std::uint16_t column = MouseX();
  const std::uint16_t row = MouseY();
  state.X0 = PickedX(column, state.Sx);
  state.Y0 = PickedY(row, state.Sy);
  while (MouseButtons() != 0) {
  }
  MouseHide();
}

namespace {

// The pixel of [0, size) nearest to origin + value * scale, or one beside it, whose pick
// gives value exactly; -1 for none.
template <class Picked>
int Inverse(Real value, Real scale, int origin, int size, int sign, Picked picked) {
  const std::int64_t nearest = NearestInt64(value * scale);  // INT64_MIN for no number
  if (nearest < -size || nearest > size) return -1;
  for (const std::int64_t delta : {0, -1, 1}) {
    const std::int64_t pixel = origin + sign * (nearest + delta);
    if (pixel < 0 || pixel >= size) continue;
    if (BitsOf(picked(static_cast<std::uint16_t>(pixel), scale)) == BitsOf(value)) return static_cast<int>(pixel);
  }
  return -1;
}

}  // namespace

std::optional<PickPixel> PixelPicking(Real x0, Real y0, Real sx, Real sy) {
  const int column = Inverse(x0, sx, kOriginColumn, ScreenWidth, 1, PickedX);
  const int row = Inverse(y0, sy, kOriginRow, ScreenHeight, -1, PickedY);
  if (column < 0 || row < 0) return std::nullopt;
  return PickPixel{static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row)};
}
