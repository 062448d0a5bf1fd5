#pragma once
// DialogLayout: lays out the dialog markup of an NPC script segment ("\" breaks lines, tags
// between "<" and ">" make buttons, markers and coloured text) as the game client shows it,
// giving the runs in layout order, line by line and left to right. It is a pure function: any
// byte sequence gives a list (possibly empty), and coordinates saturate at the 32-bit range.
#include <cstdint>
#include <string_view>
#include <vector>

#include "preview/dialog_run.h"

namespace ms {

struct LayoutMetrics {
    int32_t lineHeight = 13;  // pixels between lines (setting "行高")
    int32_t startX = 0;       // x of each line's first run (setting "x")
};

// How far a run moves x. The game advances by a fixed amount per byte whatever the drawn width,
// which FixedRunAdvance reproduces; a front end may supply another measure.
class RunAdvance {
public:
    virtual ~RunAdvance() = default;
    virtual int64_t textAdvance(std::string_view gbkText) const = 0;  // text, captions
    virtual int64_t markerAdvance() const = 0;                        // variable/constant markers
};

class FixedRunAdvance final : public RunAdvance {
public:
    int64_t textAdvance(std::string_view gbkText) const override {
        return static_cast<int64_t>(gbkText.size()) * dialog::kAdvancePerByte;
    }
    int64_t markerAdvance() const override { return dialog::kMarkerAdvance; }
};

// engineKind 3 (sky) reads "/AUTOCOLOR=" and "/SCOLOR=" tags, 2 (blue) reads "COLOR=" tags,
// any other value neither.
std::vector<DialogRun> DialogLayout(std::string_view text, const LayoutMetrics& metrics, int engineKind);
std::vector<DialogRun> DialogLayout(std::string_view text, const LayoutMetrics& metrics, int engineKind,
                                    const RunAdvance& advance);

}  // namespace ms
