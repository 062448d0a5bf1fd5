#pragma once
// FileDialog: the program's one open/save file dialog, on Qt's file dialogs. A cancelled dialog
// leaves the path variable as it was. Open dialogs accept only existing files; save dialogs ask
// before overwriting; a name typed without extension gets the default extension.
// Tests script the answers with FileDialogScript (the dialog is then never shown).
#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace ms {

class FileDialog {
public:
    enum class Mode { Open, Save };

    // filter: "label|pattern|label|pattern..." (spaces removed); filterIndex <= 0 selects the
    // first pair, n selects pair n + 1.
    void configure(const QString& filter, int filterIndex, const std::string& initialFolder,
                   const QString& defaultExtension);
    // True when the user confirmed; the chosen path (UTF-8) is then written into path.
    bool showDialog(QWidget* owner, Mode mode, std::string& path, const QString& title);

    QString nameFilters() const;  // the Qt form of the configured filter, ";;"-separated
    QString selectedFilter() const;

private:
    QString filter_;
    int filterIndex_ = 0;
    std::string initialFolder_;
    QString defaultExtension_;
};

FileDialog& fileDialog();

// The folder the two choices below start in: "csml" as start-up read it, again before each
// "save as" (the file dialog keeps it, so the preview's picture choice starts there too).
void setDialogStartFolder(const std::string& folder);

// The editor's two choices, starting in the folder above. Both report whether the path
// variable is non-empty afterwards (so a cancelled open keeps an existing path and says true);
// *confirmed says whether the user chose a file.
bool pickOpenPath(std::string& path, bool* confirmed = nullptr);
bool pickSavePath(std::string& path);  // starts with an empty name box

class FileDialogScript {
public:
    static void enable();
    static void disable();
    static bool enabled();
    // Next answer: a path (confirmed) or std::nullopt (cancelled). An empty queue cancels.
    static void push(std::optional<std::string> answer);
    static QString lastTitle();
    static std::string lastInitialName();
    static std::string lastFolder();
    static bool takeAnswer(std::optional<std::string>& answer);
    static void record(const QString& title, const std::string& initialName, const std::string& folder);
};

}  // namespace ms
