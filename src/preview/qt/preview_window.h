#pragma once
// PreviewWindow (window2): shows the NPC dialog after the locked line as the game draws it, on
// its drawing surface (动画框1) over the background picture, with the five commands that size
// the dialog area, set the line height and text origin, and change the background. It knows
// nothing of the editor: it lays out the text it is given and asks for jumps by signal.
#include <QWidget>
#include <string>
#include <vector>

#include "common/gbk_text.h"
#include "common/settings.h"
#include "preview/dialog_layout.h"

class QPushButton;

namespace ms {

class PreviewSurface;

// The text origin and the background picture, restored from the settings when the preview
// controller is made and changed by the window's commands.
struct PreviewLook {
    int startX = 0;                 // "x"
    int topOffset = 0;              // "y"
    std::string backgroundPicture;  // bytes of the picture named by "bj"
};

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // Reads the line height (key "行高") at creation; the origin and the background come from
    // look, which the window's commands change (and settings keeps).
    PreviewWindow(PreviewLook& look, Settings settings, QWidget* parent = nullptr);

    PreviewSurface* surface() const { return surface_; }

    // Lays out text and places its runs, unless it equals the text of the last layout: then the
    // surface keeps its objects (typed values, hover colours). Returns whether it laid out.
    bool showDialog(const GbkText& text, int engineKind);

    const std::vector<int>& placedObjects() const { return placed_; }
    int backgroundObject() const { return background_; }
    LayoutMetrics metrics() const;
    // y of the first line's base: the calibrated top ("y") once one is stored, else 12.
    int lineBase() const;

    // What a press on, or the pointer entering or leaving, a surface object does.
    void pressObject(int id);
    void enterObject(int id);
    void leaveObject(int id);

public slots:
    void useSmallDialog();
    void useLargeDialog();
    void askCustomSize();
    void askCalibration();
    void askBackground();

signals:
    // A dialog button was clicked: jump to its label, "[" + target + "]".
    void jumpRequested(const ms::GbkText& label);
    // The user closed the window with its close box; it is hidden, not destroyed.
    void closedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void placeRun(const DialogRun& run, int lineShift);
    void resizeClient(int outerWidth, int outerHeight);
    void closeUpLine(int id);

    PreviewLook& look_;
    Settings settings_;
    PreviewSurface* surface_ = nullptr;
    GbkText previousText_;
    std::vector<int> placed_;
    int background_ = 0;
    int lineHeight_ = 13;
    bool calibrated_ = false;
};

}  // namespace ms
