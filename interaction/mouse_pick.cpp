#include "interaction/mouse_pick.h"

#include <cstdint>

#include "display/axes.h"
#include "model/state.h"
#include "platform/platform.h"

void PickStartPoint() {
  MouseShow();
  // The press that started the pick never counts: wait for all buttons up first.
  while (MouseButtons() != 0) {
  }
  while (MouseButtons() != 1) {
  }
  const std::uint16_t column = MouseX();
  const std::uint16_t row = MouseY();
  // Exact integer offsets from the centre pixel, each divided once by its scale.
  const std::int32_t dx = static_cast<std::int32_t>(column) - kOriginColumn;
  const std::int32_t dy = kOriginRow - static_cast<std::int32_t>(row);
  state.X0 = static_cast<Real>(dx) / state.Sx;
  state.Y0 = static_cast<Real>(dy) / state.Sy;
  while (MouseButtons() != 0) {
  }
  MouseHide();
}
