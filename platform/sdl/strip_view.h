// The instrument strip in the window: below the program's screen, scaled with it as one
// picture. It takes the pointer and the clicks over it for its own controls; the program's
// mouse never sees them.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstdio>

#include "instruments/strip.h"

namespace stripview {

constexpr int kHeight = strip::kHeight;

// Attaches the instruments to the main loop, and detaches them.
void Open();
void Close();

// Where the strip lies in the window: its first window column for each strip column
// (the screen's, as both share one scale) and its rows' window rows.
void Layout(const int* columnStart, int top, int bottom);

// Draws the strip afresh and brings the window's surface up to date where it changed (all
// of it when all is set); returns whether it painted anything, with the rectangle.
bool Present(SDL_Surface* surface, bool all, SDL_Rect& changed);

// The pointer is over the screen at (column, row), or off it.
void PointerOnScreen(int column, int row);
void PointerOff();
// Whether window row y lies in the strip.
bool Contains(int y);
// A button press at window point (x, y) in the strip.
void Click(int x, int y);

// Writes what the window shows, screen and strip, as one RGB PNG; false when it failed.
bool WritePicturePng(std::FILE* file);

}  // namespace stripview
