// vdp-icon: makes the program's icon from a picture of its screen.
//
//   vdp-icon SCREEN.png SIDE SIZE OUT.png|OUT.svg
//
// Crops the SIDE x SIDE square at the centre of SCREEN (the origin of the phase plane) and
// scales it to SIZE x SIZE without blending any colours. Each icon pixel stands for a block of
// the square and takes the block's rarest colour over the whole square, so one-pixel lines
// (the orbit, the axes) stay whole when the picture shrinks. An SVG keeps every pixel of the
// square as a square of its own colour, SIZE x SIZE as drawn, sharp at any scale.
#include <png.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

bool Read(const char* path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) return false;
  png.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(png));
  const bool read = png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) != 0;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  png_image_free(&png);
  if (!read) return false;
  image.rgb.resize(bytes.size() / 3);
  for (std::size_t i = 0; i < image.rgb.size(); ++i)
    image.rgb[i] = std::uint32_t{bytes[3 * i]} << 16 | std::uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
  return true;
}

bool Write(const char* path, const Image& image) {
  std::vector<unsigned char> bytes;
  for (const std::uint32_t color : image.rgb) {
    bytes.push_back(static_cast<unsigned char>(color >> 16));
    bytes.push_back(static_cast<unsigned char>(color >> 8));
    bytes.push_back(static_cast<unsigned char>(color));
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_file(&png, path, 0, bytes.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return written;
}

// One path per colour, of the runs of that colour along each row, over the most common colour.
bool WriteSvg(const char* path, const Image& square, int size) {
  std::map<std::uint32_t, long> count;
  for (const std::uint32_t color : square.rgb) ++count[color];
  std::uint32_t background = square.rgb[0];
  for (const auto& [color, n] : count)
    if (n > count[background]) background = color;
  std::FILE* file = std::fopen(path, "w");
  if (!file) return false;
  std::fprintf(file,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
               "shape-rendering=\"crispEdges\">\n<rect width=\"%d\" height=\"%d\" fill=\"#%06X\"/>\n",
               size, size, square.width, square.height, square.width, square.height, background);
  for (const auto& [color, n] : count) {
    if (color == background) continue;
    std::fprintf(file, "<path fill=\"#%06X\" d=\"", color);
    for (int y = 0; y < square.height; ++y) {
      for (int x = 0; x < square.width;) {
        if (square.At(x, y) != color) {
          ++x;
          continue;
        }
        int end = x;
        while (end < square.width && square.At(end, y) == color) ++end;
        std::fprintf(file, "M%d %dh%dv1h-%dz", x, y, end - x, end - x);
        x = end;
      }
    }
    std::fprintf(file, "\"/>\n");
  }
  std::fprintf(file, "</svg>\n");
  return std::fclose(file) == 0;
}

bool Number(const char* text, int& out) {
  const char* end = text + std::strlen(text);
  const auto [last, error] = std::from_chars(text, end, out);
  return *text && error == std::errc() && last == end && out > 0;
}

}  // namespace

int main(int argc, char** argv) {
  int side = 0, size = 0;
  if (argc != 5 || !Number(argv[2], side) || !Number(argv[3], size)) {
    std::fprintf(stderr, "usage: vdp-icon SCREEN.png SIDE SIZE OUT.png|OUT.svg\n");
    return 2;
  }
  Image screen;
  if (!Read(argv[1], screen)) {
    std::fprintf(stderr, "vdp-icon: cannot read %s\n", argv[1]);
    return 1;
  }
  if (side > screen.width || side > screen.height) {
    std::fprintf(stderr, "vdp-icon: %s is smaller than %dx%d\n", argv[1], side, side);
    return 1;
  }
  const int left = (screen.width - side) / 2, top = (screen.height - side) / 2;
  const std::string out = argv[4];
  if (out.size() > 4 && out.substr(out.size() - 4) == ".svg") {
    Image square{side, side, {}};
    for (int y = top; y < top + side; ++y)
      for (int x = left; x < left + side; ++x) square.rgb.push_back(screen.At(x, y));
    if (WriteSvg(argv[4], square, size)) return 0;
    std::fprintf(stderr, "vdp-icon: cannot write %s\n", argv[4]);
    return 1;
  }
  std::map<std::uint32_t, long> count;
  for (int y = top; y < top + side; ++y)
    for (int x = left; x < left + side; ++x) ++count[screen.At(x, y)];

  // The source block of icon pixel i along one side. Shrinking, every source pixel x belongs
  // to icon pixel x*size/side (rounded down), so the blocks are [ceil(i*side/size),
  // ceil((i+1)*side/size)); growing, icon pixel i shows source pixel i*side/size alone.
  const bool shrinking = size <= side;
  auto first = [&](int i) { return shrinking ? (i * side + size - 1) / size : i * side / size; };
  auto last = [&](int i) { return shrinking ? first(i + 1) : first(i) + 1; };
  Image icon{size, size, std::vector<std::uint32_t>(static_cast<std::size_t>(size) * size)};
  for (int j = 0; j < size; ++j) {
    for (int i = 0; i < size; ++i) {
      std::uint32_t best = screen.At(left + first(i), top + first(j));
      for (int y = first(j); y < last(j); ++y) {
        for (int x = first(i); x < last(i); ++x) {
          const std::uint32_t color = screen.At(left + x, top + y);
          if (count[color] < count[best]) best = color;
        }
      }
      icon.rgb[static_cast<std::size_t>(j) * size + i] = best;
    }
  }
  if (!Write(argv[4], icon)) {
    std::fprintf(stderr, "vdp-icon: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
