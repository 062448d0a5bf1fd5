#pragma once
// Labels of a ScriptModel for navigation: what a place of a line names (a label's definition, a
// reference to a label, or a #CALL's file), where a label is defined, and every place that names
// it. Lines are absolute editor lines and offsets bytes of the GBK line; keys compare as the
// model keys them ("@LABEL"). A place that names nothing gives an empty target; an unknown key
// has no definition (-1) and no places.
#include <string_view>
#include <vector>

#include "script/script_model.h"

namespace ms {

struct LabelTarget {
    enum class Kind { None, Label, File };
    Kind kind = Kind::None;
    GbkText key;              // "@LABEL"; for a file, the label called in it (may be empty)
    GbkText path;             // a #CALL's path as written (Kind::File)
    bool definition = false;  // the place is the label's own "[@...]" line
};

// Where "@name" of a label line or reference stands: span.line absolute.
struct LabelPlace {
    ScriptSpan span;  // the "@name" text, brackets and blanks excluded
    bool definition = false;
};

LabelTarget labelTargetAt(const ScriptModel& model, int line, int offset);
// First line defining key, -1 when none.
int labelDefinitionLine(const ScriptModel& model, std::string_view key);
// Definitions and references of key in document order (a #CALL's label names another file's
// label and is not one of them).
std::vector<LabelPlace> labelPlaces(const ScriptModel& model, std::string_view key);

}  // namespace ms
