#pragma once
// WindowLineCache: the converted lines of the last refresh window, kept so that a pass converts
// only the lines whose text changed since the previous one. The lines it returns are always
// exactly splitWindowLines(utf8); a line is reused only when its UTF-8 text is equal, found at
// the same editor line or one line above or below (a line typed, inserted or deleted).
#include <string_view>
#include <vector>

#include "script/refresh_window.h"

namespace ms {

class WindowLineCache {
public:
    // The window's lines, window line k being editor line firstLine + k.
    const std::vector<WindowLine>& update(int firstLine, std::string_view utf8);

    // How many lines the last update converted rather than reused.
    size_t converted() const { return converted_; }

private:
    int firstLine_ = 0;
    std::vector<WindowLine> lines_;
    size_t converted_ = 0;
};

}  // namespace ms
