#pragma once
// The code page 936 table the codec is built on, generated at build time by
// tools/make_gbk_table.cpp. Entry (lead - 0x81) * 191 + (trail - 0x40) is the character of the
// double-byte code lead,trail (lead 0x81..0xFE, trail 0x40..0xFE); 0 means the code has none
// and its bytes stand alone. No character appears twice and none lies in U+F700..U+F7FF.
namespace ms {

inline constexpr unsigned kGbkTrailCount = 0xFE - 0x40 + 1;
inline constexpr unsigned kGbkPairCount = 126 * kGbkTrailCount;

extern const char16_t kGbkByte80;  // the character of the single byte 0x80
extern const char16_t kGbkPairs[kGbkPairCount];

}  // namespace ms
