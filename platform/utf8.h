// UTF-8 decoding, strict, for every place that reads text from outside: the code page
// conversion, the script language and the backends' key maps.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace utf8 {

// The length a lead byte announces: 1 for ASCII, 2..4 for a multi-byte lead, 1 for any other
// byte (a stray continuation byte or a lead that no well-formed text has).
constexpr std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

// Decodes one well-formed sequence at text[pos] and advances pos past it. std::nullopt for a
// stray or missing continuation byte, an overlong form, a surrogate or anything above U+10FFFF;
// pos is then left where it was.
constexpr std::optional<char32_t> Decode(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  const std::size_t length = SequenceLength(lead);
  if (length == 1 || text.size() - pos < length) return std::nullopt;
  constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  pos += length;
  return code;
}

// Text as a message shows it: control characters, a backslash and bytes that are not UTF-8
// escaped (\x1b, \\, \xff; a NUL as \0), so that no message can drive the user's terminal.
inline std::string Printable(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  auto escape = [&](std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  };
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0) {
      out += "\\0";
      ++i;
    } else if (byte == '\\') {
      out += "\\\\";
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      escape(out, byte);
      ++i;
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++i;
    } else {
      // A well-formed character is kept unless it is a C1 control (U+0080..U+009F), which
      // terminals obey as they obey ESC; every other byte is shown by its value.
      const std::size_t start = i;
      const auto code = Decode(text, i);
      if (!code) {
        escape(out, byte);
        ++i;
      } else if (*code < 0xA0) {
        for (std::size_t j = start; j < i; ++j) escape(out, static_cast<unsigned char>(text[j]));
      } else {
        out.append(text.substr(start, i - start));
      }
    }
  }
  return out;
}

}  // namespace utf8
