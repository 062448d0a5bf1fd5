#pragma once
// EditCommandsController: the code editor's context menu "tg" (clipboard and line commands, tag
// insertion, the line lock) and the function keys F1..F6 and F9, which run the same items while
// the command popup is hidden. Parented to the editor; it delegates every command to the
// editing core through the editor's TextBuffer. A paste takes the document's own line end.
#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

#include "editing/context_menu_model.h"

class QMenu;
class QKeyEvent;
class QListWidget;

namespace ms {

class DocumentController;
class EditorControl;
class EditorTextBuffer;
class LineLock;
class ServerRootFolder;

class EditCommandsController : public QObject {
    Q_OBJECT
public:
    // popup: the command popup, whose keys come first while it shows.
    // root: the server tree the "open file" command looks in.
    EditCommandsController(EditorControl& editor, DocumentController& documents, QListWidget& popup,
                           LineLock& lineLock, const ServerRootFolder& root);
    ~EditCommandsController() override;

    QMenu* menu() const { return menu_; }

    // Enables the items for the current selection and shows the menu at pos (editor viewport
    // coordinates).
    void openContextMenu(const QPoint& pos);
    void run(const ContextMenuItem& item);
    void insertTag(const std::string& tag, int offset);
    // Makes the caret's line the locked line.
    void lockCaretLine();

private:
    bool onKey(QKeyEvent* event);
    bool popupShown() const;
    void markModified();

    EditorControl& editor_;
    DocumentController& documents_;
    QListWidget& popup_;
    LineLock& lineLock_;
    const ServerRootFolder& root_;
    std::unique_ptr<EditorTextBuffer> buffer_;
    QMenu* menu_ = nullptr;
};

}  // namespace ms
