#include "preview/qt/preview_controller.h"

#include <QCheckBox>
#include <QEvent>
#include <QListWidget>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>
#include <optional>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "app/qt/message_box.h"
#include "common/text_codec.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/preview_refresh_hook.h"
#include "preview/qt/dialog_reader.h"
#include "preview/qt/preview_refresh.h"
#include "preview/qt/preview_window.h"
#include "script/qt/script_view_controller.h"

namespace ms {

namespace {
PreviewController* installed = nullptr;
}  // namespace

PreviewController* PreviewController::instance() { return installed; }

void refreshPreview() {
    if (installed) installed->refreshPreview();
}

void refreshPreviewIfTicked() {
    if (installed && installed->ticked()) installed->refreshPreview();
}

PreviewController::PreviewController(MainWindow& window)
    : QObject(&window),
      window_(window),
      editor_(window.editor()),
      box_(window.control<QCheckBox>("选择框1")) {
    setObjectName(QStringLiteral("preview"));
    installed = this;
    // The line lock of the editor's menu and F9 reach the preview through this hook.
    setPreviewRefresher([this] { refreshPreview(); });
    window_.installEventFilter(this);
    if (editor_)
        connect(editor_, &EditorControl::uiUpdated, this, &PreviewController::refreshPreviewIfTickedSlot);
    if (box_) {
        // A click shows the window exactly when the box is ticked; ticking does not lay out.
        connect(box_, &QCheckBox::clicked, this,
                [this](bool checked) { ensureWindow()->setVisible(checked); });
    }
    if (auto* scriptView = window.findChild<ScriptViewController*>(QStringLiteral("scriptView")))
        connect(scriptView, &ScriptViewController::previewRefreshRequested, this,
                &PreviewController::refreshPreview);
    if (window_.isActiveWindow()) ensureWindow();
}

PreviewController::~PreviewController() {
    if (installed == this) {
        installed = nullptr;
        setPreviewRefresher({});
    }
}

void PreviewController::refreshPreviewIfTickedSlot() {
    if (ticked()) refreshPreview();
}

bool PreviewController::ticked() const { return box_ && box_->isChecked(); }

bool PreviewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::WindowActivate && !preview_) ensureWindow();
    return QObject::eventFilter(watched, event);
}

namespace {
// The preview opens beside the main window, where it covers none of the editor; where the screen
// has no room there, it goes to the right edge of the screen.
void placeBesideMainWindow(QWidget& preview, const QWidget& main) {
    const QRect frame = main.frameGeometry();
    QPoint at(frame.right() + 8, frame.top());
    if (const QScreen* screen = main.screen()) {
        const QRect room = screen->availableGeometry();
        const int width = preview.frameGeometry().width();
        if (at.x() + width > room.right()) at.setX(std::max(room.left(), room.right() - width));
        at.setY(std::clamp(at.y(), room.top(),
                           std::max(room.top(), room.bottom() - preview.frameGeometry().height())));
    }
    preview.move(at);
}
}  // namespace

PreviewWindow* PreviewController::ensureWindow() {
    if (preview_) return preview_.get();
    preview_ = std::make_unique<PreviewWindow>();
    placeBesideMainWindow(*preview_, window_);
    connect(preview_.get(), &PreviewWindow::jumpRequested, this, &PreviewController::jumpToLabel);
    connect(preview_.get(), &PreviewWindow::closedByUser, this, [this] {
        if (box_) box_->setChecked(false);
    });
    if (ticked()) preview_->show();
    return preview_.get();
}

GbkText PreviewController::dialogText() const {
    return editor_ ? readDialogAfter(*editor_, appContext().lockedLine) : GbkText();
}

void PreviewController::refreshPreview() {
    ensureWindow()->showDialog(dialogText(), appContext().engineKind);
}

void PreviewController::jumpToLabel(const GbkText& label) {
    AppContext& ctx = appContext();
    const std::optional<int> line = ctx.segments.findLabel(label);
    if (!line) {
        info(QString::fromStdString(toUtf8(label)) + QStringLiteral("    不存在!"));
        return;
    }
    sound_.play();
    if (auto* list = window_.control<QListWidget>("列表框1")) {
        const auto& entries = ctx.segments.entries();
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const SegmentEntry& e) { return e.label == label; });
        if (it != entries.end() && it - entries.begin() < list->count()) {
            // Selected from code: the list's own navigation (which moves the caret) stays out.
            const QSignalBlocker quiet(list);
            list->setCurrentRow(static_cast<int>(it - entries.begin()));
        }
    }
    ctx.lockedLine = *line;
    if (!editor_) return;
    editor_->markerDeleteAll(1);
    editor_->markerAdd(ctx.lockedLine, 1);
    editor_->lineScroll(0, -editor_->lineCount());
    editor_->lineScroll(0, ctx.lockedLine);
    if (ticked()) refreshPreview();
}

}  // namespace ms
