/*
 * Keeps a variables page in the bottom panel and serves variable navigation in the editor.
 * Mentions of the current document are cached per segment, with lines relative to the segment
 * start, so an edit rescans only the segments it replaced. update() rebases them and stores them
 * in the VariableIndex as script live_, beside the scripts of the server tree. A 300 ms
 * single-shot timer defers refreshes, and the page is filled only while it is showing. F12 jumps
 * to a variable's defining site and Shift+F12 hands its uses to showPlaces_.
 */
#include "script/qt/variables_controller.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/path_resolve.h"
#include "common/text_codec.h"
#include "documents/qt/document_controller.h"
#include "editing/qt/editor_control.h"
#include "script/qt/document_jump.h"
#include "script/qt/script_analysis.h"
#include "script/qt/server_tree.h"
#include "script/tree_index.h"

namespace ms {

namespace {

// These roles are set only on per-use child rows. Top-level variable rows carry no line, so
// activating one does nothing.
constexpr int kScriptRole = Qt::UserRole;
constexpr int kLineRole = Qt::UserRole + 1;
constexpr int kColumnRole = Qt::UserRole + 2;
constexpr int kAccessRole = Qt::UserRole + 3;

QString utf8(std::string_view gbk) { return QString::fromStdString(toUtf8(gbk)); }

// Values outside the listed kinds show as empty text.
QString kindShown(VariableKind kind) {
    switch (kind) {
    case VariableKind::Slot:
        return QStringLiteral("编号变量");
    case VariableKind::Human:
        return QStringLiteral("人物变量");
    case VariableKind::Guild:
        return QStringLiteral("行会变量");
    case VariableKind::Global:
        return QStringLiteral("全局变量");
    case VariableKind::Local:
        return QStringLiteral("自定义变量");
    case VariableKind::Flag:
        return QStringLiteral("任务标志");
    }
    return {};
}

QString accessShown(VariableAccess access) {
    switch (access) {
    case VariableAccess::Declare:
        return QStringLiteral("声明");
    case VariableAccess::Load:
        return QStringLiteral("载入");
    case VariableAccess::Write:
        return QStringLiteral("写入");
    case VariableAccess::Read:
        return QStringLiteral("读取");
    case VariableAccess::Save:
        return QStringLiteral("保存");
    }
    return {};
}

// Declare, Load and Write count as writers for the "写入" column. Every other access counts as a
// reader.
bool writes(VariableAccess a) {
    return a == VariableAccess::Declare || a == VariableAccess::Load || a == VariableAccess::Write;
}

}  // namespace

VariablesController::VariablesController(ScriptAnalysis& analysis, EditorControl* editor,
                                         DocumentController* documents, ServerTree& tree,
                                         QTabWidget* bottomPanel, QObject* parent)
    : QObject(parent),
      analysis_(analysis),
      editor_(editor),
      documents_(documents),
      tree_(tree),
      panel_(bottomPanel) {
    setObjectName(QStringLiteral("variables"));
    // Every edit restarts the single-shot timer, so refresh runs 300 ms after the last change.
    timer_.setSingleShot(true);
    timer_.setInterval(300);
    connect(&timer_, &QTimer::timeout, this, &VariablesController::refresh);
    if (panel_) {
        page_ = new QWidget(panel_);
        panel_->addTab(page_, QStringLiteral("变量"));
        auto* column = new QVBoxLayout(page_);
        column->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout;
        filter_ = new QLineEdit(page_);
        filter_->setObjectName(QStringLiteral("变量筛选"));
        filter_->setPlaceholderText(QStringLiteral("按名称筛选"));
        kind_ = new QComboBox(page_);
        kind_->setObjectName(QStringLiteral("变量类型"));
        // The data -1 means all kinds. Each other entry stores the kind's integer value, which
        // fill compares.
        kind_->addItem(QStringLiteral("全部类型"), -1);
        for (VariableKind k : {VariableKind::Slot, VariableKind::Human, VariableKind::Guild,
                               VariableKind::Global, VariableKind::Local, VariableKind::Flag})
            kind_->addItem(kindShown(k), static_cast<int>(k));
        row->addWidget(filter_, 1);
        row->addWidget(kind_);
        column->addLayout(row);
        list_ = new QTreeWidget(page_);
        list_->setObjectName(QStringLiteral("变量列表"));
        list_->setColumnCount(4);
        list_->setHeaderLabels(
            {QStringLiteral("变量"), QStringLiteral("类型"), QStringLiteral("写入"), QStringLiteral("读取")});
        list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        column->addWidget(list_, 1);
        free_ = new QLabel(page_);
        free_->setObjectName(QStringLiteral("空闲编号"));
        free_->setWordWrap(true);
        free_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(free_);
        connect(filter_, &QLineEdit::textChanged, this, &VariablesController::fill);
        // Filter and kind changes refill the list at once instead of waiting for the timer.
        connect(kind_, &QComboBox::currentIndexChanged, this, &VariablesController::fill);
        connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
            if (!item->data(0, kLineRole).isValid()) return;
            VariableSite site;
            site.script = item->data(0, kScriptRole).toInt();
            site.line = item->data(0, kLineRole).toInt();
            site.column = item->data(0, kColumnRole).toInt();
            jump(site);
        });
        // A single click is forwarded as activation, so it jumps too.
        connect(list_, &QTreeWidget::itemClicked, list_, &QTreeWidget::itemActivated);
        // refresh skips a hidden page, so the page is filled when it becomes current.
        connect(panel_, &QTabWidget::currentChanged, this, [this] {
            if (panel_->currentWidget() == page_) refresh();
        });
    }
    connect(&analysis_, &ScriptAnalysis::modelReset, this, [this] {
        rescanAll();
        askTree();
    });
    connect(&analysis_, &ScriptAnalysis::segmentsEdited, this, &VariablesController::edited);
    if (documents_)
        connect(documents_, &DocumentController::documentStateChanged, this, &VariablesController::askTree,
                Qt::QueuedConnection);
    if (editor_)
        editor_->addKeyHandler([this](QKeyEvent* e) {
            // Returning true consumes the key; other keys and modifier combinations pass on.
            if (e->key() != Qt::Key_F12) return false;
            const auto mods = e->modifiers() & ~Qt::KeypadModifier;
            if (mods == Qt::NoModifier) return goToVariable(editor_->currentPos());
            if (mods == Qt::ShiftModifier) return showUses(editor_->currentPos());
            return false;
        });
}

void VariablesController::edited(int first, int count) {
    const ScriptModel* model = analysis_.model();
    if (!model) return;
    // The edit replaced some segments from first with count new ones: how many it replaced
    // follows from the change in the number of segments.
    const int before = static_cast<int>(segments_.size());
    // For example, with 10 cached segments, first = 3, count = 2 and 11 segments now, removed = 2
    // - (11 - 10) = 1. One old segment gives way to two new ones.
    const int removed = count - (model->segmentCount() - before);
    // Figures that cannot describe a splice of the cached list fall back to rescanning every
    // segment.
    if (first < 0 || removed < 0 || first + removed > before) {
        rescanAll();
        return;
    }
    segments_.erase(segments_.begin() + first, segments_.begin() + first + removed);
    segments_.insert(segments_.begin() + first, static_cast<size_t>(count), {});
    for (int i = first; i < first + count; ++i) {
        std::vector<VariableMention>& out = segments_[static_cast<size_t>(i)];
        scanVariables(*model, i, 1, index_.rules(), out);
        const int base = model->segmentFirstLine(i);
        // Relative lines stay valid for untouched segments even when the edit shifts their
        // absolute lines.
        for (VariableMention& m : out) m.line -= base;
    }
    dirty_ = true;
    timer_.start();
}

void VariablesController::rescanAll() {
    segments_.clear();
    const ScriptModel* model = analysis_.model();
    if (model) {
        segments_.resize(static_cast<size_t>(model->segmentCount()));
        for (int i = 0; i < model->segmentCount(); ++i) {
            std::vector<VariableMention>& out = segments_[static_cast<size_t>(i)];
            scanVariables(*model, i, 1, index_.rules(), out);
            const int base = model->segmentFirstLine(i);
            for (VariableMention& m : out) m.line -= base;
        }
    }
    dirty_ = true;
    timer_.start();
}

void VariablesController::askTree() {
    // Each request takes a new number, and an answer is applied only if no later request was made.
    const unsigned request = ++request_;
    tree_.withTree([this, request](std::shared_ptr<const TreeIndex> tree) {
        if (request == request_) treeReady(std::move(tree));
    });
}

void VariablesController::treeReady(std::shared_ptr<const TreeIndex> tree) {
    // The index is rebuilt only when the tree object differs. A cache hit in ServerTree returns
    // the same shared pointer.
    if (tree != treeIndex_) {
        treeIndex_ = std::move(tree);
        index_.build(*treeIndex_);
    }
    const std::string path = documentPath();
    const int script = path.empty() ? -1 : treeIndex_->findScript(canonicalFilePath(path));
    // A document outside the tree counts as one more script.
    live_ = script >= 0 ? script : static_cast<int>(treeIndex_->scripts().size());
    // The extra script starts empty, and update fills it once dirty_ is handled.
    if (script < 0) index_.setScript(live_, {});
    dirty_ = true;
    timer_.start();
}

std::string VariablesController::documentPath() const {
    if (!documents_ || !documents_->documents().valid(documents_->current())) return {};
    return documents_->path(documents_->current());
}

void VariablesController::update() {
    // dirty_ makes repeated calls between changes cost nothing.
    if (!dirty_) return;
    dirty_ = false;
    const ScriptModel* model = analysis_.model();
    std::vector<VariableMention> live;
    // If the cache and the model disagree on the segment count, the live script gets no mentions.
    if (model && static_cast<int>(segments_.size()) == model->segmentCount()) {
        for (int i = 0; i < model->segmentCount(); ++i) {
            const int base = model->segmentFirstLine(i);
            for (VariableMention m : segments_[static_cast<size_t>(i)]) {
                m.line += base;
                live.push_back(std::move(m));
            }
        }
    }
    index_.setScript(live_, std::move(live));
}

const VariableIndex& VariablesController::index() {
    update();
    return index_;
}

void VariablesController::refresh() {
    timer_.stop();
    update();
    // Stopping the timer keeps a direct call from being followed by a redundant timed one.
    if (page_ && panel_ && panel_->currentWidget() == page_) fill();
}

void VariablesController::fill() {
    if (!list_) return;
    update();
    const QString wanted = filter_->text().trimmed();
    const int kind = kind_->currentData().toInt();
    const int scripts = treeIndex_ ? static_cast<int>(treeIndex_->scripts().size()) : 0;
    // The live script shows as "本文件", tree scripts by their relative path, and anything else as
    // empty.
    auto fileOf = [&](int script) {
        if (script == live_) return QStringLiteral("本文件");
        return script < scripts
                   ? QString::fromStdString(treeIndex_->scripts()[static_cast<size_t>(script)].relative)
                   : QString();
    };
    // Counts the sites on one side and lists distinct files, at most three. For example, 5 writes
    // in files a, b, a, c, d give "5 处: a, b, c 等".
    auto placesOf = [&](const VariableEntry& e, bool writers) {
        QStringList files;
        int count = 0;
        for (const VariableSite& s : e.sites) {
            if (writes(s.access) != writers) continue;
            ++count;
            const QString f = fileOf(s.script);
            if (!files.contains(f)) files << f;
        }
        if (count == 0) return QStringLiteral("-");
        const QString shown = files.size() > 3
                                  ? files.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" 等")
                                  : files.join(QStringLiteral(", "));
        return QStringLiteral("%1 处: %2").arg(count).arg(shown);
    };
    // Updates are off during the rebuild, and all rows are added in one call.
    list_->setUpdatesEnabled(false);
    list_->clear();
    QList<QTreeWidgetItem*> rows;
    for (const VariableEntry& e : index_.entries()) {
        if (kind >= 0 && static_cast<int>(e.kind) != kind) continue;
        const QString name = utf8(e.name);
        if (!wanted.isEmpty() && !name.contains(wanted, Qt::CaseInsensitive)) continue;
        auto* item = new QTreeWidgetItem({name, kindShown(e.kind), placesOf(e, true), placesOf(e, false)});
        for (const VariableSite& s : e.sites) {
            auto* use =
                new QTreeWidgetItem(item, {QStringLiteral("%1 %2 行").arg(fileOf(s.script)).arg(s.line + 1),
                                           accessShown(s.access)});
            use->setData(0, kScriptRole, s.script);
            use->setData(0, kLineRole, s.line);
            use->setData(0, kColumnRole, s.column);
            use->setData(0, kAccessRole, static_cast<int>(s.access));
        }
        rows << item;
    }
    list_->addTopLevelItems(rows);
    list_->setUpdatesEnabled(true);
    QStringList free;
    // Only letters for which the rules give a last number (lastOf >= 0) are listed, with their
    // free numbers as ranges.
    for (char c = 'A'; c <= 'Z'; ++c)
        if (index_.rules().lastOf(c) >= 0)
            free << QStringLiteral("%1: %2").arg(QChar(c)).arg(
                QString::fromStdString(numberRanges(index_.freeNumbers(c))));
    free_->setText(QStringLiteral("空闲编号  ") + free.join(QStringLiteral("   ")));
}

const VariableMention* VariablesController::mentionAt(long position) {
    if (!editor_ || position < 0) return nullptr;
    update();
    const int line = editor_->lineFromPosition(position);
    // The line's text up to the position is converted to GBK and measured with characterColumn, so
    // it is compared in the same terms as the mention columns.
    const std::string prefix = toGbk(editor_->textRange(editor_->positionFromLine(line), position));
    const int column = characterColumn(prefix, static_cast<int>(prefix.size()));
    for (const VariableMention& m : index_.mentions(live_))
        if (m.line == line && column >= m.column && column <= m.column + m.length) return &m;
    return nullptr;
}

bool VariablesController::jump(const VariableSite& site) {
    if (!editor_) return false;
    // A site in another tree script first opens that file's document. A script number outside the
    // tree fails.
    if (site.script != live_) {
        if (!treeIndex_ || site.script >= static_cast<int>(treeIndex_->scripts().size())) return false;
        if (!documents_ ||
            !showFileDocument(*documents_, treeIndex_->scripts()[static_cast<size_t>(site.script)].path))
            return false;
    }
    moveCaretTo(*editor_, site.line, site.column);
    editor_->setFocus(Qt::OtherFocusReason);
    return true;
}

bool VariablesController::goToVariable(long position) {
    const VariableMention* m = mentionAt(position);
    if (!m) return false;
    const VariableEntry* e = index_.find(m->key);
    if (!e) return false;
    const VariableSite* target = definingSite(*e);
    // A variable nobody writes: F12 stays, the page lists where it is read.
    if (!target) return true;
    const VariableSite copy = *target;
    jump(copy);
    return true;
}

bool VariablesController::showUses(long position) {
    const VariableMention* m = mentionAt(position);
    // Without a place viewer or a mention, Shift+F12 is not consumed.
    if (!m || !showPlaces_) return false;
    const VariableEntry* e = index_.find(m->key);
    if (!e) return false;
    std::vector<Place> places;
    const ScriptModel* model = analysis_.model();
    const std::string path = documentPath();
    for (const VariableSite& s : e->sites) {
        Place p;
        p.line = s.line;
        p.column = s.column;
        // Sites in the current document take its path, and their line text comes from the live
        // model.
        if (s.script == live_) {
            p.file = QStringLiteral("本文件");
            p.path = QString::fromStdString(path);
            if (model) p.text = utf8(model->lineText(s.line)).trimmed();
        } else if (treeIndex_ && s.script < static_cast<int>(treeIndex_->scripts().size())) {
            const TreeScript& t = treeIndex_->scripts()[static_cast<size_t>(s.script)];
            p.file = QString::fromStdString(t.relative);
            p.path = QString::fromStdString(t.path);
            if (t.model) p.text = utf8(t.model->lineText(s.line)).trimmed();
        }
        places.push_back(std::move(p));
    }
    // The document's own uses first, as the label references list them.
    std::stable_partition(places.begin(), places.end(),
                          [](const Place& p) { return p.file == QStringLiteral("本文件"); });
    showPlaces_(places);
    return true;
}

}  // namespace ms
