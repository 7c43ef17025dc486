#include "display/axes.h"

#include "platform/platform.h"

void DrawAxes() {
  SetBkColor(0);
  ClearViewPort();
  SetColor(8);
  // Horizontal axis, then its arrowhead as the outline of a triangle whose tip is just off
  // the right edge, so the clipping cuts it at column 639.
  MoveTo(0, 240);
  LineTo(640, 240);
  LineTo(630, 238);
  LineTo(630, 242);
  LineTo(640, 240);
  // Vertical axis, from one pixel below the bottom edge, with its arrowhead at the top.
  MoveTo(320, 480);
  LineTo(320, 0);
  LineTo(318, 10);
  LineTo(322, 10);
  LineTo(320, 0);
  // Ticks every 20 pixels, drawn over the axes: the ones on the other axis make the
  // light-grey cross at the centre; the last of each row falls off the screen.
  SetColor(7);
  for (int i = 1; i <= 32; ++i) Line(20 * i, 239, 20 * i, 241);
  for (int i = 1; i <= 24; ++i) Line(319, 20 * i, 321, 20 * i);
  SetColor(6);
  OutTextXY(324, 230, "0");
  OutTextXY(632, 230, "x");
  OutTextXY(324, 3, "y");
}
