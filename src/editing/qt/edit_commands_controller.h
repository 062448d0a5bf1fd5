#pragma once
// EditCommandsController: the code editor's context menu "tg" (clipboard and line commands, tag
// insertion, the line lock) and the function keys F1..F6 and F9, which run the same items while
// the command popup is hidden. Parented to the main window; it delegates every command to the
// editing core through the editor's TextBuffer.
#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

#include "editing/context_menu_model.h"

class QMenu;
class QKeyEvent;

namespace ms {

class MainWindow;
class EditorControl;
class EditorTextBuffer;

class EditCommandsController : public QObject {
    Q_OBJECT
public:
    explicit EditCommandsController(MainWindow& window);
    ~EditCommandsController() override;

    QMenu* menu() const { return menu_; }

    // Enables the items for the current selection and shows the menu at pos (editor viewport
    // coordinates).
    void openContextMenu(const QPoint& pos);
    void run(const ContextMenuItem& item);
    void insertTag(const std::string& tag, int offset);
    // Makes the caret's line the locked line (marker 1) and refreshes a shown preview.
    void lockCaretLine();

signals:
    void lineLocked(int line);

private:
    bool onKey(QKeyEvent* event);
    bool popupShown() const;
    void markModified();

    MainWindow& window_;
    EditorControl& editor_;
    std::unique_ptr<EditorTextBuffer> buffer_;
    QMenu* menu_ = nullptr;
};

}  // namespace ms
