#pragma once
// PreviewController: joins the preview window to the main window. It creates window2 at the
// main window's first activation, keeps it in step with the check box "可视化" (选择框1), feeds
// it the dialog after the locked line on every editor update and every new lock while the box
// is ticked, and carries out the jumps its dialog buttons ask for. One controller per main window.
#include <QObject>
#include <memory>

#include "common/gbk_text.h"
#include "common/settings.h"
#include "preview/qt/click_sound_player.h"
#include "preview/qt/preview_window.h"

class QCheckBox;
class QListWidget;

namespace ms {

class CommandSet;
class EditorControl;
class LineLock;
class PreviewWindow;
class SegmentIndex;

class PreviewController : public QObject {
    Q_OBJECT
public:
    // window: the main window the preview opens beside; segmentList: 列表框1, which follows jumps,
    // and segments the labels it lists; commands: whose engine lays the dialog out; settings:
    // the origin, picture and line height.
    PreviewController(QWidget& window, EditorControl& editor, QCheckBox& box, QListWidget& segmentList,
                      LineLock& lineLock, const SegmentIndex& segments, const CommandSet& commands,
                      Settings settings);
    ~PreviewController() override;

    PreviewWindow* previewWindow() const { return preview_.get(); }
    // Creates window2 if it does not exist yet (hidden unless the box is ticked).
    PreviewWindow* ensureWindow();
    bool ticked() const;

    // The dialog after the locked line, cut at the next label or section marker.
    GbkText dialogText() const;
    void refreshPreview();
    // Jumps the editor to label (e.g. "[@main]") with the click sound, or tells that it does
    // not exist.
    void jumpToLabel(const GbkText& label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshPreviewIfTickedSlot();
    QWidget& window_;
    EditorControl* editor_;
    QCheckBox* box_;
    QListWidget& segmentList_;
    LineLock& lineLock_;
    const SegmentIndex& segments_;
    const CommandSet& commands_;
    Settings settings_;
    PreviewLook look_;
    std::unique_ptr<PreviewWindow> preview_;
    ClickSoundPlayer sound_;
};

}  // namespace ms
