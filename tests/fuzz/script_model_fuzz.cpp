// Random bytes into the script model: the first part is a script, the rest a series of edits
// (offset, removed length, inserted bytes). After every edit the incremental model must hold the
// same text, segments, lines and diagnostics as a model parsed from scratch.
#include <string>

#include "fuzz_target.h"
#include "script/script_diagnostics.h"
#include "script/script_model.h"

namespace {

bool sameModel(const ms::ScriptModel& a, const ms::ScriptModel& b, const ms::CommandCatalog& catalog) {
    if (a.text() != b.text() || a.segmentCount() != b.segmentCount() || a.lineCount() != b.lineCount())
        return false;
    for (int i = 0; i < a.segmentCount(); ++i) {
        if (a.segment(i).text != b.segment(i).text || a.segmentFirstLine(i) != b.segmentFirstLine(i))
            return false;
        if (a.segment(i).refs.size() != b.segment(i).refs.size()) return false;
    }
    ms::LabelScope scope;
    return ms::diagnoseScript(a, scope, &catalog) == ms::diagnoseScript(b, scope, &catalog);
}

void scriptModel(const uint8_t* data, size_t size) {
    static ms::CommandCatalog catalog = [] {
        ms::CommandCatalog c;
        c.add("GOTO", "", ms::CommandKind::Action);
        c.add("CHECKGOLD", "", ms::CommandKind::Condition, 1, 2);
        return c;
    }();
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const size_t split = size ? static_cast<unsigned char>(in[0]) % (size + 1) : 0;
    std::string text(in.substr(std::min<size_t>(1, size), split));
    ms::ScriptModel model(text);
    size_t pos = std::min(size, split + 1);
    for (int edits = 0; pos + 3 <= size && edits < 16; ++edits) {
        const size_t offset = text.empty() ? 0 : static_cast<unsigned char>(in[pos]) * 7 % (text.size() + 1);
        const size_t removed = static_cast<unsigned char>(in[pos + 1]) % 8;
        const size_t length = std::min<size_t>(static_cast<unsigned char>(in[pos + 2]) % 12, size - pos - 3);
        std::string inserted(in.substr(pos + 3, length));
        pos += 3 + length;
        model.applyEdit(offset, removed, inserted);
        text.replace(offset, std::min(removed, text.size() - offset), inserted);
        if (!sameModel(model, ms::ScriptModel(text), catalog)) __builtin_trap();
    }
}

}  // namespace

MS_FUZZ_TARGET(script_model, scriptModel);
