/*
 * Builds 16-entry colour tables by splitting the platform layer's 0xRRGGBB values into bytes, and
 * expands palette indices through such a table into packed RGB.
 */
#include "platform/palette.h"

#include "platform/platform.h"

namespace palette {
namespace {

Rgb Split(std::uint32_t rgb) {
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)};
}

}  // namespace

Table Standard() {
  Table table;
  for (int i = 0; i < 16; ++i) table[i] = Split(StandardColor(i));
  return table;
}

Table Shown() {
  Table table;
  for (int i = 0; i < 16; ++i) table[i] = Split(ShownColor(i));
  return table;
}

void ToBytes(const std::uint8_t* indices, std::size_t count, std::span<const Rgb> table, unsigned char* rgb) {
  for (std::size_t i = 0; i < count; ++i) {
    // The table must not be empty; with 16 entries, index 17 reads entry 1.
    const Rgb& color = table[indices[i] % table.size()];
    rgb[3 * i] = color.red;
    rgb[3 * i + 1] = color.green;
    rgb[3 * i + 2] = color.blue;
  }
}

}  // namespace palette
