#include "app/qt/status_line.h"

#include <QLabel>

namespace ms {

namespace {
QLabel* part(QStatusBar* bar, const char* name, bool stretch = false) {
    auto* label = new QLabel(bar);
    label->setObjectName(QString::fromUtf8(name));
    label->setContentsMargins(6, 0, 6, 0);
    if (stretch) bar->addWidget(label, 1);
    else bar->addPermanentWidget(label);
    return label;
}
}  // namespace

StatusLine::StatusLine(QWidget* parent)
    : QStatusBar(parent),
      position_(part(this, "状态_位置", true)),
      encoding_(part(this, "状态_编码")),
      lineEnd_(part(this, "状态_换行")),
      engine_(part(this, "状态_引擎")),
      modified_(part(this, "状态_修改")) {
    setObjectName(QStringLiteral("状态栏"));
    setSizeGripEnabled(true);
    // The caret's place changes with every key. A label whose size may change asks the status
    // line to lay itself out again, which repaints every part of it; one of fixed size repaints
    // only itself. The width holds the longest place a script can have.
    const QMargins m = position_->contentsMargins();
    position_->setFixedSize(
        position_->fontMetrics().horizontalAdvance(QStringLiteral("行 0000000, 列 000000")) + m.left() +
            m.right(),
        position_->sizeHint().height());
    // Filling its own background (the status line's colour), the label is opaque: its repaint
    // no longer repaints the status line and the window beneath it first.
    position_->setAutoFillBackground(true);
    showInfo(StatusInfo{});
}

void StatusLine::showInfo(const StatusInfo& info) {
    position_->setText(QStringLiteral("行 %1, 列 %2").arg(info.line).arg(info.column));
    encoding_->setText(QStringLiteral("读入 %1 / 保存 %2").arg(info.readAs, info.savedAs));
    lineEnd_->setText(info.lineEnd);
    engine_->setText(info.engine);
    modified_->setText(info.modified ? QStringLiteral("已修改") : QStringLiteral("未修改"));
}

}  // namespace ms
