#include "script/window_line_cache.h"

namespace ms {

const std::vector<WindowLine>& WindowLineCache::update(int firstLine, std::string_view utf8) {
    const std::vector<std::string_view> texts = windowLineTexts(utf8);
    std::vector<WindowLine> lines;
    lines.reserve(texts.size());
    std::vector<bool> taken(lines_.size(), false);
    converted_ = 0;
    // Where the old line for new line k is expected; it moves by one each time a line turns out
    // to have been inserted or deleted above.
    long shift = static_cast<long>(firstLine) - firstLine_;
    for (size_t k = 0; k < texts.size(); ++k) {
        const long expected = static_cast<long>(k) + shift;
        long found = -1;
        for (long delta : {0L, 1L, -1L}) {
            const long j = expected + delta;
            if (j < 0 || j >= static_cast<long>(lines_.size()) || taken[static_cast<size_t>(j)]) continue;
            if (lines_[static_cast<size_t>(j)].utf8 != texts[k]) continue;
            found = j;
            shift += delta;
            break;
        }
        if (found < 0) {
            lines.push_back(makeWindowLine(texts[k]));
            ++converted_;
        } else {
            taken[static_cast<size_t>(found)] = true;
            lines.push_back(std::move(lines_[static_cast<size_t>(found)]));
        }
    }
    lines_ = std::move(lines);
    firstLine_ = firstLine;
    return lines_;
}

}  // namespace ms
