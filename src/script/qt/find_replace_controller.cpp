/*
 * Connects the find and replace buttons and boxes to the text-search routines, which work on an
 * EditorTextBuffer wrapping the editor, and reports their outcomes in message boxes. The
 * controller is parented to the editor, so it is deleted with it. It also filters left-button
 * releases on the three line edits to apply the whole-or-nothing selection rule.
 */
#include "script/qt/find_replace_controller.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <Qsci/qsciscintillabase.h>

#include "common/qt/message_box.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/editor_text_buffer.h"
#include "script/find_replace.h"

namespace ms {

FindReplaceController::FindReplaceController(EditorControl& editor, QLineEdit& findBox,
                                             QPushButton& findButton, QCheckBox& ignoreCase,
                                             QLineEdit& replaceWhat, QLineEdit& replaceWith,
                                             QPushButton& replaceButton)
    : QObject(&editor),
      editor_(editor),
      findBox_(findBox),
      ignoreCase_(ignoreCase),
      replaceWhat_(replaceWhat),
      replaceWith_(replaceWith),
      buffer_(std::make_unique<EditorTextBuffer>(editor)) {
    // Pressing Enter in the find box and clicking the find button both run find.
    connect(&findButton, &QPushButton::clicked, this, &FindReplaceController::find);
    connect(&findBox, &QLineEdit::returnPressed, this, &FindReplaceController::find);
    connect(&replaceButton, &QPushButton::clicked, this, &FindReplaceController::replace);
    // The segment search box (编辑框3) follows the same rule through the script view.
    for (QLineEdit* box : {&findBox, &replaceWhat, &replaceWith}) box->installEventFilter(this);
}

FindReplaceController::~FindReplaceController() = default;

void FindReplaceController::find() {
    if (findOrGoToLine(*buffer_, findBox_.text().toStdString(), !ignoreCase_.isChecked()) ==
        FindOutcome::NotFound) {
        // Only NotFound is reported, and focus then returns to the editor.
        info(QString::fromUtf8(kNotFoundMessage));
        editor_.setFocus();
    }
}

void FindReplaceController::replace() {
    std::string what = replaceWhat_.text().toStdString();
    std::string with = replaceWith_.text().toStdString();
    // An empty search string is refused before the question is asked, so no replace loop runs on
    // it.
    if (what.empty()) {
        info(QString::fromUtf8(kEmptyReplaceMessage));
        return;
    }
    // Yes replaces every match from the caret on, No replaces only the next one, and Cancel or
    // closing the box does nothing.
    switch (askYesNoCancel(QString::fromUtf8(kReplaceQuestion))) {
    case QMessageBox::Yes: {
        // One undo step takes the whole run back.
        editor_.send(QsciScintillaBase::SCI_BEGINUNDOACTION);
        int count = replaceAllFromCaret(*buffer_, what, with);
        editor_.send(QsciScintillaBase::SCI_ENDUNDOACTION);
        info(QString::fromStdString(replaceAllReport(count)));
        break;
    }
    case QMessageBox::No:
        if (!replaceOnceFromCaret(*buffer_, what, with)) info(QString::fromUtf8(kNotFoundMessage));
        break;
    default:
        break;
    }
}

bool FindReplaceController::eventFilter(QObject* watched, QEvent* event) {
    // Only left-button releases on the boxes are handled; forwarding_ lets the re-sent release
    // pass through this filter untouched instead of recursing.
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box || forwarding_ || event->type() != QEvent::MouseButtonRelease ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QObject::eventFilter(watched, event);
    // The box handles the release first (a click inside a selection clears it there); the rule
    // then applies to what is selected afterwards.
    forwarding_ = true;
    QCoreApplication::sendEvent(box, event);
    forwarding_ = false;
    // Any selection left after the click grows to the whole text; with none, any selection is
    // removed.
    if (box->hasSelectedText()) box->selectAll();
    else box->deselect();
    // Returning true stops the original release from being delivered a second time.
    return true;
}

}  // namespace ms
