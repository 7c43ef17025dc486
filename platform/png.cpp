// The screen as a PNG, through whichever RGB writer the build has (libpng, or the browser's own).
#include "platform/png.h"

#include <vector>

#include "platform/palette.h"
#include "platform/platform.h"

bool WriteScreenPng(std::FILE* file) {
  std::vector<unsigned char> rgb(ScreenWidth * ScreenHeight * 3);
  palette::ToBytes(CurrentScreen().pixels, ScreenWidth * ScreenHeight, palette::Shown(), rgb.data());
  return WriteRgbPng(file, rgb.data(), ScreenWidth, ScreenHeight);
}
