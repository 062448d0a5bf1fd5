/*
 * Turns dialog text into surface objects. A background object comes first, then one object per
 * DialogLayout run in layout order, with the run ids kept in placed_. Objects whose names start
 * with ButtonMarker recolour their caption on hover and ask for a jump on press. The variable
 * marker asks for a value, redraws its run with it and closes up the rest of its line. The five
 * command buttons resize the surface at once, but a new line height, origin or background shows
 * only at the next layout, which showDialog skips while the text is unchanged.
 */
#include "preview/qt/preview_window.h"

#include <QCloseEvent>
#include <QPushButton>
#include <algorithm>

#include "common/file_io.h"
#include "common/qt/message_box.h"
#include "common/text_codec.h"
#include "documents/qt/file_dialog.h"
#include "preview/background_picture.h"
#include "preview/qt/caption_picture.h"
#include "preview/qt/preview_surface.h"
#include "preview/qt/surface_object.h"

namespace ms {

namespace {

// The sizes the commands give are outer window sizes of a framed window; the client area is
// that less the frame, so the surface fits exactly as it does in the game's dialog box.
constexpr int kFrameWidth = 4;
// With these, the starting outer size of 398×197 gives a client area of 394×169, and the surface
// fills it from y 12 to 168.
constexpr int kFrameHeight = 28;
// The command buttons are 24 px high from the top, so they overlap the surface's top 12 px.
constexpr int kSurfaceTop = 12;

// Red sits in bits 16–23, green in 8–15 and blue in 0–7: 0x804020 gives (128, 64, 32).
QColor toQColor(RgbColour c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
QString toQString(std::string_view gbk) { return QString::fromStdString(toUtf8(gbk)); }

// A modal input box; the title defaults to "请输入：". ok tells whether it was confirmed.
QString askInput(const QString& prompt, const QString& title, const QString& initial, bool* ok) {
    return askText(title.isEmpty() ? QStringLiteral("请输入：") : title, prompt, initial, ok);
}

// The whole-number mode: the typed text's integer value, full-width digits included.
int askWholeNumber(const QString& prompt, const QString& initial, bool* ok) {
    QString typed = askInput(prompt, {}, initial, ok);
    // A cancelled box gives 0 with ok false; callers use the value only when ok is set.
    return *ok ? readIntegerWide(toGbk(typed.toStdString())) : 0;
}

// Part of a button's name between the first and the second ButtonMarker (the caption), or
// after the second (the target).
GbkText buttonPart(const GbkText& name, bool target) {
    // findText results are treated as starting at 1, and anything below 1 counts as not found.
    // With M for the marker, "M确定Mmain" gives the caption 确定 and the target main, while "M确定"
    // gives the caption 确定 and an empty target.
    int first = findText(name, ButtonMarker, 1);
    if (first < 1) return {};
    int afterFirst = first + static_cast<int>(ButtonMarker.size());
    int second = findText(name, ButtonMarker, afterFirst);
    if (second < 1) return target ? GbkText() : midText(name, afterFirst, static_cast<int>(name.size()));
    if (!target) return midText(name, afterFirst, second - afterFirst);
    return midText(name, second + static_cast<int>(ButtonMarker.size()), static_cast<int>(name.size()));
}

bool isButtonName(const GbkText& name) { return name.compare(0, ButtonMarker.size(), ButtonMarker) == 0; }

}  // namespace

PreviewWindow::PreviewWindow(PreviewLook& look, Settings settings, QWidget* parent)
    // A tool window of the main window: the window manager keeps it above its owner while shown,
    // so clicking into the editor does not bury the preview.
    : QWidget(parent, Qt::Tool),
      look_(look),
      settings_(std::move(settings)) {
    setObjectName(QStringLiteral("window2"));
    setWindowTitle(QStringLiteral("对话预览"));
    // The preview never keeps the program running once the main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    move(50, 50);
    resizeClient(398, 197);

    surface_ = new PreviewSurface(this);
    // The surface starts 394×156 at y 12, inside the 394×169 client.
    surface_->setGeometry(0, kSurfaceTop, 394, 156);

    struct ButtonSpec {
        const char* formName;
        int x;
        const char* text;
        void (PreviewWindow::*slot)();
    };
    // The buttons are 56 px wide, with their left edges 80 px apart.
    const ButtonSpec buttons[] = {
        {"按钮10", 0, "更换背景", &PreviewWindow::askBackground},
        {"按钮5", 80, "小对话框", &PreviewWindow::useSmallDialog},
        {"按钮6", 160, "大对话框", &PreviewWindow::useLargeDialog},
        {"按钮7", 240, "自定义", &PreviewWindow::askCustomSize},
        {"按钮8", 320, "坐标效对", &PreviewWindow::askCalibration},
    };
    for (const auto& spec : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(spec.text), this);
        button->setObjectName(QString::fromUtf8(spec.formName));
        button->setGeometry(spec.x, 0, 56, 24);
        button->raise();  // the buttons overlap the surface's top edge and stay above it
        connect(button, &QPushButton::clicked, this, spec.slot);
    }

    connect(surface_, &PreviewSurface::pressed, this, &PreviewWindow::pressObject);
    connect(surface_, &PreviewSurface::entered, this, &PreviewWindow::enterObject);
    connect(surface_, &PreviewSurface::left, this, &PreviewWindow::leaveObject);

    // The line height and whether an origin was ever calibrated come from settings; the origin
    // values themselves come from look_.
    lineHeight_ = settings_.lineHeight();
    calibrated_ = settings_.originCalibrated();
}

LayoutMetrics PreviewWindow::metrics() const {
    LayoutMetrics m;
    m.lineHeight = lineHeight_;
    m.startX = look_.startX;
    return m;
}

// Uncalibrated, the base is the layout's own default, so the line shift is 0.
int PreviewWindow::lineBase() const { return calibrated_ ? look_.topOffset : dialog::kLineBase; }

void PreviewWindow::resizeClient(int outerWidth, int outerHeight) {
    resize(std::max(0, outerWidth - kFrameWidth), std::max(0, outerHeight - kFrameHeight));
}

bool PreviewWindow::showDialog(const GbkText& text, int engineKind) {
    // previousText_ starts empty, so an empty first text lays out nothing, not even the
    // background.
    if (text == previousText_) return false;
    previousText_ = text;

    surface_->clear();
    placed_.clear();
    // The background is created at y 12 within the surface. Its lower id, which is also its z
    // value, keeps it under every run.
    background_ = surface_->create(0, kSurfaceTop);
    const std::string& picture = look_.backgroundPicture;
    surface_->setPictureBytes(background_,
                              QByteArray(picture.data(), static_cast<qsizetype>(picture.size())));

    // Runs are laid out against the default base; a calibrated top 8 px below that base moves
    // every run 8 px down.
    const int lineShift = lineBase() - dialog::kLineBase;
    for (const DialogRun& run : DialogLayout(text, metrics(), engineKind)) placeRun(run, lineShift);
    return true;
}

void PreviewWindow::placeRun(const DialogRun& run, int lineShift) {
    // The sum is taken in 64 bits and clamped, so a large shift cannot overflow int.
    const int y = static_cast<int>(std::clamp<int64_t>(int64_t{run.y} + lineShift, INT32_MIN, INT32_MAX));
    const int id = surface_->create(run.x, y, run.name);
    placed_.push_back(id);
    const QString caption = toQString(run.text);
    switch (run.kind) {
    case DialogRunKind::Text:
        // A run without colours is drawn white.
        surface_->setText(id, caption, toQColor(run.colours.empty() ? colours::kWhite : run.colours[0]));
        break;
    case DialogRunKind::Picture:
        surface_->setPicture(
            id, renderCaption(caption, toQColor(run.colours.empty() ? colours::kWhite : run.colours[0])));
        break;
    case DialogRunKind::Animation: {
        // An animation without colours stays an empty object.
        if (run.colours.empty()) break;
        const QColor black = toQColor(colours::kBlack);
        // The first colour is the still picture and each further colour adds a frame of
        // kFrameTimeMs. Pixels of colours::kBlack are passed as transparent.
        surface_->setPicture(id, renderCaption(caption, toQColor(run.colours[0])), black);
        for (size_t i = 1; i < run.colours.size(); ++i)
            surface_->addFrame(id, renderCaption(caption, toQColor(run.colours[i])), black,
                               dialog::kFrameTimeMs);
        surface_->play(id, 0);
        break;
    }
    case DialogRunKind::Empty:
        break;
    }
}

void PreviewWindow::enterObject(int id) {
    const GbkText name = surface_->nameOf(id);
    // Only button objects react: the caption part is redrawn red under the pointer, and yellow
    // once the pointer leaves.
    if (isButtonName(name))
        surface_->setPicture(id, renderCaption(toQString(buttonPart(name, false)), toQColor(colours::kRed)));
}

void PreviewWindow::leaveObject(int id) {
    const GbkText name = surface_->nameOf(id);
    if (isButtonName(name))
        surface_->setPicture(id,
                             renderCaption(toQString(buttonPart(name, false)), toQColor(colours::kYellow)));
}

void PreviewWindow::pressObject(int id) {
    // A queued press can arrive after a new layout deleted its object; such ids are ignored.
    if (!surface_->object(id)) return;
    const GbkText name = surface_->nameOf(id);
    if (name.empty()) return;
    if (name == VariableMarker) {
        bool ok = false;
        QString value = askInput(QStringLiteral("输入欲修改娈量的值"), QStringLiteral("青岚提醒你!"),
                                 QStringLiteral("变量"), &ok);
        // Cancelling keeps the run as it was.
        if (!ok) return;
        surface_->setPicture(id, renderCaption(value, toQColor(colours::kBrown)));
        // The value's width may differ from the marker's, so the runs after it on the line move to
        // follow it.
        closeUpLine(id);
        return;
    }
    // The label is the button's target in brackets: target main asks for [main].
    emit jumpRequested("[" + buttonPart(name, true) + "]");
}

void PreviewWindow::closeUpLine(int id) {
    auto it = std::find(placed_.begin(), placed_.end(), id);
    // Only runs of the current layout take part; the background is not in placed_.
    if (it == placed_.end()) return;
    const int lineY = surface_->yOf(id);
    int nextX = surface_->xOf(id) + surface_->widthOf(id);
    // The following runs that share the y are laid edge to edge from the new right edge, and the
    // walk stops at the first run on another line. A value at x 15 now 30 px wide moves the next
    // run to 45 and the one after to 45 plus that run's width.
    for (++it; it != placed_.end() && surface_->yOf(*it) == lineY; ++it) {
        surface_->moveObject(*it, nextX, lineY);
        nextX += surface_->widthOf(*it);
    }
}

void PreviewWindow::useSmallDialog() {
    surface_->resize(394, 150);
    // The outer 398×200 gives a client of 394×172.
    resizeClient(398, 200);
}

void PreviewWindow::useLargeDialog() {
    surface_->resize(568, 347);
    // The outer 572×400 gives a client of 568×372.
    resizeClient(572, 400);
}

// Each of the three prompts stands alone: cancelling one skips only that value. Negative sizes
// become 0, and the line height is taken as typed and applies at the next layout.
void PreviewWindow::askCustomSize() {
    bool ok = false;
    int width = askWholeNumber(QStringLiteral("请输入对话区域宽度(单位像素)"), {}, &ok);
    if (ok) surface_->resize(std::max(0, width), surface_->height());
    int height = askWholeNumber(QStringLiteral("请输入对话区域高度(单位像素)"), {}, &ok);
    if (ok) surface_->resize(surface_->width(), std::max(0, height));
    int lineHeight = askWholeNumber(QStringLiteral("请输入行高度(单位像素)"), {}, &ok);
    if (ok) {
        lineHeight_ = lineHeight;
        settings_.setLineHeight(lineHeight);
    }
}

// Cancelling either prompt stores nothing; 15 and 12 are offered as starting values.
void PreviewWindow::askCalibration() {
    bool ok = false;
    int x = askWholeNumber(QStringLiteral("请输入对话区文字开始位像素"), QStringLiteral("15"), &ok);
    if (!ok) return;
    int y = askWholeNumber(QStringLiteral("请输入对话区文字开始位顶部像素"), QStringLiteral("12"), &ok);
    if (!ok) return;
    settings_.setOrigin(x, y);
    look_.startX = x;
    look_.topOffset = y;
    // From now on lineBase uses topOffset, at the next layout.
    calibrated_ = true;
}

void PreviewWindow::askBackground() {
    std::string path;
    if (!pickOpenPath(path)) return;
    // The picture's bytes are read now; the surface shows them at the next layout.
    look_.backgroundPicture = readBackgroundPicture(path);
    settings_.setBackgroundPicture(path);
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    event->accept();  // a window without delete-on-close is only hidden
    // The controller unticks the box, so the box and the window's visibility stay in step.
    emit closedByUser();
}

}  // namespace ms
