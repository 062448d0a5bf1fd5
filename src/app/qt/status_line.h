#pragma once
// StatusLine (状态栏): the window's bottom line. It shows what it is given and nothing else:
// caret line and column (1-based), how the document was read and that it is saved as GBK, its
// line end, the engine and whether the document has unsaved changes.
#include <QStatusBar>

class QLabel;

namespace ms {

struct StatusInfo {
    int line = 1;
    int column = 1;
    QString readAs = QStringLiteral("GBK");
    QString savedAs = QStringLiteral("GBK");  // what a save writes
    QString lineEnd = QStringLiteral("CR LF");
    QString engine;
    bool modified = false;
};

class StatusLine : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);
    void showInfo(const StatusInfo& info);

private:
    QLabel* position_;
    QLabel* encoding_;
    QLabel* lineEnd_;
    QLabel* engine_;
    QLabel* modified_;
};

}  // namespace ms
