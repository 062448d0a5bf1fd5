// Random bytes into the whole-script operations and the dialog layout. convertCommands and tidy
// are held to what they promise: every line keeps its line end and the number of lines stays,
// conversion changes one word of a line at most, a second tidy changes nothing more; the layout
// is held to the invariants of its runs.
#include <algorithm>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "common/gbk_text.h"
#include "fuzz_target.h"
#include "preview/dialog_layout.h"
#include "script/script_converter.h"

namespace {

using ms::GbkText;

// The text's lines and their ends, as the editor splits them.
struct Lines {
    std::vector<std::string_view> text;
    std::string ends;
};

Lines splitLines(std::string_view s) {
    Lines out;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\r' && s[i] != '\n') continue;
        out.text.push_back(s.substr(start, i - start));
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out.ends += 'w';
            ++i;
        } else {
            out.ends += s[i] == '\r' ? 'r' : 'n';
        }
        start = i + 1;
    }
    out.text.push_back(s.substr(start));
    return out;
}

// The part of a changed line that differs holds no blank: one word was replaced.
bool onlyOneWordChanged(std::string_view before, std::string_view after) {
    size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const std::string_view middle = before.substr(head, before.size() - head - tail);
    return middle.find(' ') == std::string_view::npos && middle.find('\t') == std::string_view::npos;
}

// A table with the words the seeds use, an empty and a lower-case entry, and whatever records
// the input itself spells.
ms::CommandTable tableFor(std::string_view in) {
    ms::CommandTable table;
    table.records() = {
        {"GY", "GIVE", "\xb8\xf8\xd3\xe8", "", 0},
        {"JC", "CHECKLEVELEX", "\xbc\xec\xb2\xe2", "", 0},
        {"DY", "#CALL", "\xb5\xf7\xd3\xc3", "", 0},
        {"XX", "SENDMSG", "", "", 0},
        {"XY", "lower", "X", "", 0},
    };
    for (ms::CommandRecord& r : ms::parseCommandText(in.substr(0, 256))) table.records().push_back(r);
    return table;
}

void scriptCore(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const ms::CommandTable table = tableFor(in);
    const ms::ScriptConverter converter(table);
    size_t lines = ms::countEditorLines(in);
    // Sometimes a line count that disagrees with the text, as a careless caller might pass.
    if (size && data[0] % 8 == 0) lines = data[size - 1];
    const Lines original = splitLines(in);
    if (original.text.size() != ms::countEditorLines(in)) __builtin_trap();

    for (bool toEnglish : {true, false}) {
        auto direction = toEnglish ? ms::ConvertDirection::ToEnglish : ms::ConvertDirection::ToChinese;
        size_t ticks = 0;
        const GbkText out = converter.convertCommands(in, lines, direction, [&] { ++ticks; });
        if (ticks > lines + in.size() + 1) __builtin_trap();
        const Lines converted = splitLines(out);
        if (converted.ends != original.ends) __builtin_trap();
        for (size_t i = 0; i < original.text.size(); ++i)
            if (!onlyOneWordChanged(original.text[i], converted.text[i])) __builtin_trap();
    }
    const ms::TidyResult tidied = ms::tidy(in, lines);
    const Lines laidOut = splitLines(tidied.text);
    if (laidOut.ends != original.ends) __builtin_trap();
    if (ms::tidy(tidied.text, lines).text != tidied.text) __builtin_trap();
    int lastLabel = -1;
    for (const ms::ScriptLabel& l : tidied.labels) {
        if (l.line <= lastLabel || static_cast<size_t>(l.line) >= laidOut.text.size()) __builtin_trap();
        if (laidOut.text[static_cast<size_t>(l.line)] != l.label) __builtin_trap();
        lastLabel = l.line;
    }
}

void dialogLayout(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    ms::LayoutMetrics metrics;
    if (size > 2) metrics = {static_cast<int8_t>(data[0]) * 3, static_cast<int8_t>(data[1]) * 5};
    for (int engine : {1, 2, 3}) {
        int32_t lastY = INT32_MIN;
        for (const ms::DialogRun& r : ms::DialogLayout(in, metrics, engine)) {
            if (metrics.lineHeight >= 0 ? r.y < lastY : (lastY != INT32_MIN && r.y > lastY)) __builtin_trap();
            lastY = r.y;
            size_t colours = r.colours.size();
            bool ok = r.kind == ms::DialogRunKind::Empty       ? colours == 0
                      : r.kind == ms::DialogRunKind::Animation ? colours >= 2
                                                               : colours == 1;
            if (!ok || r.text.size() > size) __builtin_trap();
            for (ms::RgbColour c : r.colours)
                if (c > 0xFFFFFF) __builtin_trap();
            if (!r.name.empty() && r.name != ms::VariableMarker && r.name.rfind(ms::ButtonMarker, 0) != 0)
                __builtin_trap();
        }
    }
}

}  // namespace

MS_FUZZ_TARGET(script_core, scriptCore);
MS_FUZZ_TARGET(dialog_layout, dialogLayout);
