// UTF-8 decoding, strict, for every place that reads text from outside: the code page
// conversion, the script language and the backends' key maps.
#pragma once

#include <cstddef>
#include <optional>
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

}  // namespace utf8
