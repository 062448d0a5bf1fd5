#pragma once
// ScriptViewController: the script view of the main window. It runs the refresh pass (labels
// into the segment index, colours of the lines around the view) on every editor UI update and
// on the 时钟1 tick after the view scrolled, drives the segment list (列表框1) with its search box
// (编辑框3, 按钮3 "查找") and sizes the line-number margin. A double click on an entry locks the
// preview's line there while "可视化" is ticked. Each document keeps its own segment list; this
// object owns the index of the current one (segments()), which the label features are handed.
#include <QObject>

#include <map>

#include "script/command_word_set.h"
#include "script/segment_index.h"
#include "script/window_line_cache.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace ms {

class CommandSet;
class DocumentController;
class EditorControl;
class LineLock;
class WindowStyler;

class ScriptViewController : public QObject {
    Q_OBJECT
public:
    // timer: 时钟1, whose tick follows scrolling; previewBox: 选择框1.
    ScriptViewController(EditorControl& editor, DocumentController& documents, QListWidget& list,
                         QLineEdit& searchBox, QPushButton& searchButton, QCheckBox& previewBox,
                         QTimer& timer, LineLock& lineLock, const CommandSet& commands);

    // The refresh pass over the window of lines around the view. Not re-entrant: a call made
    // while a pass runs (from a signal inside it) does nothing.
    void refreshIndex();
    // Mirrors the whole index in the segment list (after replaceAll).
    void refillList();

    int lastTickFirstLine() const { return lastTickFirstLine_; }
    // The labels of the current document, as the segment list shows them.
    SegmentIndex& segments() { return segments_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTick();
    void goToEntry(int row);
    void lockToEntry(int row);
    void search();

    EditorControl* editor_;
    QListWidget* list_;
    QLineEdit* searchBox_;
    QCheckBox* previewBox_;
    QTimer* timer_;
    WindowStyler* styler_;
    LineLock& lineLock_;
    const CommandSet& commands_;
    SegmentIndex segments_;
    CommandWordSet words_;
    WindowLineCache lineCache_;  // typing changes one line of the ~80 a pass reads
    int lastTickFirstLine_ = 0;
    bool refreshing_ = false;
    bool selectingFromCode_ = false;
    int shownDocument_ = 0;                      // id of the document whose labels the list shows
    std::map<int, SegmentIndex> otherSegments_;  // the other open documents' labels, by id
};

}  // namespace ms
