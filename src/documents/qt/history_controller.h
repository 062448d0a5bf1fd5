#pragma once
// HistoryController: the history combo (组合框) over the global HistoryList. Item 0 is the title
// "历史打开记录" (value 0); item i shows the file name of entry i and carries i. Every file the
// documents load by an open is added once (whole path, case-sensitive); choosing an item loads
// its entry into the current document; the pop-up menu "cd1" (right button released over the
// combo) clears the list. Also runs the three quick-open buttons of the browser page.
#include <QObject>
#include <QString>

#include "documents/quick_open.h"

class QComboBox;

namespace ms {

class MainWindow;

class HistoryController : public QObject {
    Q_OBJECT
public:
    explicit HistoryController(MainWindow& window);

    void loadHistory();
    void addHistory(const QString& path);  // nothing when the path is listed already
    void openHistoryItem(int comboIndex);
    void clearHistory();
    void quickOpen(QuickOpen which);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resetCombo();

    MainWindow& window_;
    QComboBox* combo_;
};

}  // namespace ms
