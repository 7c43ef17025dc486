// The graphics services over the screen of palette indices: drawing, text, images, results.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/cp866.h"
#include "platform/font.h"
#include "platform/line.h"
#include "platform/platform.h"

namespace {

// One byte per pixel, rows one after another from the top, so (x, y) is at y * ScreenWidth + x.
// Each value is a palette index from 0 to 15: the setters mask their colours, and what writes here
// keeps to four bits.
std::uint8_t pixels[ScreenWidth * ScreenHeight];
bool graphicsOn = false;
// Set by the first successful InitGraph and kept through CloseGraph; only ResetGraphics clears it.
bool everStarted = false;
// Holds the last result until GraphResult reads it, so a later failure overwrites one not yet
// read.
int graphResult = grOk;
// Never stored in the pixels: index 0 stands for the background, and ShownColor looks up its
// colour.
int background = 0;
int drawColor = 15;
int fillColor = 15;
int fillPattern = 1;
int currentX = 0;
int currentY = 0;

// The drawing state of a graphics start: a blank screen, black background, white drawing and
// solid white fill, the current point at the origin.
void DefaultDrawingState() {
  std::memset(pixels, 0, sizeof pixels);
  background = 0;
  drawColor = 15;
  fillColor = 15;
  fillPattern = 1;
  currentX = currentY = 0;
}

// The driver file the start-up looks for; no font file is ever looked for.
constexpr const char* kDriverFile = "EGAVGA.BGI";
constexpr const char* kFontFile = "";

// 0xRRGGBB by palette index. Bit 3 picks the bright half: 1 is 0x0000AA, 9 is 0x5555FF. Entry 6
// breaks the pattern with 0xAA5500.
constexpr std::uint32_t kStandardColors[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Takes long long so that a coordinate plus a glyph offset cannot overflow before the bounds test.
// It leaves screenChanged alone; the callers set it once per shape.
inline void Plot(long long x, long long y, int color) {
  if (x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight) {
    pixels[y * ScreenWidth + x] = static_cast<std::uint8_t>(color);
  }
}

// Both end points included; pixels off the screen are dropped one by one.
void DrawLine(int x1, int y1, int x2, int y2) {
  ForEachLinePixel(x1, y1, x2, y2, [](long long x, long long y) { Plot(x, y, drawColor); });
  platform::screenChanged = true;
}

struct Rect {
  int left, top, right, bottom;
};

// Callers may give any two opposite corners; both stay part of the rectangle, hence the + 1 in the
// widths and heights computed from it.
Rect Normalized(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Image layout: width-1 and height-1 as 16-bit words, then each row as four bit planes of
// (width+7)/8 bytes (plane 0 = colour bit 0, leftmost pixel in bit 7), then two spare bytes.
constexpr int kImageHeader = 4;
constexpr int kImageTrailer = 2;

// A 10x3 image has rows of (10 + 7) / 8 = 2 bytes per plane, so it takes 4 + 3 * 4 * 2 + 2 = 30
// bytes.
long long ImageBytes(long long width, long long height) {
  return kImageHeader + height * 4 * ((width + 7) / 8) + kImageTrailer;
}

}  // namespace

namespace platform {
bool screenChanged = false;

// Puts back this file's state only; it neither calls the backend nor logs an event.
void ResetGraphics() {
  graphicsOn = false;
  everStarted = false;
  graphResult = grOk;
  DefaultDrawingState();
  screenChanged = true;
}
}  // namespace platform

// The incoming driver and mode are ignored. The backend opens first, so on failure the pixels, the
// drawing state and the flags stay as they were, and the error goes both to driver and to
// GraphResult.
void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view) {
  const int result = backend::OpenGraphics();
  if (result != grOk) {
    graphResult = result;
    driver = static_cast<std::int16_t>(result);
    return;
  }
  // Automatic detection finds the VGA adapter in its 640x480 16-colour mode.
  driver = 9;
  mode = 2;
  graphicsOn = true;
  everStarted = true;
  graphResult = grOk;
  DefaultDrawingState();
  platform::screenChanged = true;
  platform::LogEvent("graphics-on");
}

// Reading clears the result: after a failed GetImage the first call gives grError and the next
// grOk.
int GraphResult() {
  const int result = graphResult;
  graphResult = grOk;
  return result;
}

// A plain lookup that leaves graphResult alone. Codes without a case, such as -15, get the
// numbered text of the default.
std::string GraphErrorMsg(int code) {
  switch (code) {
    case 0:
      return "No error";
    case -1:
      return "(BGI) graphics not installed";
    case -2:
      return "Graphics hardware not detected";
    case -3:
      return std::string("Device driver file not found (") + kDriverFile + ")";
    case -4:
      return std::string("Invalid device driver file (") + kDriverFile + ")";
    case -5:
      return "Not enough memory to load driver";
    case -6:
      return "Out of memory in scan fill";
    case -7:
      return "Out of memory in flood fill";
    case -8:
      return std::string("Font file not found (") + kFontFile + ")";
    case -9:
      return "Not enough memory to load font";
    case -10:
      return "Invalid graphics mode for selected driver";
    case -11:
      return "Graphics error";
    case -12:
      return "Graphics I/O error";
    case -13:
      return std::string("Invalid font file (") + kFontFile + ")";
    case -14:
      return "Invalid font number";
    case -18:
      return "Invalid version";
    default:
      return "Graphics error (" + std::to_string(code) + ")";
  }
}

void CloseGraph() {
  // A second close does nothing, so the backend is closed and the event logged once per start.
  if (!graphicsOn) return;
  graphicsOn = false;
  backend::CloseGraphics();
  platform::LogEvent("graphics-off");
}

// Recolours every pixel of index 0 at once without touching the pixels. The colour wraps to four
// bits: 17 becomes 1.
void SetBkColor(int color) {
  background = color & 15;
  platform::screenChanged = true;
  platform::LogEvent("background " + std::to_string(background));
}

// Fills with index 0, which shows as the current background. Colours and fill style are kept, but
// the current point returns to the origin.
void ClearViewPort() {
  std::memset(pixels, 0, sizeof pixels);
  currentX = currentY = 0;
  platform::screenChanged = true;
}

void SetColor(int color) { drawColor = color & 15; }

void MoveTo(int x, int y) {
  currentX = x;
  currentY = y;
}

// The current point moves to the end even when that is off the screen, so a chain of calls stays
// connected.
void LineTo(int x, int y) {
  DrawLine(currentX, currentY, x, y);
  currentX = x;
  currentY = y;
}

// Leaves the current point where it was, unlike LineTo.
void Line(int x1, int y1, int x2, int y2) { DrawLine(x1, y1, x2, y2); }

// (x, y) is the top left corner of the first glyph. Unlit pixels are skipped, so what lies behind
// the text shows through.
void OutTextXY(int x, int y, std::string_view text) {
  ForEachGlyphPixel(text, [&](long long dx, int dy, bool lit) {
    if (lit) Plot(x + dx, static_cast<long long>(y) + dy, drawColor);
  });
  platform::screenChanged = true;
  // Asked first, so that the line and its UTF-8 conversion are not built when no log is attached.
  if (platform::Logging())
    platform::LogEvent("text " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(drawColor) + " " +
                       cp866::ToUtf8(text));
}

void SetFillStyle(int pattern, int color) {
  fillPattern = pattern;
  fillColor = color & 15;
}

void Bar(int x1, int y1, int x2, int y2) {
  // Pattern 0 fills with the background; every other pattern is drawn solid.
  const int color = fillPattern == 0 ? 0 : fillColor;
  const Rect r = Normalized(x1, y1, x2, y2);
  // Clipping before the loops bounds the work by the screen size. A bar wholly outside leaves an
  // empty range: x from -10 to -5 gives left 0 and right -5, and nothing is drawn.
  const int left = std::max(r.left, 0), right = std::min(r.right, ScreenWidth - 1);
  const int top = std::max(r.top, 0), bottom = std::min(r.bottom, ScreenHeight - 1);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) pixels[y * ScreenWidth + x] = static_cast<std::uint8_t>(color);
  }
  platform::screenChanged = true;
}

unsigned ImageSize(int x1, int y1, int x2, int y2) {
  const Rect r = Normalized(x1, y1, x2, y2);
  const long long bytes =
      ImageBytes(static_cast<long long>(r.right) - r.left + 1, static_cast<long long>(r.bottom) - r.top + 1);
  // A size must fit in 16 bits. A 640x480 image would need 480 * 4 * 80 + 6 = 153606 bytes, so it
  // is refused.
  if (bytes > 0xFFFF) {
    graphResult = grError;
    return 0xFFFF;
  }
  return static_cast<unsigned>(bytes);
}

// The caller's buffer must hold the bytes ImageSize gives for the same corners. An image too large
// sets the error and leaves the buffer untouched.
void GetImage(int x1, int y1, int x2, int y2, void* image) {
  const Rect r = Normalized(x1, y1, x2, y2);
  const long long width = static_cast<long long>(r.right) - r.left + 1;
  const long long height = static_cast<long long>(r.bottom) - r.top + 1;
  if (ImageBytes(width, height) > 0xFFFF) {
    graphResult = grError;
    return;
  }
  auto* out = static_cast<std::uint8_t*>(image);
  const std::uint16_t words[2] = {static_cast<std::uint16_t>(width - 1), static_cast<std::uint16_t>(height - 1)};
  std::memcpy(out, words, kImageHeader);
  const long long stride = (width + 7) / 8;
  std::uint8_t* data = out + kImageHeader;
  // The loop below only ORs bits in, so the planes must start at zero; this also clears the spare
  // bytes.
  std::memset(data, 0, static_cast<std::size_t>(height * 4 * stride + kImageTrailer));
  for (long long row = 0; row < height; ++row) {
    for (long long col = 0; col < width; ++col) {
      const long long x = r.left + col, y = r.top + row;
      const bool onScreen = x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight;
      // Pixels off the screen are saved as 0, so the image keeps the full size asked for.
      const int index = onScreen ? pixels[y * ScreenWidth + x] : 0;
      // Index 5 sets the pixel's bit in planes 0 and 2. Column 10 lies in byte 1 of its plane row,
      // under mask 0x20.
      for (int plane = 0; plane < 4; ++plane) {
        if (index & (1 << plane))
          data[(row * 4 + plane) * stride + col / 8] |= static_cast<std::uint8_t>(0x80 >> (col % 8));
      }
    }
  }
}

// The size comes from the image's own header. The modes combine palette indices, not colours, and
// pixels of index 0 are drawn like the others.
void PutImage(int x, int y, const void* image, int mode) {
  const auto* in = static_cast<const std::uint8_t*>(image);
  std::uint16_t words[2];
  std::memcpy(words, in, kImageHeader);
  const long long width = words[0] + 1LL, height = words[1] + 1LL;
  const long long stride = (width + 7) / 8;
  const std::uint8_t* data = in + kImageHeader;
  for (long long row = 0; row < height; ++row) {
    for (long long col = 0; col < width; ++col) {
      const long long px = x + col, py = y + row;
      if (px < 0 || px >= ScreenWidth || py < 0 || py >= ScreenHeight) continue;
      int index = 0;
      for (int plane = 0; plane < 4; ++plane) {
        if (data[(row * 4 + plane) * stride + col / 8] & (0x80 >> (col % 8))) index |= 1 << plane;
      }
      std::uint8_t& pixel = pixels[py * ScreenWidth + px];
      switch (mode) {
        case 1:
          // Putting the same image at the same place twice in this mode restores what was there.
          pixel = static_cast<std::uint8_t>(pixel ^ index);
          break;
        case 2:
          pixel = static_cast<std::uint8_t>(pixel | index);
          break;
        case 3:
          pixel = static_cast<std::uint8_t>(pixel & index);
          break;
        case 4:
          // The complement sets the high bits too, so the mask brings it back to an index: 5
          // becomes 10. The old pixel plays no part.
          pixel = static_cast<std::uint8_t>(~index & 15);
          break;
        default:
          pixel = static_cast<std::uint8_t>(index);
          break;
      }
    }
  }
  platform::screenChanged = true;
}

void PutPixel(int x, int y, int color) {
  // The casts turn a negative coordinate into a huge unsigned value, so one comparison checks both
  // bounds.
  if (static_cast<unsigned>(x) < ScreenWidth && static_cast<unsigned>(y) < ScreenHeight) {
    // Most points of a trajectory land on a pixel that already has their colour: a load and
    // a compare cost the main loop less than a store to an address known so late.
    std::uint8_t& pixel = pixels[y * ScreenWidth + x];
    const auto value = static_cast<std::uint8_t>(color & 15);
    if (pixel != value) {
      pixel = value;
      platform::screenChanged = true;
    }
  }
}

// Off the screen the answer is 0, the same as for a background pixel.
int GetPixel(int x, int y) {
  if (static_cast<unsigned>(x) < ScreenWidth && static_cast<unsigned>(y) < ScreenHeight)
    return pixels[y * ScreenWidth + x];
  return 0;
}

// CloseGraph keeps the pixels, so the last picture can still be read here after graphics end.
Screen CurrentScreen() { return {pixels, background, graphicsOn, everStarted}; }

std::uint32_t StandardColor(int color) { return kStandardColors[color & 15]; }

// Differs from StandardColor only for index 0: with background 1 it gives 0x0000AA instead of
// black.
std::uint32_t ShownColor(int index) { return kStandardColors[(index & 15) == 0 ? background : (index & 15)]; }
