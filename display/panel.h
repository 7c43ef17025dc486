// The information panel over the middle of the plot.
#pragma once

// Draws the red panel over (160, 160)-(480, 360): the start point, the scales, K, the
// tolerances, the last integrated point, the key help and the visible half-widths. Leaves
// drawing colour 7 and solid fill in colour 4.
void DrawPanel();
