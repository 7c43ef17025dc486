#include "platform/cp866.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "platform/utf8.h"

namespace cp866 {
namespace {

// The text meaning of every byte; all other mappings here are derived from this table.
constexpr std::array<char32_t, 256> kText = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007,  // 00
    0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F,
    0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017,  // 10
    0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x007F,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80  А Б В Г Д Е Ж З
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //     И Й К Л М Н О П
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90  Р С Т У Ф Х Ц Ч
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //     Ш Щ Ъ Ы Ь Э Ю Я
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0  а б в г д е ж з
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //     и й к л м н о п
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0  ░ ▒ ▓ │ ┤ ╡ ╢ ╖
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //     ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0  └ ┴ ┬ ├ ─ ┼ ╞ ╟
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //     ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0  ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //     ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0  р с т у ф х ц ч
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  //     ш щ ъ ы ь э ю я
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0  Ё ё Є є Ї ї Ў ў
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  //     ° ∙ · √ № ¤ ■ NBSP
};

// What the glyphs of the control bytes 0x00-0x1F show; 0x7F shows kHouse.
constexpr std::array<char32_t, 32> kControlGlyph = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00     ☺ ☻ ♥ ♦ ♣ ♠ •
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08  ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10  ► ◄ ↕ ‼ ¶ § ▬ ↨
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18  ↑ ↓ → ← ∟ ↔ ▲ ▼
};
constexpr char32_t kHouse = 0x2302;  // ⌂

constexpr char32_t Glyph(unsigned char byte) {
  if (byte < kControlGlyph.size()) return kControlGlyph[byte];
  if (byte == 0x7F) return kHouse;
  return kText[byte];
}

struct Entry {
  char32_t code;
  unsigned char byte;
};

// Every non-ASCII character FromUtf8 accepts, sorted by code point: the upper half of the text
// table and the graphic symbols of the control bytes.
constexpr std::size_t kReverseSize = 128 + 31 + 1;

constexpr std::array<Entry, kReverseSize> MakeReverse() {
  std::array<Entry, kReverseSize> entries{};
  std::size_t n = 0;
  for (int b = 0x80; b <= 0xFF; ++b) entries[n++] = {kText[b], static_cast<unsigned char>(b)};
  for (int b = 0x01; b <= 0x1F; ++b) entries[n++] = {Glyph(b), static_cast<unsigned char>(b)};
  entries[n++] = {Glyph(0x7F), 0x7F};
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.code < b.code; });
  return entries;
}

constexpr std::array<Entry, kReverseSize> kReverse = MakeReverse();

constexpr bool ReverseIsUnambiguous() {
  for (std::size_t i = 0; i < kReverse.size(); ++i) {
    if (kReverse[i].code < 0x80) return false;
    if (i > 0 && kReverse[i - 1].code == kReverse[i].code) return false;
  }
  return true;
}
static_assert(ReverseIsUnambiguous(), "every non-ASCII character must stand for exactly one byte");

std::optional<unsigned char> ByteOf(char32_t code) {
  if (code < 0x80) return static_cast<unsigned char>(code);
  const auto it =
      std::lower_bound(kReverse.begin(), kReverse.end(), code, [](const Entry& e, char32_t c) { return e.code < c; });
  if (it == kReverse.end() || it->code != code) return std::nullopt;
  return it->byte;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    // The code page holds nothing beyond the Basic Multilingual Plane.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

char32_t ToUnicode(unsigned char byte) { return kText[byte]; }

char32_t GlyphUnicode(unsigned char byte) { return Glyph(byte); }

std::optional<std::string> FromUtf8(std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> code = ::utf8::Decode(utf8, pos);
    if (!code) return std::nullopt;
    const std::optional<unsigned char> byte = ByteOf(*code);
    if (!byte) return std::nullopt;
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

std::string ToUtf8(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size() * 2);
  for (const char c : bytes) AppendUtf8(utf8, kText[static_cast<unsigned char>(c)]);
  return utf8;
}

std::string Text(std::string_view utf8) {
  std::optional<std::string> bytes = FromUtf8(utf8);
  if (!bytes) {
    throw std::logic_error("text has no code page 866 form: \"" + std::string(utf8) + "\"");
  }
  return *std::move(bytes);
}

}  // namespace cp866
