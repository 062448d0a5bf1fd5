#pragma once
// GamePalette: the 256 colours of the game client that "/SCOLOR=" and "/AUTOCOLOR=" numbers
// select. Colours are 0xRRGGBB (red in the high byte). Any number outside 0..255 selects white.
#include <array>
#include <cstdint>

namespace ms {

using RgbColour = uint32_t;  // 0xRRGGBB

namespace colours {
inline constexpr RgbColour kWhite = 0xFFFFFF;
inline constexpr RgbColour kYellow = 0xFFFF00;
inline constexpr RgbColour kRed = 0xFF0000;
inline constexpr RgbColour kBrown = 0xC06000;
inline constexpr RgbColour kPink = 0xFF80C0;
inline constexpr RgbColour kBlack = 0x000000;
}  // namespace colours

class GamePalette {
public:
    static RgbColour colour(int64_t number);
    static const std::array<RgbColour, 256>& entries();
};

}  // namespace ms
