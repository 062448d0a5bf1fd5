#include "script/qt/script_analysis.h"

#include <QElapsedTimer>
#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <filesystem>

#include "common/text_codec.h"
#include "common/utf8_path.h"
#include "editing/qt/editor_control.h"
#include "script/check_policy.h"
#include "script/command_catalog.h"
#include "script/tree_index.h"

namespace ms {

namespace {

// Typing pauses this long before the problem list and the segment list follow.
constexpr int kSettleMs = 250;
// A slice pass checks segments in groups of this many, for at most kSliceMs per turn of the
// event loop.
constexpr int kSliceSegments = 64;
constexpr qint64 kSliceMs = 3;

class FileScope : public LabelScope {
public:
    explicit FileScope(bool global)
        : global_(global) {}
    bool reportUnused() const override { return !global_; }

private:
    bool global_;
};

std::string fileNameOf(std::string path) {
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos) path.erase(0, slash + 1);
    return path;
}

std::optional<ListKind> listOfPath(const std::string& path) {
    ListKind kind;
    if (path.empty() || !listKindOfName(fileNameOf(path), kind)) return std::nullopt;
    return kind;
}

bool isGlobalScriptName(std::string path) {
    path = fileNameOf(std::move(path));
    for (char& c : path) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return path == "qfunction-0.txt" || path == "qmanage.txt";
}

// Sorts one range's problems into their segments, lines made relative to them, at the levels the
// tree's settings give them.
void distribute(const ScriptModel& model, std::vector<Diagnostic> found, int first,
                std::vector<std::vector<Diagnostic>>& into, const CheckPolicy* policy) {
    for (Diagnostic& d : found) {
        if (policy) {
            const std::optional<Severity> level = policy->apply(d.code, d.severity);
            if (!level) continue;
            d.severity = *level;
        }
        const int seg = std::max(first, model.segmentAtLine(d.line));
        if (seg >= static_cast<int>(into.size())) continue;
        d.line -= model.segmentFirstLine(seg);
        into[static_cast<size_t>(seg)].push_back(std::move(d));
    }
}

}  // namespace

struct ScriptAnalysis::Built {
    std::shared_ptr<const CommandCatalog> catalog;
    std::unique_ptr<ScriptModel> model;
    std::vector<std::vector<Diagnostic>> problems;
};

ScriptAnalysis::ScriptAnalysis(EditorControl* editor, const CommandTable* table, QObject* parent)
    : QObject(parent),
      editor_(editor),
      table_(table) {
    setObjectName(QStringLiteral("scriptAnalysis"));
    for (QTimer* t : {&buildTimer_, &problemsTimer_, &labelsTimer_, &sliceTimer_}) t->setSingleShot(true);
    buildTimer_.setInterval(kSettleMs);
    problemsTimer_.setInterval(kSettleMs);
    labelsTimer_.setInterval(kSettleMs);
    sliceTimer_.setInterval(0);
    connect(&buildTimer_, &QTimer::timeout, this, &ScriptAnalysis::startBuild);
    connect(&problemsTimer_, &QTimer::timeout, this, &ScriptAnalysis::problemsChanged);
    connect(&labelsTimer_, &QTimer::timeout, this, &ScriptAnalysis::labelsChanged);
    connect(&sliceTimer_, &QTimer::timeout, this, &ScriptAnalysis::runSlice);
    if (editor_) {
        connect(editor_, &QsciScintillaBase::SCN_MODIFIED, this,
                [this](int position, int type, const char* text, int length, int linesAdded, int, int, int,
                       int, int) { onModified(position, type, text, length, linesAdded); });
    }
    startBuild();
}

ScriptAnalysis::~ScriptAnalysis() {
    if (worker_.joinable()) worker_.join();
}

const std::vector<Diagnostic>& ScriptAnalysis::segmentProblems(int segment) const {
    static const std::vector<Diagnostic> none;
    if (segment < 0 || segment >= static_cast<int>(problems_.size())) return none;
    return problems_[static_cast<size_t>(segment)];
}

std::vector<Diagnostic> ScriptAnalysis::problems() const {
    std::vector<Diagnostic> out;
    if (!model_) return out;
    for (size_t s = 0; s < problems_.size(); ++s) {
        const int base = model_->segmentFirstLine(static_cast<int>(s));
        for (Diagnostic d : problems_[s]) {
            d.line += base;
            out.push_back(std::move(d));
        }
    }
    return out;
}

std::vector<Diagnostic> ScriptAnalysis::problems(size_t limit, size_t* total) const {
    std::vector<Diagnostic> out;
    size_t count = 0;
    if (model_) {
        for (size_t s = 0; s < problems_.size(); ++s) {
            count += problems_[s].size();
            if (out.size() >= limit)
                continue;  // counted only: copying every problem of a large
                           // script on each pause in typing is what costs
            const int base = model_->segmentFirstLine(static_cast<int>(s));
            for (const Diagnostic& d : problems_[s]) {
                if (out.size() >= limit) break;
                out.push_back(d);
                out.back().line += base;
            }
        }
    }
    if (total) *total = count;
    return out;
}

std::vector<Diagnostic> ScriptAnalysis::problemsAt(int line, int column) const {
    std::vector<Diagnostic> out;
    if (!model_ || line < 0 || line >= model_->lineCount()) return out;
    const int seg = model_->segmentAtLine(line);
    const int base = model_->segmentFirstLine(seg);
    for (Diagnostic d : segmentProblems(seg)) {
        if (d.line + base != line || column < d.column || column > d.column + std::max(1, d.length)) continue;
        d.line += base;
        out.push_back(std::move(d));
    }
    return out;
}

const ScriptLineInfo* ScriptAnalysis::lineInfo(int line) const {
    if (!model_ || line < 0 || line >= model_->lineCount()) return nullptr;
    const int seg = model_->segmentAtLine(line);
    const int rel = line - model_->segmentFirstLine(seg);
    const auto& lines = model_->segment(seg).lines;
    return rel >= 0 && rel < static_cast<int>(lines.size()) ? &lines[static_cast<size_t>(rel)] : nullptr;
}

void ScriptAnalysis::setPath(const std::string& path) {
    if (path == path_ && fileScope_) return;
    const bool wasGlobal = globalScript();
    const bool wasList = list_.has_value();
    path_ = path;
    fileScope_ = std::make_unique<FileScope>(globalScript());
    list_ = listOfPath(path_);
    listIndex_ = -1;
    const bool hadTree = treeScope_ != nullptr;
    treeScope_.reset();  // until the tree is asked about the new file
    const bool hadFileProblems = !fileProblems_.empty();
    findFileProblems();
    if (globalScript() != wasGlobal || list_.has_value() != wasList) rebuild();
    else if (hadTree || hadFileProblems || !fileProblems_.empty()) checkEverySegment();
}

void ScriptAnalysis::setPolicy(std::shared_ptr<const CheckPolicy> policy) {
    // The settings are read again with every tree; the same settings must not rebuild the model.
    if (policy == policy_ || (policy && policy_ && *policy == *policy_)) return;
    policy_ = std::move(policy);
    rebuild();
}

void ScriptAnalysis::setCommands(std::shared_ptr<const CommandCatalog> words) {
    if (words == words_) return;
    words_ = std::move(words);
    rebuild();
}

void ScriptAnalysis::setOutsideChecks(std::shared_ptr<const OutsideChecks> checks) {
    if (checks == outside_) return;
    const bool had = outside_ != nullptr;
    outside_ = std::move(checks);
    findFileProblems();
    if (had || outside_) checkEverySegment();
}

void ScriptAnalysis::findFileProblems() {
    fileProblems_.clear();
    if (outside_ && outside_->file && !path_.empty()) fileProblems_ = outside_->file(path_);
}

void ScriptAnalysis::setTree(std::shared_ptr<const TreeIndex> tree) {
    if (tree == tree_ && path_ == treePath_) return;  // asked again, nothing new
    treePath_ = path_;
    const bool hadTree = treeScope_ != nullptr;
    treeScope_.reset();  // it refers into the tree it was made from: gone before that tree may go
    tree_ = std::move(tree);
    const int hadList = listIndex_;
    listIndex_ = tree_ && list_ ? tree_->findList(path_) : -1;
    if (tree_ && !path_.empty() && !list_) treeScope_ = tree_->editingScope(tree_->findScript(path_));
    if (treeScope_ || hadTree || listIndex_ >= 0 || hadList >= 0) checkEverySegment();
}

std::string ScriptAnalysis::definingFile(std::string_view key) const {
    if (!tree_ || path_.empty()) return {};
    const int other = tree_->definingScript(tree_->findScript(path_), key);
    return other < 0 ? std::string() : tree_->scripts()[static_cast<size_t>(other)].path;
}

const LabelScope& ScriptAnalysis::scope() const {
    static const FileScope alone(false);
    if (treeScope_) return *treeScope_;
    if (fileScope_) return *fileScope_;
    return alone;
}

void ScriptAnalysis::checkEverySegment() {
    // A build under way checks the file on its own; the pass follows it (see finishBuild).
    if (!model_) return;
    startPass(nullptr);
}

bool ScriptAnalysis::globalScript() const { return isGlobalScriptName(path_); }

void ScriptAnalysis::rebuild() { requestBuild(); }

void ScriptAnalysis::requestBuild() {
    // Whatever the worker is reading is out of date now; the model goes until a new one comes.
    ++generation_;
    model_.reset();
    problems_.clear();
    passCursor_ = -1;
    passAll_ = false;
    passKeys_.clear();
    sliceTimer_.stop();
    // A load builds at once; a stream of changes without a model waits for a pause.
    if (editor_ && editor_->loading()) startBuild();
    else buildTimer_.start();
}

void ScriptAnalysis::startBuild() {
    buildTimer_.stop();
    if (building_) {
        buildAgain_ = true;
        return;
    }
    if (worker_.joinable()) worker_.join();
    building_ = true;
    buildAgain_ = false;
    late_.clear();
    CommandCatalog words = words_ ? *words_ : table_ ? CommandCatalog::fromTable(*table_) : CommandCatalog();
    if (policy_)
        for (const std::string& word : policy_->extraCommands) words.add(word, "", CommandKind::Both);
    auto catalog = std::make_shared<const CommandCatalog>(std::move(words));
    auto policy = policy_;
    // A file just read as GBK comes with its own bytes, which are the model's text as they are;
    // any other text is encoded on the worker.
    std::string text;
    const bool gbk = editor_ && editor_->takeLoadedGbk(text);
    if (editor_ && !gbk) text = std::string(editor_->textView());
    const unsigned generation = generation_;
    const bool global = globalScript();
    const bool list = list_.has_value();
    // The worker owns its copy of the text and posts the result back; a result that arrives
    // after the text changed again is dropped.
    worker_ =
        std::thread([this, text = std::move(text), gbk, catalog, generation, global, list, policy]() mutable {
            auto built = std::make_shared<Built>();
            built->catalog = catalog;
            built->model = std::make_unique<ScriptModel>();
            built->model->takeText(gbk ? std::move(text) : toGbk(text));
            std::string().swap(text);
            built->problems.resize(static_cast<size_t>(built->model->segmentCount()));
            // A list's problems need the tree's files: they follow on the GUI thread (finishBuild).
            if (!list)
                distribute(*built->model, diagnoseScript(*built->model, FileScope(global), catalog.get()), 0,
                           built->problems, policy.get());
            QMetaObject::invokeMethod(
                this, [this, built, generation] { finishBuild(built, generation); }, Qt::QueuedConnection);
        });
}

void ScriptAnalysis::finishBuild(std::shared_ptr<Built> built, unsigned generation) {
    building_ = false;
    if (worker_.joinable()) worker_.join();
    if (generation != generation_ || buildAgain_) {
        startBuild();
        return;
    }
    catalog_ = built->catalog;
    model_ = std::move(built->model);
    problems_ = std::move(built->problems);
    if (!late_.empty()) {
        // The model is of the text the worker was given: the changes since follow in order.
        bool everywhere = false;
        for (const LateEdit& e : late_) {
            const long long lineStart = e.line < model_->lineCount() ? modelLineStart(e.line) : -1;
            if (lineStart < 0) {
                late_.clear();
                requestBuild();
                return;
            }
            const size_t offset = static_cast<size_t>(lineStart) + e.prefix;
            const int before = model_->segmentCount();
            const ScriptModel::EditResult r = e.insertion ? model_->applyEdit(offset, 0, e.bytes)
                                                          : model_->applyEdit(offset, e.bytes.size(), {});
            resizeSlots(r.firstSegment, r.segmentCount + before - model_->segmentCount(), r.segmentCount);
            emit segmentsEdited(r.firstSegment, r.segmentCount);
            checkSegments(r.firstSegment, r.segmentCount);
            everywhere =
                everywhere || !r.changedLabels.empty() || e.bytes.find("mirscript-disable") != GbkText::npos;
        }
        late_.clear();
        if (everywhere) startPass(nullptr);  // every segment is checked again, a slice at a time
    }
    // The worker checked the file on its own: what the tree adds follows a slice at a time.
    if (treeScope_ || listIndex_ >= 0 || outside_) checkEverySegment();
    emit modelReset();
    problemsTimer_.stop();
    labelsTimer_.stop();
    emit problemsChanged();
    emit labelsChanged();
}

long long ScriptAnalysis::modelLineStart(int line) const {
    const int seg = model_->segmentAtLine(line);
    const int rel = line - model_->segmentFirstLine(seg);
    const ScriptSegment& s = model_->segment(seg);
    if (rel < 0 || rel >= static_cast<int>(s.lines.size())) return -1;
    return static_cast<long long>(model_->segmentStart(seg) + s.lines[static_cast<size_t>(rel)].begin);
}

void ScriptAnalysis::onModified(int position, int type, const char* text, int length, int linesAdded) {
    const bool insertion = type & QsciScintillaBase::SC_MOD_INSERTTEXT;
    if (!insertion && !(type & QsciScintillaBase::SC_MOD_DELETETEXT)) return;
    if (!editor_ || editor_->loading() || (length > 0 && !text)) {
        requestBuild();
        return;
    }
    // The model holds GBK bytes, the editor UTF-8: the change's place is found from the start of
    // the line holding the byte before it, a line the change cannot have moved.
    const int line = position > 0 ? editor_->lineFromPosition(position - 1) : 0;
    if (!model_) {
        if (!building_ || buildAgain_) {
            requestBuild();
            return;
        }
        LateEdit e;
        e.line = line;
        e.prefix = toGbk(editor_->textRange(editor_->positionFromLine(line), position)).size();
        e.insertion = insertion;
        e.bytes = toGbk(std::string_view(text ? text : "", static_cast<size_t>(length)));
        late_.push_back(std::move(e));
        return;
    }
    const long long lineStart = line < model_->lineCount() ? modelLineStart(line) : -1;
    if (lineStart < 0) {
        requestBuild();
        return;
    }
    const size_t offset = static_cast<size_t>(lineStart) +
                          toGbk(editor_->textRange(editor_->positionFromLine(line), position)).size();
    const GbkText changed = toGbk(std::string_view(text ? text : "", static_cast<size_t>(length)));
    const int segmentsBefore = model_->segmentCount();
    const ScriptModel::EditResult r =
        insertion ? model_->applyEdit(offset, 0, changed) : model_->applyEdit(offset, changed.size(), {});

    const int oldCount = r.segmentCount + segmentsBefore - model_->segmentCount();
    resizeSlots(r.firstSegment, oldCount, r.segmentCount);
    if (passCursor_ > r.firstSegment)
        passCursor_ = std::max(r.firstSegment + r.segmentCount, passCursor_ + r.segmentCount - oldCount);
    emit segmentsEdited(r.firstSegment, r.segmentCount);
    checkSegments(r.firstSegment, r.segmentCount);

    // A whole-file silencing comment can change problems anywhere in the script; a label whose
    // standing changed, in the segments that define or name it.
    constexpr std::string_view kSilence = "mirscript-disable";
    const bool silencing =
        changed.find(kSilence) != GbkText::npos ||
        model_->lineText(editor_->lineFromPosition(position)).find(kSilence) != std::string_view::npos;
    if (model_->segmentCount() > r.segmentCount) {
        if (silencing) startPass(nullptr);
        else if (!r.changedLabels.empty()) startPass(&r.changedLabels);
    }
    if (r.segmentsChanged || linesAdded != 0) labelsTimer_.start();
    problemsTimer_.start();
}

void ScriptAnalysis::resizeSlots(int first, int oldCount, int newCount) {
    // The slots of segments that were re-split are reused, so an edit that keeps the number of
    // segments (nearly every key) moves none of the later ones in this per-segment list.
    const size_t at = std::min(static_cast<size_t>(std::max(first, 0)), problems_.size());
    const size_t oldN = std::min(static_cast<size_t>(std::max(oldCount, 0)), problems_.size() - at);
    const size_t newN = static_cast<size_t>(std::max(newCount, 0));
    const size_t kept = std::min(oldN, newN);
    for (size_t i = at; i < at + kept; ++i) problems_[i].clear();
    if (oldN > newN)
        problems_.erase(problems_.begin() + static_cast<long>(at + kept),
                        problems_.begin() + static_cast<long>(at + oldN));
    else if (newN > oldN) problems_.insert(problems_.begin() + static_cast<long>(at + kept), newN - oldN, {});
}

void ScriptAnalysis::checkSegments(int first, int count) {
    if (!model_ || count <= 0) return;
    for (int s = first; s < first + count && s < static_cast<int>(problems_.size()); ++s)
        problems_[static_cast<size_t>(s)].clear();
    std::vector<Diagnostic> found =
        list_ ? listProblems(first, count) : diagnoseSegments(*model_, first, count, scope(), catalog_.get());
    if (!list_ && outside_) {
        std::vector<Diagnostic> names = nameProblems(first, count);
        found.insert(found.end(), std::make_move_iterator(names.begin()),
                     std::make_move_iterator(names.end()));
    }
    if (!fileProblems_.empty() && first < model_->segmentCount()) {
        const int end = std::min(first + count, model_->segmentCount());
        const int firstLine = model_->segmentFirstLine(first);
        const int lastLine =
            end < model_->segmentCount() ? model_->segmentFirstLine(end) : model_->lineCount();
        for (const Diagnostic& d : fileProblems_)
            if (d.line >= firstLine && d.line < lastLine) found.push_back(d);
    }
    distribute(*model_, std::move(found), first, problems_, policy_.get());
    emit segmentsChecked(first, count);
}

std::vector<Diagnostic> ScriptAnalysis::listProblems(int first, int count) const {
    // The rule `check` applies to the list as saved, over the text as it stands.
    std::vector<Diagnostic> out;
    if (!tree_ || listIndex_ < 0 || first < 0 || first >= model_->segmentCount()) return out;
    if (first == 0) out = tree_->listFileNotes(listIndex_);
    const int end = std::min(first + count, model_->segmentCount());
    const int lastLine = end < model_->segmentCount() ? model_->segmentFirstLine(end) : model_->lineCount();
    for (int line = model_->segmentFirstLine(first); line < lastLine; ++line)
        tree_->diagnoseListLine(*list_, model_->lineText(line), line, out);
    return out;
}

std::vector<Diagnostic> ScriptAnalysis::nameProblems(int first, int count) const {
    // Segments start at a label, where the name checks start reading commands afresh, so a
    // range of them is checked as `check` checks the whole file.
    if (!outside_ || !outside_->lines || first < 0 || first >= model_->segmentCount()) return {};
    const int end = std::min(first + count, model_->segmentCount());
    const int firstLine = model_->segmentFirstLine(first);
    const int lastLine = end < model_->segmentCount() ? model_->segmentFirstLine(end) : model_->lineCount();
    return outside_->lines(*model_, firstLine, lastLine);
}

void ScriptAnalysis::startPass(const std::vector<GbkText>* keys) {
    // Passes started while one runs are joined: it starts over and checks what either asked for.
    if (!keys) passAll_ = true;
    else
        for (const GbkText& key : *keys)
            if (std::find(passKeys_.begin(), passKeys_.end(), key) == passKeys_.end())
                passKeys_.push_back(key);
    passCursor_ = 0;
    sliceTimer_.start();
}

bool ScriptAnalysis::passWants(const ScriptSegment& segment) const {
    if (passAll_) return true;
    // A few keys, compared directly: most differ in length, so this costs less than hashing every
    // label of every segment skipped.
    auto wanted = [this](const GbkText& key) {
        return std::find(passKeys_.begin(), passKeys_.end(), key) != passKeys_.end();
    };
    if (!segment.key.empty() && wanted(segment.key)) return true;
    // A QUERYMSG naming @x changes the standing of @x1, @x2...
    const bool numbered = std::any_of(passKeys_.begin(), passKeys_.end(),
                                      [](const GbkText& key) { return !key.empty() && key.back() == '\n'; });
    if (numbered && !segment.key.empty() && wanted(numberedFamilyKey(segment.key))) return true;
    for (const LabelRef& ref : segment.refs)
        if (wanted(ref.key)) return true;
    return false;
}

void ScriptAnalysis::runSlice() {
    if (!model_ || passCursor_ < 0) return;
    // A slice is bounded by segments and by time, so a key pressed meanwhile waits little. A pass
    // for some labels only looks at the labels of the segments it skips, which is cheap.
    const int total = model_->segmentCount();
    QElapsedTimer clock;
    clock.start();
    while (passCursor_ < total && clock.elapsed() < kSliceMs) {
        const int end = std::min(total, passCursor_ + (passAll_ ? kSliceSegments : kSliceSegments * 64));
        int run = -1;  // start of the current run of wanted segments
        for (int s = passCursor_; s <= end; ++s) {
            const bool wanted = s < end && passWants(model_->segment(s));
            if (wanted && run < 0) run = s;
            if (!wanted && run >= 0) {
                checkSegments(run, s - run);
                run = -1;
            }
        }
        passCursor_ = end;
    }
    if (passCursor_ >= total) {
        passCursor_ = -1;
        passAll_ = false;
        passKeys_.clear();
        problemsTimer_.start();
    } else {
        sliceTimer_.start();
    }
}

}  // namespace ms
