// The plot frame: a black screen with both axes, their arrowheads, ticks and labels.
#pragma once

// Clears the screen and draws the frame; leaves background 0 and drawing colour 6.
void DrawAxes();
