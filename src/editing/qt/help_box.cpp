#include "editing/qt/help_box.h"

#include <QPlainTextEdit>

#include "app/qt/main_window.h"
#include "common/text_codec.h"

namespace ms {

void showHelp(const MainWindow& window, const GbkText& text) {
    auto* box = window.control<QPlainTextEdit>("编辑框1");
    if (!box) return;
    QString shown = QString::fromStdString(toUtf8(text));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box->setPlainText(shown);
}

}  // namespace ms
