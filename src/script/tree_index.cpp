#include "script/tree_index.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/file_io.h"
#include "common/file_text.h"
#include "common/path_resolve.h"
#include "common/text_codec.h"
#include "common/utf8_path.h"
#include "script/line_classifier.h"

namespace ms {

namespace fs = std::filesystem;

namespace {

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// "\\NPC\a.txt", "NPC//a.txt" -> "NPC/a.txt": separators unified, repeated and leading ones
// dropped; "." and ".." components resolved as Windows resolves them when the engine opens the
// file ("QuestDiary\..\Market_Def\a.txt" is "Market_Def/a.txt"). A ".." above the start stays.
std::string cleanRelative(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = i;
        while (j < path.size() && path[j] != '\\' && path[j] != '/') ++j;
        const std::string_view part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (std::string_view part : parts) {
        if (!out.empty()) out.push_back('/');
        out.append(part);
    }
    return out;
}

struct LineView {
    std::string_view text;
    int line;
};

std::vector<LineView> editorLines(std::string_view text) {
    std::vector<LineView> out;
    size_t start = 0;
    int line = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            out.push_back({text.substr(start, i - start), line++});
            if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    return out;
}

bool validUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// A name as the tree shows and looks it up: names unzipped from a Windows archive keep their
// GBK bytes on disk, and scripts name them in GBK all the same.
std::string nameAsUtf8(const std::string& onDisk) { return validUtf8(onDisk) ? onDisk : toUtf8(onDisk); }

// The scripts the engines load by a fixed path and enter by label themselves.
bool isGlobalScript(std::string_view low) {
    static constexpr std::string_view kGlobal[] = {
        "market_def/qfunction-0.txt", "mapquest_def/qmanage.txt",  "robot_def/robotmanage.txt",
        "market_def/mission-0.txt",   "market_def/qwolshop-0.txt", "market_def/tlt-0.txt",
    };
    return std::find(std::begin(kGlobal), std::end(kGlobal), low) != std::end(kGlobal);
}

// A Merchant.txt map field "<X>map" (or a "<X>" in the script field) makes the NPC share the
// script of the NPC of its name on map X instead of reading a file of its own.
bool sharesScript(std::string_view field) {
    const size_t open = field.find('<');
    return open != std::string_view::npos && field.find('>', open) != std::string_view::npos;
}

std::vector<std::pair<size_t, size_t>> fields(std::string_view s) {
    std::vector<std::pair<size_t, size_t>> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t b = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') i += charLength(s, i);
        if (i > b) out.push_back({b, i - b});
    }
    return out;
}

// The regular files below folder, relative to base; links to folders are not followed. A folder
// that cannot be listed is noted with the reason, and the walk goes on beside it.
void collectFiles(const fs::path& base, const fs::path& folder, std::vector<std::string>& files,
                  std::vector<std::pair<std::string, std::string>>& unreadable) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code entryEc;
        if (!it->is_symlink(entryEc) && it->is_directory(entryEc))
            collectFiles(base, it->path(), files, unreadable);
        else if (it->is_regular_file(entryEc))
            files.push_back(genericUtf8FromPath(it->path().lexically_relative(base)));
    }
    if (ec) unreadable.emplace_back(genericUtf8FromPath(folder), ec.message());
}

// Lines whose first byte after blanks is "[": an upper bound of the segments a model of the text
// would have, counted without building one.
size_t labelLineCount(std::string_view text) {
    size_t count = 0;
    bool lineStart = true;
    for (char c : text) {
        if (c == '\n' || c == '\r') lineStart = true;
        else if (lineStart && c != ' ' && c != '\t') {
            count += c == '[';
            lineStart = false;
        }
    }
    return count;
}

}  // namespace

bool listKindOfName(std::string_view fileName, ListKind& kind) {
    const std::string low = lowerAscii(fileName);
    if (low == "merchant.txt") kind = ListKind::Merchant;
    else if (low == "npcs.txt") kind = ListKind::Npcs;
    else if (low == "mapquest.txt") kind = ListKind::MapQuest;
    else return false;
    return true;
}

std::string listLineTarget(ListKind kind, std::string_view s, size_t* nameField) {
    const auto f = fields(s);
    if (f.empty() || s[f[0].first] == ';') return {};
    auto field = [&](size_t k) { return s.substr(f[k].first, f[k].second); };
    if (nameField) *nameField = 0;
    // A mirror NPC runs another NPC's script: it names no file of its own.
    if (kind == ListKind::Merchant && f.size() >= 2 && (sharesScript(field(0)) || sharesScript(field(1))))
        return {};
    if (kind == ListKind::Merchant && f.size() >= 2)
        return "Market_Def/" + cleanRelative(toUtf8(field(0))) + "-" + toUtf8(field(1)) + ".txt";
    if (kind == ListKind::Npcs && f.size() >= 3)
        return "Npc_def/" + cleanRelative(toUtf8(field(0))) + "-" + toUtf8(field(2)) + ".txt";
    if (kind == ListKind::MapQuest && f.size() >= 6) {
        std::string_view quest = field(5);
        if (quest.size() >= 2 && quest.front() == '[' && quest.back() == ']')
            quest = quest.substr(1, quest.size() - 2);
        if (quest.empty() || quest == "*") return {};
        if (nameField) *nameField = 5;
        return "MapQuest_def/" + cleanRelative(toUtf8(quest)) + ".txt";
    }
    return {};
}

std::string takeScriptText(std::string bytes, std::string* encoding) {
    // The rule every open of the editor follows, so a check reads a file as the editor shows it.
    encoding->clear();
    const FileEncoding detected = detectFileEncoding(bytes);
    if (detected.encoding == TextEncoding::Gbk) {
        // Text never holds a NUL byte: a file that does and is no UTF-16 is no script.
        if (bytes.find('\0') != std::string::npos) {
            *encoding = kBinaryEncoding;
            return {};
        }
        return bytes;
    }
    *encoding = detected.encoding == TextEncoding::Utf8 ? "UTF-8" : "UTF-16";
    return toGbk(decodeFileBytesAs(bytes, detected.encoding).text);
}

namespace {

Diagnostic encodingNote(const std::string& encoding) {
    return encoding == kBinaryEncoding ? binaryFileDiagnostic() : notGbkDiagnostic(encoding);
}

}  // namespace

class TreeIndex::Scope : public LabelScope {
public:
    // ownLive: the script's own labels come from elsewhere (an editor's text), so the group's
    // counts are taken without what the script on disk contributes.
    Scope(const TreeIndex& tree, int index, bool ownLive = false)
        : tree_(tree),
          script_(tree.scripts_[static_cast<size_t>(index)]),
          index_(static_cast<size_t>(index)),
          ownLive_(ownLive) {}
    bool defines(std::string_view key) const override {
        if (const CallScope* own = callScope()) return own->defines.count(std::string(key)) > 0;
        // A script no call joins to another has only its own labels.
        if (!tree_.groupShared_[static_cast<size_t>(script_.group)])
            return !ownLive_ && script_.model->definitionCount(key) > 0;
        const auto& defs = tree_.groupDefinitions_[static_cast<size_t>(script_.group)];
        const auto it = defs.find(std::string(key));
        if (it == defs.end()) return false;
        return it->second - (ownLive_ ? script_.model->definitionCount(key) : 0) > 0;
    }
    bool uses(std::string_view key) const override {
        if (const CallScope* own = callScope()) return own->uses.count(std::string(key)) > 0;
        if (!tree_.groupShared_[static_cast<size_t>(script_.group)])
            return !ownLive_ && script_.model->referenceCount(key) > 0;
        const auto& refs = tree_.groupReferences_[static_cast<size_t>(script_.group)];
        const auto it = refs.find(std::string(key));
        if (it == refs.end()) return false;
        return it->second - (ownLive_ ? script_.model->referenceCount(key) : 0) > 0;
    }
    Target callTarget(const FileCall& call, bool* hasLabel) const override {
        bool known = true;
        int target = tree_.followCall(call.path, &known);
        if (!known) return Target::Unknown;
        if (target < 0) return Target::Missing;
        *hasLabel = tree_.scripts_[static_cast<size_t>(target)].model->definitionCount(call.label) > 0;
        return Target::Present;
    }
    // A fragment below QuestDiary that no script of the tree calls borrows its labels from
    // callers this index cannot see: neither missing nor unused labels can be judged there.
    // Labels may also live in a called block that cannot be found; the #CALL is reported instead.
    bool reportUndefined() const override {
        if (const CallScope* own = callScope()) return !own->incomplete;
        if (tree_.groupMissesCall_[static_cast<size_t>(script_.group)]) return false;
        return !(script_.role == ScriptRole::Called && script_.callers.empty());
    }
    bool reportUnused() const override {
        return script_.role != ScriptRole::Global &&
               !(script_.role == ScriptRole::Called && script_.callers.empty());
    }
    // Called files are read block by block; so is a file outside QuestDiary that is called
    // ("#CALL [..\Market_Def\x.txt] @x") or that no NPC list names.
    bool blockScoped() const override {
        return script_.role == ScriptRole::Called || !script_.callers.empty() ||
               (script_.role == ScriptRole::Npc && index_ < tree_.listed_.size() && !tree_.listed_[index_]);
    }
    // A block runs inside each NPC that copies it in (mir2-heroes LocalDB.pas LoadScriptFile: the
    // #CALL line's block joins the NPC's own script, and ObjNpc.pas GotoLable looks a label up in
    // that script only). So a label the block names must be among the labels of every such NPC:
    // its own file and every block it copies in, however far the calls go.
    const std::vector<std::string>& copiedBlocks() const override {
        if (!heads_ && !tree_.alone_ && index_ < tree_.copiedBy_.size()) {
            heads_ = std::make_unique<std::vector<std::string>>();
            for (const auto& entry : tree_.copiedBy_[index_]) heads_->push_back(entry.first);
        }
        return heads_ ? *heads_ : LabelScope::copiedBlocks();
    }
    Target definesInBlock(std::string_view head, std::string_view key, std::string* lacking) const override {
        if (index_ >= tree_.copiedBy_.size()) return Target::Unknown;
        const auto it = tree_.copiedBy_[index_].find(std::string(head));
        if (it == tree_.copiedBy_[index_].end()) return Target::Unknown;
        for (const int npc : it->second) {
            const CallScope& scope = *tree_.callScopes_[static_cast<size_t>(npc)];
            if (!scope.incomplete && scope.defines.count(std::string(key)) == 0 &&
                tree_.scripts_[static_cast<size_t>(npc)].model->definitionCount(key) == 0) {
                if (lacking) *lacking = tree_.scripts_[static_cast<size_t>(npc)].relative;
                return Target::Missing;
            }
        }
        return Target::Present;
    }
    Target managerDefines(std::string_view key) const override {
        const int manager = tree_.lookup("MapQuest_def/QManage.txt");
        if (manager < 0) return Target::Unknown;
        return tree_.scripts_[static_cast<size_t>(manager)].model->definitionCount(key) > 0 ? Target::Present
                                                                                            : Target::Missing;
    }

private:
    // A file that other scripts call (outside QuestDiary too, "..\\Market_Def\\x.txt") runs
    // inside its callers: it is judged with its whole call group, like a called file.
    const CallScope* callScope() const {
        return script_.callers.empty() ? tree_.callScopes_[index_].get() : nullptr;
    }

    const TreeIndex& tree_;
    const TreeScript& script_;
    size_t index_;
    bool ownLive_;
    mutable std::unique_ptr<std::vector<std::string>> heads_;
};

int TreeIndex::definingScript(int index, std::string_view key) const {
    if (index < 0 || index >= static_cast<int>(scripts_.size())) return -1;
    const int group = scripts_[static_cast<size_t>(index)].group;
    for (size_t i = 0; i < scripts_.size(); ++i)
        if (static_cast<int>(i) != index && scripts_[i].group == group &&
            scripts_[i].model->definitionCount(key) > 0)
            return static_cast<int>(i);
    return -1;
}

std::unique_ptr<LabelScope> TreeIndex::editingScope(int index) const {
    if (index < 0 || index >= static_cast<int>(scripts_.size())) return nullptr;
    return std::make_unique<Scope>(*this, index, true);
}

void TreeIndex::buildAlone(const std::string& root) {
    build(std::string());
    root_ = root;
    alone_ = true;
}

void TreeIndex::build(const std::string& root) {
    root_ = root;
    alone_ = false;
    scripts_.clear();
    lists_.clear();
    files_.clear();
    byRelative_.clear();
    byPath_.clear();
    callCache_.clear();
    unreadableFolders_.clear();

    std::vector<std::string> all;
    std::error_code ec;
    const fs::path base = pathFromUtf8(root);
    if (fs::is_directory(base, ec)) collectFiles(base, base, all, unreadableFolders_);
    std::sort(all.begin(), all.end());
    for (const std::string& rel : all) files_.emplace(lowerAscii(nameAsUtf8(rel)), nameAsUtf8(rel));

    static const std::string_view kScriptFolders[] = {"market_def", "mapquest_def", "questdiary", "robot_def",
                                                      "npc_def"};
    bool layout = false;
    for (const std::string& rel : all) {
        std::string low = lowerAscii(rel);
        size_t slash = low.find('/');
        if (slash != std::string::npos && std::find(std::begin(kScriptFolders), std::end(kScriptFolders),
                                                    low.substr(0, slash)) != std::end(kScriptFolders))
            layout = true;
    }
    for (const std::string& onDisk : all) {
        const std::string rel = nameAsUtf8(onDisk);
        std::string low = lowerAscii(rel);
        if (low.size() < 4 || low.compare(low.size() - 4, 4, ".txt") != 0) continue;
        const size_t slash = low.find('/');
        const std::string top = slash == std::string::npos ? std::string() : low.substr(0, slash);
        const std::string full = genericUtf8FromPath(base / pathFromUtf8(onDisk));
        if (slash == std::string::npos && layout) {
            TreeList list;
            if (!listKindOfName(low, list.kind)) continue;
            list.path = full;
            list.relative = rel;
            lists_.push_back(std::move(list));
            continue;
        }
        bool scriptFolder =
            std::find(std::begin(kScriptFolders), std::end(kScriptFolders), top) != std::end(kScriptFolders);
        if (layout && !scriptFolder) continue;
        // Robot_def holds RobotManage.txt, a script, and the robots' "#AutoRun" lists, which are not.
        if (top == "robot_def" && low != "robot_def/robotmanage.txt") continue;
        ScriptRole role = ScriptRole::Npc;
        if (isGlobalScript(low)) role = ScriptRole::Global;
        else if (top == "questdiary" || low.find("/questdiary/") != std::string::npos)
            role = ScriptRole::Called;
        readScript(full, rel, role);
    }
    for (TreeList& list : lists_) {
        std::string text;
        readText(list.path, text, &list.encoding, &list.readError);
        for (const LineView& lv : editorLines(text)) {
            ListEntry e;
            if (listEntry(list.kind, lv.text, lv.line, e)) list.entries.push_back(std::move(e));
        }
    }
    listed_.clear();
    bool anyList = false;
    for (const TreeList& list : lists_)
        if (list.kind != ListKind::MapQuest) anyList = true;
    if (anyList) {
        listed_.assign(scripts_.size(), false);
        for (const TreeList& list : lists_)
            for (const ListEntry& e : list.entries)
                if (e.script >= 0) listed_[static_cast<size_t>(e.script)] = true;
    }
    link();
}

void TreeIndex::setTexts(Texts texts) {
    texts_.clear();
    for (auto& [path, text] : texts) texts_.insert_or_assign(textKey(path), std::move(text));
}

std::string TreeIndex::textKey(std::string_view path) {
    std::string key(path);
    std::replace(key.begin(), key.end(), '\\', '/');
#ifdef _WIN32
    // Windows paths name one file in any ASCII letter case.
    key = lowerAscii(key);
#endif
    return key;
}

bool TreeIndex::readText(const std::string& path, std::string& text, std::string* encoding,
                         std::string* error) const {
    if (!texts_.empty()) {
        const auto open = texts_.find(textKey(path));
        if (open != texts_.end()) {
            encoding->clear();
            text = open->second;
            return true;
        }
    }
    std::string bytes;
    const bool read = readFileBytes(path, bytes, error, kMaxScriptFileBytes);
    text = takeScriptText(std::move(bytes), encoding);
    return read;
}

int TreeIndex::readScript(const std::string& path, const std::string& relative, ScriptRole role) {
    TreeScript s;
    std::string text;
    readText(path, text, &s.encoding, &s.readError);
    s.path = path;
    s.relative = relative;
    s.role = role;
    s.model = std::make_unique<ScriptModel>();
    if (labelLineCount(text) > kMaxScriptLabels) {
        s.readError = path + ": holds more than " + std::to_string(kMaxScriptLabels) + " labels; not read";
        std::string().swap(text);
    }
    s.model->takeText(std::move(text));
    const int index = static_cast<int>(scripts_.size());
    byRelative_.emplace(lowerAscii(relative), index);
    byPath_.emplace(path, index);
    scripts_.push_back(std::move(s));
    return index;
}

int TreeIndex::addScript(const std::string& path) {
    int known = findScript(path);
    if (known >= 0) return known;
    std::error_code ec;
    const fs::path native = pathFromUtf8(path);
    std::string rel = genericUtf8FromPath(native.lexically_relative(pathFromUtf8(root_)));
    if (rel.empty() || rel.compare(0, 2, "..") == 0) rel = genericUtf8FromPath(native.filename());
    std::string low = lowerAscii(path);
    ScriptRole role = low.find("/questdiary/") != std::string::npos ? ScriptRole::Called : ScriptRole::Npc;
    int index = readScript(path, rel, role);
    link();
    return index;
}

int TreeIndex::findScript(std::string_view path) const {
    auto it = byPath_.find(std::string(path));
    if (it != byPath_.end()) return it->second;
    std::string resolved = resolvePath(path);
    it = byPath_.find(resolved);
    return it == byPath_.end() ? -1 : it->second;
}

int TreeIndex::lookup(std::string_view relative) const {
    auto it = byRelative_.find(lowerAscii(relative));
    return it == byRelative_.end() ? -1 : it->second;
}

int TreeIndex::followCall(std::string_view gbkPath, bool* known) const {
    std::string rel;
    const int target = resolveCall(gbkPath, &rel);
    *known = !alone_ && rel != ".." && !rel.starts_with("../") &&
             (target < 0 || scripts_[static_cast<size_t>(target)].readError.empty());
    return target;
}

int TreeIndex::resolveCall(std::string_view gbkPath, std::string* relative) const {
    // The engine opens the envir folder + "QuestDiary\" + the path through Windows, which takes
    // "." and ".." away before it looks at the disk.
    std::string rel = cleanRelative("QuestDiary/" + toUtf8(gbkPath));
    if (relative) *relative = rel;
    auto cached = callCache_.find(rel);
    if (cached != callCache_.end()) return cached->second;
    int found = lookup(rel);
    callCache_.emplace(rel, found);
    return found;
}

void TreeIndex::link() {
    const size_t n = scripts_.size();
    std::vector<int> parent(n);
    for (size_t i = 0; i < n; ++i) parent[i] = static_cast<int>(i);
    auto findRoot = [&](int x) {
        while (parent[static_cast<size_t>(x)] != x)
            x = parent[static_cast<size_t>(x)] = parent[static_cast<size_t>(parent[static_cast<size_t>(x)])];
        return x;
    };
    for (TreeScript& s : scripts_) s.callers.clear();
    std::vector<bool> missing(n, false);
    for (size_t i = 0; i < n; ++i) {
        const ScriptModel& m = *scripts_[i].model;
        for (int k = 0; k < m.segmentCount(); ++k) {
            for (const FileCall& call : m.segment(k).calls()) {
                bool known = true;
                int target = followCall(call.path, &known);
                if (target < 0 || !known) missing[i] = true;
                if (target < 0 || target == static_cast<int>(i)) continue;
                auto& callers = scripts_[static_cast<size_t>(target)].callers;
                if (std::find(callers.begin(), callers.end(), static_cast<int>(i)) == callers.end())
                    callers.push_back(static_cast<int>(i));
                parent[static_cast<size_t>(findRoot(target))] = findRoot(static_cast<int>(i));
            }
        }
    }
    std::unordered_map<int, int> groupOf;
    groupDefinitions_.clear();
    groupReferences_.clear();
    groupMissesCall_.clear();
    groupShared_.clear();
    for (size_t i = 0; i < n; ++i) {
        int r = findRoot(static_cast<int>(i));
        auto [it, fresh] = groupOf.emplace(r, static_cast<int>(groupOf.size()));
        if (fresh) {
            groupDefinitions_.emplace_back();
            groupReferences_.emplace_back();
            groupMissesCall_.push_back(false);
            groupShared_.push_back(false);
        } else {
            groupShared_[static_cast<size_t>(it->second)] = true;
        }
        scripts_[i].group = it->second;
        if (missing[i]) groupMissesCall_[static_cast<size_t>(it->second)] = true;
    }
    // Only groups of several scripts get tallies of their own: for a script alone they would be
    // a second copy of its model's, as large as every label it has.
    for (size_t i = 0; i < n; ++i) {
        if (!groupShared_[static_cast<size_t>(scripts_[i].group)]) continue;
        const ScriptModel& m = *scripts_[i].model;
        auto& defs = groupDefinitions_[static_cast<size_t>(scripts_[i].group)];
        auto& refs = groupReferences_[static_cast<size_t>(scripts_[i].group)];
        for (int k = 0; k < m.segmentCount(); ++k) {
            const ScriptSegment& seg = m.segment(k);
            if (!seg.key.empty()) ++defs[seg.key];
            for (const LabelRef& r : seg.refs) {
                const ReferenceKeys named = referenceKeys(r.key);
                for (int k = 0; k < named.count; ++k) ++refs[std::string(named.keys[k])];
                if (r.target == RefTarget::Numbered) ++refs[numberedUseKey(r.key)];
            }
        }
    }
    callScopes_.clear();
    callScopes_.resize(n);
    copiedBy_.clear();
    copiedBy_.resize(n);
    for (size_t i = 0; i < n; ++i)
        if (scripts_[i].role != ScriptRole::Called) buildCallScope(static_cast<int>(i));
}

namespace {

// The segments a #CALL of key copies from model: from the first segment of that label to the one
// holding the first line that starts with "}" (the last segment when none does). -1 when the
// file has no such label.
std::pair<int, int> calledBlock(const ScriptModel& model, std::string_view key) {
    int first = -1;
    for (int k = 0; k < model.segmentCount(); ++k)
        if (model.segment(k).key == key) {
            first = k;
            break;
        }
    if (first < 0) return {-1, -1};
    for (int k = first; k < model.segmentCount(); ++k) {
        const ScriptSegment& seg = model.segment(k);
        for (int l = 0; l < seg.lineCount; ++l)
            if (seg.lines[static_cast<size_t>(l)].kind == LineKind::Brace &&
                classifyLine(seg.line(l)).kind == LineClass::CloseBrace)
                return {first, k};
    }
    return {first, model.segmentCount() - 1};
}

}  // namespace

void TreeIndex::buildCallScope(int index) {
    auto scope = std::make_unique<CallScope>();
    std::vector<std::pair<int, std::string>> work;
    std::unordered_set<std::string> seen;
    auto follow = [&](const ScriptSegment& seg) {
        for (const FileCall& call : seg.calls()) {
            const int target = resolveCall(call.path);
            if (target < 0 || call.label.empty()) {
                scope->incomplete = true;
                continue;
            }
            if (seen.insert(std::to_string(target) + '\n' + call.label).second)
                work.emplace_back(target, call.label);
        }
    };
    const ScriptModel& own = *scripts_[static_cast<size_t>(index)].model;
    for (int k = 0; k < own.segmentCount(); ++k) follow(own.segment(k));
    while (!work.empty()) {
        const auto [target, key] = work.back();
        work.pop_back();
        const ScriptModel& m = *scripts_[static_cast<size_t>(target)].model;
        const auto [first, last] = calledBlock(m, key);
        if (first < 0) {
            scope->incomplete = true;
            continue;
        }
        copiedBy_[static_cast<size_t>(target)][key].push_back(index);
        for (int k = first; k <= last; ++k) {
            const ScriptSegment& seg = m.segment(k);
            if (!seg.key.empty()) scope->defines.insert(seg.key);
            for (const LabelRef& r : seg.refs) {
                const ReferenceKeys named = referenceKeys(r.key);
                for (int k = 0; k < named.count; ++k) scope->uses.insert(std::string(named.keys[k]));
                if (r.target == RefTarget::Numbered) scope->uses.insert(numberedUseKey(r.key));
            }
            follow(seg);
        }
    }
    callScopes_[static_cast<size_t>(index)] = std::move(scope);
}

std::vector<Diagnostic> TreeIndex::diagnoseScript(int index) const {
    std::vector<Diagnostic> out;
    if (index < 0 || index >= static_cast<int>(scripts_.size())) return out;
    const TreeScript& s = scripts_[static_cast<size_t>(index)];
    if (!s.encoding.empty()) out.push_back(encodingNote(s.encoding));
    Scope scope(*this, index);
    std::vector<Diagnostic> found = ms::diagnoseScript(*s.model, scope, catalog_);
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return out;
}

void TreeIndex::diagnoseScript(int index, ProblemSink& sink) const {
    if (index < 0 || index >= static_cast<int>(scripts_.size())) return;
    const TreeScript& s = scripts_[static_cast<size_t>(index)];
    if (!s.encoding.empty()) {
        const Diagnostic d = encodingNote(s.encoding);
        sink.add({d.code, d.severity, d.line, d.column, d.length, d.message});
    }
    Scope scope(*this, index);
    ms::diagnoseScript(*s.model, scope, sink, catalog_);
}

bool TreeIndex::listEntry(ListKind kind, std::string_view s, int line, ListEntry& entry) const {
    size_t nameField = 0;
    std::string target = listLineTarget(kind, s, &nameField);
    if (target.empty()) return false;
    const auto f = fields(s);
    entry.line = line;
    entry.column = characterColumn(s, static_cast<int>(f[nameField].first));
    entry.length =
        characterColumn(s, static_cast<int>(f[nameField].first + f[nameField].second)) - entry.column;
    entry.script = lookup(target);
    entry.target = std::move(target);
    return true;
}

int TreeIndex::findList(std::string_view path) const {
    // A tree has three lists at most: no map is worth keeping for them.
    const std::string resolved = resolvePath(path);
    for (size_t i = 0; i < lists_.size(); ++i)
        if (lists_[i].path == path || lists_[i].path == resolved) return static_cast<int>(i);
    return -1;
}

void TreeIndex::diagnoseListLine(ListKind kind, std::string_view gbkLine, int line,
                                 std::vector<Diagnostic>& out) const {
    ListEntry e;
    if (listEntry(kind, gbkLine, line, e) && e.script < 0)
        out.push_back(missingFileDiagnostic(e.line, e.column, e.length, e.target));
}

std::vector<Diagnostic> TreeIndex::listFileNotes(int index) const {
    std::vector<Diagnostic> out;
    if (index < 0 || index >= static_cast<int>(lists_.size())) return out;
    const TreeList& list = lists_[static_cast<size_t>(index)];
    if (!list.encoding.empty()) out.push_back(encodingNote(list.encoding));
    return out;
}

std::vector<Diagnostic> TreeIndex::diagnoseList(int index) const {
    std::vector<Diagnostic> out;
    if (index < 0 || index >= static_cast<int>(lists_.size())) return out;
    const TreeList& list = lists_[static_cast<size_t>(index)];
    out = listFileNotes(index);
    for (const ListEntry& e : list.entries)
        if (e.script < 0) out.push_back(missingFileDiagnostic(e.line, e.column, e.length, e.target));
    return out;
}

std::vector<std::string> TreeIndex::missingQuickOpenFiles() const {
    std::vector<std::string> out;
    for (std::string_view rel : {"MapQuest_def/QManage.txt", "Market_Def/QFunction-0.txt", "Merchant.txt"})
        if (!files_.count(lowerAscii(rel))) out.emplace_back(rel);
    return out;
}

}  // namespace ms
