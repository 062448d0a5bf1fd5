#pragma once
// Where the other scripts of a server tree name a label of one script: a #CALL of that script
// with the label, and, in the scripts joined to it by calls (which share their labels with it),
// every reference to the label where that script does not define the label itself. Places come
// in script order, then document order; an unknown script index or an empty key gives none.
#include <string_view>
#include <vector>

#include "script/label_lookup.h"
#include "script/tree_index.h"

namespace ms {

struct TreePlace {
    int script = -1;  // index into TreeIndex::scripts()
    LabelPlace place;
};

std::vector<TreePlace> callerPlaces(const TreeIndex& tree, int script, std::string_view key);
// The same places in one caller's text (a caller opened and edited since the tree was read).
std::vector<LabelPlace> placesInCaller(const TreeIndex& tree, const ScriptModel& caller, int script,
                                       std::string_view key);

}  // namespace ms
