// The 16 colours as red, green and blue bytes, for every place that turns palette indices
// into colours: the backends' surfaces and the PNG writers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace palette {

struct Rgb {
  std::uint8_t red, green, blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
using Table = std::array<Rgb, 16>;

// The standard colours (the instrument strip's), and the colours the screen shows now, whose
// entry 0 is the background colour.
Table Standard();
Table Shown();

// Writes count indices into table as RGB bytes, three a pixel (an index past the table wraps
// round it).
void ToBytes(const std::uint8_t* indices, std::size_t count, std::span<const Rgb> table, unsigned char* rgb);

}  // namespace palette
