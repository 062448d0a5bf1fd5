#pragma once
// HistoryController: the history combo (组合框) over the global HistoryList. Item 0 is the title
// "历史打开记录" (value 0); item i shows the file name of entry i (with its folders when another
// entry has the same name) and carries i. Every file a document reads, by whichever way it was
// opened, is added once (whole path, case-sensitive); choosing an item selects the file's tab
// when it is open, or else loads its entry into the current document; the pop-up menu "cd1" (right button
// released over the combo) clears the list. Also runs the three quick-open buttons of the browser page.
#include <QObject>
#include <QString>

#include <functional>
#include <string>

#include "common/settings.h"
#include "documents/history_list.h"
#include "documents/quick_open.h"

class QComboBox;
class QMenu;
class QWidget;

namespace ms {

class DocumentController;
class EditorControl;
class ServerRootFolder;

class HistoryController : public QObject {
    Q_OBJECT
public:
    // browserPage holds the quick-open buttons (按钮15..按钮17); menu is "cd1". settings keeps the
    // list; sharedWritesLock names, at each write, the lock that serialises it with other editors on
    // the same settings (empty: unguarded); root: the server tree the quick-open buttons look in.
    HistoryController(QComboBox& combo, QMenu& menu, QWidget& browserPage, DocumentController& documents,
                      EditorControl& editor, Settings settings, std::function<std::string()> sharedWritesLock,
                      const ServerRootFolder& root);

    void loadHistory();
    HistoryList& list() { return history_; }
    void addHistory(const QString& path);  // nothing when the path is listed already
    void openHistoryItem(int comboIndex);
    void clearHistory();
    void quickOpen(QuickOpen which);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resetCombo();
    void showItemTexts();

    QComboBox* combo_;
    QMenu& menu_;
    DocumentController& documents_;
    EditorControl& editor_;
    Settings settings_;
    std::function<std::string()> sharedWritesLock_;
    const ServerRootFolder& root_;
    HistoryList history_;  // files opened, as the combo lists them
};

}  // namespace ms
