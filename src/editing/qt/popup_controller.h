#pragma once
// The command popup (列表框) at the caret: refreshed as the first word of a line is typed,
// section headers after "#", keys handled while it shows (its key handler must be the first of
// the editor's chain), placed under the start of the caret line's first word, just below the
// line, on every UI update. It owns the PopupState (matches, page, section mode) and mirrors it into
// the list box. Parented to the list.
//
// A choice replaces the caret's line up to the caret, so the popup acts only on the word it was
// opened for: it remembers the document load, the caret and the line's text before the caret
// when it lists, and hides (choosing nothing) as soon as any of them is not as it left them —
// a click, a caret move, undo or redo, another document, Escape.
#include <QObject>

#include <functional>
#include <string>

#include "editing/popup_state.h"

class QKeyEvent;
class QListWidget;
class QPlainTextEdit;

namespace ms {

class CommandSet;
class EditorControl;
class RunState;

class PopupController : public QObject {
    Q_OBJECT
public:
    // list floats over its parent widget, which it is placed in; helpBox shows the chosen
    // command's help. commands: the table listed (a choice counts a use in it); run: nothing is
    // listed or chosen while a whole-script run holds the editor.
    PopupController(EditorControl& editor, QListWidget& list, QPlainTextEdit& helpBox, CommandSet& commands,
                    const RunState& run);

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
    // Forgets the matches and the page (the next key lists afresh).
    void resetState() { state_.reset(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Anchor {
        quint64 load = 0;
        long caret = -1;
        std::string prefix;  // UTF-8, the line start to the caret
        bool operator==(const Anchor&) const = default;
    };
    Anchor anchorHere() const;
    // The list still belongs to the word being typed where the caret stands.
    bool belongsHere() const;
    void close();
    void setItems(const std::vector<PopupItem>& items);
    void setCurrentRow(int row);
    void showHelpForCurrent();

    EditorControl& editor_;
    QListWidget* list_ = nullptr;
    QPlainTextEdit& helpBox_;
    CommandSet& commands_;
    const RunState& run_;
    PopupState state_;
    bool settingItems_ = false;  // the program, not the mouse, changes the current item
    bool refreshAfterBackspace_ = false;
    Anchor anchor_;
    std::function<PopupSection(long caret)> sectionAt_;
};

}  // namespace ms
