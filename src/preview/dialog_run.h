#pragma once
// DialogRun: one positioned piece of a laid-out NPC dialog (text, a button or marker picture, a
// colour-cycling caption, or an empty placeholder). Buttons and markers are recognised by their
// name alone: a button is ButtonMarker + caption + ButtonMarker + target ("@label"), a variable
// or constant marker is exactly VariableMarker; every other run has an empty name.
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/gbk_text.h"
#include "preview/game_palette.h"

namespace ms {

inline constexpr std::string_view ButtonMarker = "#$%(*$";
inline constexpr std::string_view VariableMarker = "#$%(*&";

enum class DialogRunKind {
    Text,       // drawn as text in colours[0]
    Picture,    // the text rendered into a picture in colours[0] (buttons and markers)
    Animation,  // the text rendered once per colour, the frames shown in turn
    Empty,      // placed, shows nothing; colours is empty
};

struct DialogRun {
    DialogRunKind kind = DialogRunKind::Text;
    int32_t x = 0;
    int32_t y = 0;
    GbkText text;
    std::vector<RgbColour> colours;
    GbkText name;
};

// Fixed measures of the game's dialog box.
namespace dialog {
inline constexpr int32_t kLineBase = 12;       // line i (from 1) lies at lineHeight * i + 12
inline constexpr int32_t kAdvancePerByte = 6;  // x advance per byte of a run's text
inline constexpr int32_t kMarkerAdvance = 24;  // x advance of a variable or constant marker
inline constexpr int32_t kPictureHeight = 12;  // height of button, marker and frame pictures
inline constexpr int32_t kFrameTimeMs = 500;   // time each colour of a cycling caption shows
}  // namespace dialog

const char* dialogRunKindName(DialogRunKind kind);  // "text", "picture", "animation", "empty"

}  // namespace ms
