/*
 * Ties the main window, editor, check box, line lock and segment list to one PreviewWindow that is
 * made on demand. ensureWindow is the only place the window is created. It runs on the main
 * window's first activation (through the event filter), at construction if that window is already
 * active, or on a click of the box. Locks and editor updates refresh the preview only while the
 * box is ticked, handing the text after the locked line and the command set's engine to
 * showDialog. The window's jump requests return to jumpToLabel, which selects the list row, locks
 * the line and scrolls the editor.
 */
#include "preview/qt/preview_controller.h"

#include <QCheckBox>
#include <QEvent>
#include <QListWidget>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>
#include <optional>

#include "commands/qt/command_set.h"
#include "common/qt/message_box.h"
#include "common/text_codec.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/line_lock.h"
#include "preview/background_picture.h"
#include "preview/qt/dialog_reader.h"
#include "preview/qt/preview_window.h"
#include "script/segment_index.h"

namespace ms {

PreviewController::PreviewController(QWidget& window, EditorControl& editor, QCheckBox& box,
                                     QListWidget& segmentList, LineLock& lineLock,
                                     const SegmentIndex& segments, const CommandSet& commands,
                                     Settings settings)
    : QObject(&window),
      window_(window),
      editor_(&editor),
      box_(&box),
      segmentList_(segmentList),
      lineLock_(lineLock),
      segments_(segments),
      commands_(commands),
      settings_(std::move(settings)) {
    // The origin and the background bytes are loaded once into look_; the window holds look_ by
    // reference and its commands change it later.
    look_.startX = settings_.originX();
    look_.topOffset = settings_.originY();
    look_.backgroundPicture = readBackgroundPicture(settings_.backgroundPicture());
    setObjectName(QStringLiteral("preview"));
    // Every lock (the editor's menu, F9, the segment list, a jump) lays the dialog out again.
    connect(&lineLock, &LineLock::locked, this, &PreviewController::refreshPreviewIfTickedSlot);
    // Watching the main window's activation creates the preview even when this constructor runs
    // before that window is shown.
    window_.installEventFilter(this);
    if (editor_)
        connect(editor_, &EditorControl::uiUpdated, this, &PreviewController::refreshPreviewIfTickedSlot);
    if (box_) {
        // A click shows the window exactly when the box is ticked; ticking does not lay out.
        connect(box_, &QCheckBox::clicked, this,
                [this](bool checked) { ensureWindow()->setVisible(checked); });
    }
    // A window that is already active gets its preview now, since the filter reacts only to an
    // activation that comes later.
    if (window_.isActiveWindow()) ensureWindow();
}

PreviewController::~PreviewController() = default;

void PreviewController::refreshPreviewIfTickedSlot() {
    if (ticked()) refreshPreview();
}

bool PreviewController::ticked() const { return box_ && box_->isChecked(); }

bool PreviewController::eventFilter(QObject* watched, QEvent* event) {
    // Only the first activation creates the window; later ones find preview_ set. The event is
    // never consumed.
    if (watched == &window_ && event->type() == QEvent::WindowActivate && !preview_) ensureWindow();
    return QObject::eventFilter(watched, event);
}

namespace {
// The preview opens beside the main window, where it covers none of the editor; where the screen
// has no room there, it goes to the right edge of the screen.
void placeBesideMainWindow(QWidget& preview, const QWidget& main) {
    const QRect frame = main.frameGeometry();
    // The first choice is 8 px right of the main window's frame, level with its top.
    QPoint at(frame.right() + 8, frame.top());
    if (const QScreen* screen = main.screen()) {
        const QRect room = screen->availableGeometry();
        const int width = preview.frameGeometry().width();
        // With a screen right edge of 1919, a preview 400 px wide and x 1500, 1500 + 400 > 1919
        // moves x to 1519.
        if (at.x() + width > room.right()) at.setX(std::max(room.left(), room.right() - width));
        // The top is kept inside the screen so that the whole frame height fits; a preview taller
        // than the screen sits at the screen's top.
        at.setY(std::clamp(at.y(), room.top(),
                           std::max(room.top(), room.bottom() - preview.frameGeometry().height())));
    }
    preview.move(at);
}
}  // namespace

PreviewWindow* PreviewController::ensureWindow() {
    if (preview_) return preview_.get();
    // look_ is declared before preview_, so it outlives the window that refers to it.
    preview_ = std::make_unique<PreviewWindow>(look_, settings_, &window_);
    placeBesideMainWindow(*preview_, window_);
    connect(preview_.get(), &PreviewWindow::jumpRequested, this, &PreviewController::jumpToLabel);
    // setChecked does not emit clicked, so unticking here does not call setVisible a second time.
    connect(preview_.get(), &PreviewWindow::closedByUser, this, [this] {
        if (box_) box_->setChecked(false);
    });
    // A window made by an activation stays hidden while the box is unticked.
    if (ticked()) preview_->show();
    return preview_.get();
}

GbkText PreviewController::dialogText() const {
    return editor_ ? readDialogAfter(*editor_, lineLock_.line()) : GbkText();
}

// showDialog skips the layout when the text is unchanged, so frequent editor updates cost only the
// read.
void PreviewController::refreshPreview() { ensureWindow()->showDialog(dialogText(), commands_.engine()); }

void PreviewController::jumpToLabel(const GbkText& label) {
    // An unknown label shows a message naming it and leaves the list, the lock and the caret as
    // they were.
    const std::optional<int> line = segments_.findLabel(label);
    if (!line) {
        info(QString::fromStdString(toUtf8(label)) + QStringLiteral("    不存在!"));
        return;
    }
    sound_.play();
    if (QListWidget* list = &segmentList_) {
        const auto& entries = segments_.entries();
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const SegmentEntry& e) { return e.label == label; });
        // The list row is taken to be the index into entries, and the first entry with the label
        // wins. An index past the list's rows leaves the selection alone.
        if (it != entries.end() && it - entries.begin() < list->count()) {
            // Selected from code: the list's own navigation (which moves the caret) stays out.
            const QSignalBlocker quiet(list);
            list->setCurrentRow(static_cast<int>(it - entries.begin()));
        }
    }
    // Locking emits locked, which can lay the dialog out again and delete the object whose press
    // asked for this jump; that is why presses arrive queued.
    lineLock_.lock(*line);
    // Scrolling up by the whole line count and then down by the line number puts the label's line
    // at the top, whatever the view showed before.
    editor_->lineScroll(0, -editor_->lineCount());
    editor_->lineScroll(0, *line);
}

}  // namespace ms
