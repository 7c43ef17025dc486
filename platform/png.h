// Writes the screen, palette applied, as a 640x480 RGB PNG.
#pragma once

#include <cstdio>

// Returns false when the image could not be written.
bool WriteScreenPng(std::FILE* file);
