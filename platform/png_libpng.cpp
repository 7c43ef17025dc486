// The PNG writer of the native builds: libpng.
#include "platform/png.h"

#include <png.h>

bool WriteRgbPng(std::FILE* file, const unsigned char* rgb, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_stdio(&image, file, 0, rgb, 0, nullptr) != 0;
  png_image_free(&image);
  // Bytes may still sit in the stdio buffer, so a failed write can surface only at this flush; the
  // file stays open for the caller.
  return written && std::fflush(file) == 0;
}
