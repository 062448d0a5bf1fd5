/*
 * Implements the program's shared file dialog. configure stores a "label|pattern" filter, a start
 * folder and a default suffix; showDialog turns that filter into Qt name filters and runs a
 * QFileDialog in open or save mode, writing the chosen path back only when the user accepts. When
 * FileDialogScript is enabled, showDialog records the title, initial name and folder, and takes
 * the next queued answer instead of showing anything. pickOpenPath and pickSavePath configure the
 * singleton with a fixed filter and the folder given to setDialogStartFolder, then show it.
 */
#include "documents/qt/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include <deque>

#include "common/path_resolve.h"

namespace ms {

namespace {
// Script state: answers are consumed from the front, and title, initialName and folder describe
// only the latest request.
struct ScriptState {
    bool enabled = false;
    std::deque<std::optional<std::string>> answers;
    QString title;
    std::string initialName;
    std::string folder;
};
ScriptState& script() {
    static ScriptState s;
    return s;
}

// The one filter both picks configure; configure strips its spaces and nameFilters splits it on
// '|'.
const QString kScriptFilter = QStringLiteral("文本文件(*.txt|*.txt|所有文件(*.*)|*.*");
}  // namespace

FileDialog& fileDialog() {
    static FileDialog dialog;
    return dialog;
}

void FileDialog::configure(const QString& filter, int filterIndex, const std::string& initialFolder,
                           const QString& defaultExtension) {
    filter_ = filter;
    // Spaces go from the labels too: "Text files|*.txt" becomes "Textfiles|*.txt" before
    // splitting.
    filter_.remove(QLatin1Char(' '));
    // Negative indexes clamp to 0, the first pair.
    filterIndex_ = filterIndex <= 0 ? 0 : filterIndex;
    initialFolder_ = initialFolder;
    defaultExtension_ = defaultExtension;
}

QString FileDialog::nameFilters() const {
    const QStringList parts = filter_.split(QLatin1Char('|'));
    QStringList filters;
    // Walks label/pattern pairs; an unpaired trailing label is dropped, so "A|*.a|B" yields only
    // "A (*.a)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // Qt separates several patterns with spaces, so "*.txt;*.log" becomes "*.txt *.log".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // The label is shown as written; the pattern goes in the trailing parentheses Qt reads.
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

QString FileDialog::selectedFilter() const {
    const QStringList filters = nameFilters().split(QStringLiteral(";;"));
    if (filters.isEmpty()) return {};
    // An index past the last filter falls back to the first: index 5 with two filters selects
    // filter 0.
    return filters.value(filterIndex_, filters.front());
}

bool FileDialog::showDialog(QWidget* owner, Mode mode, std::string& path, const QString& title) {
    // Several names in one text are separated by ";"; the box starts with the first of them.
    std::string initialName = path.substr(0, path.find(';'));
    const std::string folder = resolvePath(initialFolder_);
    // Scripted mode records the unresolved initialFolder_. It returns false, leaving path
    // untouched, on an empty queue, a nullopt or an empty answer.
    if (FileDialogScript::enabled()) {
        FileDialogScript::record(title, initialName, initialFolder_);
        std::optional<std::string> answer;
        if (!FileDialogScript::takeAnswer(answer) || !answer || answer->empty()) return false;
        path = *answer;
        return true;
    }
    QFileDialog dialog(owner, title, QString::fromStdString(folder));
    // Hides the patterns from the filter labels shown in the dialog.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(nameFilters().split(QStringLiteral(";;")));
    dialog.selectNameFilter(selectedFilter());
    dialog.setDefaultSuffix(defaultExtension_);
    if (mode == Mode::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    // The initial name is resolved the same way as the folder before it is preselected.
    if (!initialName.empty()) dialog.selectFile(QString::fromStdString(resolvePath(initialName)));
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    // A cancel or an empty selection returns false and leaves path as it was.
    if (files.isEmpty() || files.front().isEmpty()) return false;
    path = files.front().toStdString();
    return true;
}

namespace {
// The start folder shared by both picks; it stays empty until setDialogStartFolder is called.
std::string& dialogStartFolder() {
    static std::string folder;
    return folder;
}
}  // namespace

void setDialogStartFolder(const std::string& folder) { dialogStartFolder() = folder; }

// The result is whether path is non-empty afterwards, so a cancelled open over an existing path
// still returns true; only *confirmed tells whether a file was chosen.
bool pickOpenPath(std::string& path, bool* confirmed) {
    fileDialog().configure(kScriptFilter, 0, dialogStartFolder(), QStringLiteral("txt"));
    const bool chosen = fileDialog().showDialog(QApplication::activeWindow(), FileDialog::Mode::Open, path,
                                                QStringLiteral("选择要打开的文件!"));
    if (confirmed) *confirmed = chosen;
    return !path.empty();
}

bool pickSavePath(std::string& path) {
    fileDialog().configure(kScriptFilter, 0, dialogStartFolder(), QStringLiteral("txt"));
    // showDialog's result is ignored here; only the resulting path decides the return value.
    fileDialog().showDialog(QApplication::activeWindow(), FileDialog::Mode::Save, path,
                            QStringLiteral("输入或选择保存的路径!"));
    return !path.empty();
}

void FileDialogScript::enable() { script().enabled = true; }
void FileDialogScript::disable() { script().enabled = false; }
bool FileDialogScript::enabled() { return script().enabled; }
void FileDialogScript::push(std::optional<std::string> answer) {
    script().answers.push_back(std::move(answer));
}
QString FileDialogScript::lastTitle() { return script().title; }
std::string FileDialogScript::lastInitialName() { return script().initialName; }
std::string FileDialogScript::lastFolder() { return script().folder; }
// Returns false on an empty queue and leaves answer untouched; otherwise it moves out the front
// entry and drops it.
bool FileDialogScript::takeAnswer(std::optional<std::string>& answer) {
    if (script().answers.empty()) return false;
    answer = std::move(script().answers.front());
    script().answers.pop_front();
    return true;
}
void FileDialogScript::record(const QString& title, const std::string& initialName,
                              const std::string& folder) {
    script().title = title;
    script().initialName = initialName;
    script().folder = folder;
}

}  // namespace ms
