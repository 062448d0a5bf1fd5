#include "editing/qt/help_box.h"

#include <QPlainTextEdit>

#include "common/text_codec.h"

namespace ms {

void showHelp(QPlainTextEdit* box, const GbkText& text) {
    if (!box) return;
    QString shown = QString::fromStdString(toUtf8(text));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box->setPlainText(shown);
}

}  // namespace ms
