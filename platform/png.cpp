#include "platform/png.h"

#include <png.h>

#include <vector>

#include "platform/platform.h"

bool WriteScreenPng(std::FILE* file) {
  const Screen screen = CurrentScreen();
  std::vector<unsigned char> rgb(ScreenWidth * ScreenHeight * 3);
  for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) {
    const std::uint32_t color = ShownColor(screen.pixels[i]);
    rgb[3 * i] = static_cast<unsigned char>(color >> 16);
    rgb[3 * i + 1] = static_cast<unsigned char>(color >> 8);
    rgb[3 * i + 2] = static_cast<unsigned char>(color);
  }
  return WriteRgbPng(file, rgb.data(), ScreenWidth, ScreenHeight);
}

bool WriteRgbPng(std::FILE* file, const unsigned char* rgb, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_stdio(&image, file, 0, rgb, 0, nullptr) != 0;
  png_image_free(&image);
  return written && std::fflush(file) == 0;
}
