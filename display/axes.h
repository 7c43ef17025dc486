// The plot frame: a black screen with both axes, their arrowheads, ticks and labels.
#pragma once

#include "platform/platform.h"

// The pixel of the phase plane's origin, where the axes cross: the screen centre. A phase
// point (x, y) is plotted at column kOriginColumn + N(Sx·x), row kOriginRow − N(Sy·y).
constexpr int kOriginColumn = ScreenWidth / 2;
constexpr int kOriginRow = ScreenHeight / 2;

// Clears the screen and draws the frame; leaves background 0 and drawing colour 6.
void DrawAxes();
