// Writes the screen, palette applied, as a 640x480 RGB PNG.
#pragma once

#include <cstdio>

// Returns false when the image could not be written.
bool WriteScreenPng(std::FILE* file);

// Writes width x height pixels, three bytes (red, green, blue) each, row by row, as an RGB PNG.
bool WriteRgbPng(std::FILE* file, const unsigned char* rgb, int width, int height);
