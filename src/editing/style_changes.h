#pragma once
// The style runs that turn the styles a range holds into the wanted ones, touching only bytes
// whose style differs: the editor repaints everything a run covers once any byte in it changes,
// so one new byte inside a long block must not restyle the whole block. Ranges of unequal
// length are compared over the shorter one.
#include <vector>

namespace ms {

struct StyleRun {
    long offset = 0;  // from the start of the range
    long length = 0;
    char style = 0;
    bool operator==(const StyleRun&) const = default;
};

std::vector<StyleRun> styleChanges(const std::vector<char>& held, const std::vector<char>& wanted);

}  // namespace ms
