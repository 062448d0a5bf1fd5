#pragma once
// The command popup (列表框) at the caret: refreshed as the first word of a line is typed,
// section headers after "#", keys handled while it shows (its key handler must be the first of
// the editor's chain), placed below the caret on every UI update. PopupState lives in
// AppContext; this object only mirrors it into the list box. Parented to the window.
#include <QObject>

#include <functional>

#include "editing/popup_state.h"

class QKeyEvent;
class QListWidget;

namespace ms {

class EditorControl;
class MainWindow;

class PopupController : public QObject {
    Q_OBJECT
public:
    explicit PopupController(MainWindow& window);

    void refresh();
    void showSections();
    void choose();
    // True when the key is kept from the editor.
    bool handleKey(QKeyEvent* event);
    void place();
    // Where a caret position stands in the script, for the order of the matches (Any when unset).
    void setSectionSource(std::function<PopupSection(long caret)> source) { sectionAt_ = std::move(source); }

    // Windows virtual-key code of a Qt key event (the popup's keys only; 0 for the rest).
    static int virtualKey(const QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setItems(const std::vector<PopupItem>& items);
    void setCurrentRow(int row);
    void showHelpForCurrent();

    MainWindow& window_;
    EditorControl& editor_;
    QListWidget* list_ = nullptr;
    bool settingItems_ = false;
    std::function<PopupSection(long caret)>
        sectionAt_;  // the program, not the mouse, changes the current item
};

}  // namespace ms
