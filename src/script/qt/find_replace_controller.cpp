#include "script/qt/find_replace_controller.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <Qsci/qsciscintillabase.h>

#include "app/qt/main_window.h"
#include "app/qt/message_box.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/editor_text_buffer.h"
#include "script/find_replace.h"

namespace ms {

namespace {
std::string boxText(const MainWindow& window, const char* name) {
    auto* box = window.control<QLineEdit>(name);
    return box ? box->text().toStdString() : std::string();
}
}  // namespace

FindReplaceController::FindReplaceController(MainWindow& window)
    : QObject(&window),
      window_(window),
      editor_(*window.editor()),
      buffer_(std::make_unique<EditorTextBuffer>(*window.editor())) {
    if (auto* button = window.control<QPushButton>("按钮2"))
        connect(button, &QPushButton::clicked, this, &FindReplaceController::find);
    if (auto* box = window.control<QLineEdit>("编辑框2"))
        connect(box, &QLineEdit::returnPressed, this, &FindReplaceController::find);
    if (auto* button = window.control<QPushButton>("按钮1"))
        connect(button, &QPushButton::clicked, this, &FindReplaceController::replace);
    // The segment search box (编辑框3) follows the same rule through the script view.
    for (const char* name : {"编辑框2", "编辑框4", "编辑框5"})
        if (auto* box = window.control<QLineEdit>(name)) box->installEventFilter(this);
}

FindReplaceController::~FindReplaceController() = default;

void FindReplaceController::find() {
    if (findOrGoToLine(*buffer_, boxText(window_, "编辑框2")) == FindOutcome::NotFound) {
        info(QString::fromUtf8(kNotFoundMessage));
        editor_.setFocus();
    }
}

void FindReplaceController::replace() {
    std::string what = boxText(window_, "编辑框4");
    std::string with = boxText(window_, "编辑框5");
    if (what.empty()) {
        info(QString::fromUtf8(kEmptyReplaceMessage));
        return;
    }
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
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box || forwarding_ || event->type() != QEvent::MouseButtonRelease ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QObject::eventFilter(watched, event);
    // The box handles the release first (a click inside a selection clears it there); the rule
    // then applies to what is selected afterwards.
    forwarding_ = true;
    QCoreApplication::sendEvent(box, event);
    forwarding_ = false;
    if (box->hasSelectedText()) box->selectAll();
    else box->deselect();
    return true;
}

}  // namespace ms
