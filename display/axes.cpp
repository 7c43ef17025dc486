#include "display/axes.h"

#include "platform/platform.h"

void DrawAxes() {
  SetBkColor(0);
  ClearViewPort();
  SetColor(8);
  // Horizontal axis, then its arrowhead as the outline of a triangle whose tip is just off
  // the right edge, so the clipping cuts it at column 639.
  MoveTo(0, kOriginRow);
  LineTo(ScreenWidth, kOriginRow);
  LineTo(ScreenWidth - 10, kOriginRow - 2);
  LineTo(ScreenWidth - 10, kOriginRow + 2);
  LineTo(ScreenWidth, kOriginRow);
  // Vertical axis, from one pixel below the bottom edge, with its arrowhead at the top.
  MoveTo(kOriginColumn, ScreenHeight);
  LineTo(kOriginColumn, 0);
  LineTo(kOriginColumn - 2, 10);
  LineTo(kOriginColumn + 2, 10);
  LineTo(kOriginColumn, 0);
  // Ticks every 20 pixels, drawn over the axes: the ones on the other axis make the
  // light-grey cross at the centre; the last of each row falls off the screen.
  SetColor(7);
  for (int i = 1; i <= 32; ++i) Line(20 * i, kOriginRow - 1, 20 * i, kOriginRow + 1);
  for (int i = 1; i <= 24; ++i) Line(kOriginColumn - 1, 20 * i, kOriginColumn + 1, 20 * i);
  SetColor(6);
  OutTextXY(kOriginColumn + 4, kOriginRow - 10, "0");
  OutTextXY(ScreenWidth - 8, kOriginRow - 10, "x");
  OutTextXY(kOriginColumn + 4, 3, "y");
}
