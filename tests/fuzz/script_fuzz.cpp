// Random bytes into the whole-script operations and the dialog layout. convertCommands and tidy
// are checked against slow reference forms written straight from the rules with the text
// helpers and a linear scan of the table; the layout against the invariants of its runs.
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

std::vector<GbkText> splitLines(const GbkText& text, size_t lineCount) {
    std::vector<GbkText> lines;
    size_t start = 0;
    while (true) {
        size_t lf = text.find('\n', start);
        GbkText line = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    size_t n = std::min(lineCount, text.size() + 1);
    if (lines.size() < n) lines.resize(n);
    return lines;
}

GbkText join(const std::vector<GbkText>& lines) {
    GbkText out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
    return out;
}

GbkText referenceConvert(std::string_view text, size_t lineCount, const ms::CommandTable& table,
                         bool toEnglish) {
    std::vector<GbkText> lines = splitLines(ms::toUpperAscii(text), lineCount);
    bool inside = false;
    for (GbkText& l : lines) {
        if (l.empty()) continue;
        GbkText p = ms::leftText(l, 2);
        GbkText b = ms::trimLeftBlanks(l);
        if (p == "#S" || p == "[@" || b == "#ELSESAY") {
            inside = false;
            continue;
        }
        if (p == "#I" || p == "#A" || b == "#ELSEACT") {
            inside = true;
            continue;
        }
        if (!inside) continue;
        int s = ms::findText(l, " ");
        int len = static_cast<int>(b.size());
        GbkText word, prefix = p == "H." ? "H." : "", rest;
        if (s > 0) {
            word = p == "H." ? ms::midText(b, 3, s - 3) : ms::leftText(b, s - 1);
            rest = ms::rightText(b, len - s + 1);
        } else {
            word = ms::trimRightBlanks(p == "H." ? ms::midText(b, 3, len) : b);
        }
        if (word.empty()) continue;
        for (int j = 1; j <= table.count(); ++j) {
            const ms::CommandRecord& r = table.record(j);
            if ((toEnglish ? r.chineseName : r.keyword) == word) {
                l = prefix + (toEnglish ? r.keyword : r.chineseName) + rest;
                break;
            }
        }
    }
    return join(lines);
}

ms::TidyResult referenceTidy(std::string_view text, size_t lineCount) {
    GbkText up = ms::toUpperAscii(text);
    std::replace(up.begin(), up.end(), '\t', ' ');
    std::vector<GbkText> lines = splitLines(up, lineCount);
    ms::TidyResult result;
    bool inside = false;
    size_t crs = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        GbkText t = ms::trimBlanks(lines[i]);
        size_t editorLine = i + crs;
        crs += static_cast<size_t>(std::count(lines[i].begin(), lines[i].end(), '\r'));
        GbkText p = ms::leftText(t, 2);
        if (p == "[@") {
            result.labels.push_back({t, static_cast<int>(editorLine)});
            inside = false;
        } else if (p == "#S" || t == "#ELSESAY") {
            inside = false;
        } else if (p == "#A" || p == "#I" || t == "#ELSEACT") {
            inside = true;
        } else if (inside) {
            GbkText joined;
            for (const GbkText& piece : ms::splitSeparated(t, " "))
                if (!piece.empty()) joined += (joined.empty() ? "" : " ") + piece;
            t = joined;
        }
        lines[i] = t;
    }
    result.text = join(lines);
    return result;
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

    for (bool toEnglish : {true, false}) {
        auto direction = toEnglish ? ms::ConvertDirection::ToEnglish : ms::ConvertDirection::ToChinese;
        size_t ticks = 0;
        GbkText out = converter.convertCommands(in, lines, direction, [&] { ++ticks; });
        if (out != referenceConvert(in, lines, table, toEnglish)) __builtin_trap();
        if (ticks > lines + in.size() + 1) __builtin_trap();
    }
    ms::TidyResult tidied = ms::tidy(in, lines);
    ms::TidyResult expected = referenceTidy(in, lines);
    if (tidied.text != expected.text || tidied.labels.size() != expected.labels.size()) __builtin_trap();
    for (size_t i = 0; i < tidied.labels.size(); ++i)
        if (tidied.labels[i].label != expected.labels[i].label ||
            tidied.labels[i].line != expected.labels[i].line)
            __builtin_trap();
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
