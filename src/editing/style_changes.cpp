/*
 * Walks both style vectors in step and emits one run for each stretch of differing bytes that want
 * the same style.
 */
#include "editing/style_changes.h"

#include <algorithm>

namespace ms {

std::vector<StyleRun> styleChanges(const std::vector<char>& held, const std::vector<char>& wanted) {
    std::vector<StyleRun> runs;
    const long n = static_cast<long>(std::min(held.size(), wanted.size()));
    for (long i = 0; i < n;) {
        if (held[static_cast<size_t>(i)] == wanted[static_cast<size_t>(i)]) {
            ++i;
            continue;
        }
        const char style = wanted[static_cast<size_t>(i)];
        long j = i + 1;
        while (j < n && wanted[static_cast<size_t>(j)] == style && held[static_cast<size_t>(j)] != style) ++j;
        runs.push_back({i, j - i, style});
        i = j;
    }
    return runs;
}

}  // namespace ms
