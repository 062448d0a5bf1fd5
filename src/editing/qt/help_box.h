#pragma once
// The help box (编辑框1): shows one command's help text. A null box ignores it.
#include "common/gbk_text.h"

class QPlainTextEdit;

namespace ms {

// Sets the help box to text (GBK; its CR LF line ends become the box's own line breaks).
void showHelp(QPlainTextEdit* box, const GbkText& text);

}  // namespace ms
