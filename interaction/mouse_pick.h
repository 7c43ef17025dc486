// Picking a new start point with the mouse.
#pragma once

#include <cstdint>
#include <optional>

#include "model/real.h"

// Shows the cursor, waits for a left click alone and its release, and sets (X0, Y0) to the
// clicked pixel through the inverse screen mapping.
void PickStartPoint();

// The start point a pick at (column, row) gives with the scales sx, sy.
Real PickedX(std::uint16_t column, Real sx);
Real PickedY(std::uint16_t row, Real sy);

// The screen pixel whose pick gives exactly (x0, y0) bit for bit with these scales, if any: a
// start point once picked, to be picked again.
struct PickPixel {
  std::uint16_t column, row;
};
std::optional<PickPixel> PixelPicking(Real x0, Real y0, Real sx, Real sy);
