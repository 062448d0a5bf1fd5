#pragma once
// The help box (编辑框1): shows one command's help text. A window without the box ignores it.
#include "common/gbk_text.h"

namespace ms {

class MainWindow;

// Sets the help box to text (GBK; its CR LF line ends become the box's own line breaks).
void showHelp(const MainWindow& window, const GbkText& text);

}  // namespace ms
