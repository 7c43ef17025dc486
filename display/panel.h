// The information panel over the middle of the plot.
#pragma once

// The panel's rectangle, corners included; the menu saves and restores the screen under it.
struct Rect {
  int left, top, right, bottom;
};
constexpr Rect PanelRect{160, 160, 480, 360};

// Draws the red panel over (160, 160)-(480, 360): the start point, the scales, K, the
// tolerances, the last integrated point, the key help and the visible half-widths. Leaves
// drawing colour 7 and solid fill in colour 4.
void DrawPanel();
