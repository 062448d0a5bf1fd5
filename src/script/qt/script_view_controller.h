#pragma once
// ScriptViewController: the script view of the main window. It runs the refresh pass (labels
// into the segment index, colours of the lines around the view) on every editor UI update and
// on the 时钟1 tick after the view scrolled, drives the segment list (列表框1) with its search box
// (编辑框3, 按钮3 "查找"), sizes the line-number margin, and owns the toolbar's conversion runs.
// The preview feature listens to previewRefreshRequested() (found as child "scriptView").
#include <QObject>

#include <map>

#include "script/command_word_set.h"
#include "script/segment_index.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace ms {

class ConversionRunner;
class EditorControl;
class MainWindow;
class WindowStyler;

class ScriptViewController : public QObject {
    Q_OBJECT
public:
    explicit ScriptViewController(MainWindow& window);

    // The refresh pass over the window of lines around the view. Not re-entrant: a call made
    // while a pass runs (from a signal inside it) does nothing.
    void refreshIndex();
    // Mirrors the whole index in the segment list (after replaceAll).
    void refillList();

    ConversionRunner* conversions() const { return conversions_; }
    int lastTickFirstLine() const { return lastTickFirstLine_; }

signals:
    // A double click locked the preview to a line (AppContext::lockedLine) while "可视化" is
    // ticked: the preview is to lay out its dialog again.
    void previewRefreshRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTick();
    void goToEntry(int row);
    void lockToEntry(int row);
    void search();

    MainWindow& window_;
    EditorControl* editor_;
    QListWidget* list_;
    QLineEdit* searchBox_;
    QCheckBox* previewBox_;
    QTimer* timer_;
    WindowStyler* styler_;
    ConversionRunner* conversions_;
    CommandWordSet words_;
    int lastTickFirstLine_ = 0;
    bool refreshing_ = false;
    bool selectingFromCode_ = false;
    int shownDocument_ = 0;                      // id of the document whose labels the list shows
    std::map<int, SegmentIndex> otherSegments_;  // the other open documents' labels, by id
};

}  // namespace ms
