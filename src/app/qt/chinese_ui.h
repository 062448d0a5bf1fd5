#pragma once
// Puts the program's user interface in Chinese: Qt's own texts from its zh_CN translation, the
// editor's menu texts from our own table, and fonts that fall back to an installed CJK font.
class QCoreApplication;

namespace ms {

void installChineseInterface(QCoreApplication& app);

}  // namespace ms
