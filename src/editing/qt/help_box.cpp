#include "editing/qt/help_box.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include "common/text_codec.h"

namespace ms {

void showHelp(QPlainTextEdit* box, const GbkText& text) {
    if (!box) return;
    QString shown = QString::fromStdString(toUtf8(text));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Laying the box out again costs a fifth of a millisecond; the same help, chosen again,
    // stays as it is.
    if (box->document()->characterCount() - 1 == shown.size() && box->toPlainText() == shown) return;
    box->setPlainText(shown);
}

}  // namespace ms
