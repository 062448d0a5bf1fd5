#pragma once
// ConversionRunner: the toolbar's whole-script runs. "到英文" and "到中文" convert on a worker
// thread while the progress bar (进度条1) counts; "整理" tidies on the GUI thread and refills the
// segment index with the document's labels. The result goes back into the document it was read
// from, with the first visible line kept. While a run is in progress the editor is read-only,
// the given controls are disabled, the documents hold the current one (runningChanged) and the
// run state it is handed says so, so no result can land in another document and the command
// table is left alone; a second run cannot start. Scripts are converted as GBK: when the
// text holds characters GBK has no form for, the user is asked before they are written back as "?".
#include <QList>
#include <QObject>
#include <QPointer>

#include <string>

#include "common/settings.h"

class QProgressBar;
class QThread;
class QTimer;
class QWidget;

namespace ms {

class CommandSet;
class DocumentController;
class EditorControl;
class RunState;
class SegmentIndex;

class ConversionRunner : public QObject {
    Q_OBJECT
public:
    enum class Operation { ToEnglish, ToChinese, Tidy };

    // frozen: controls disabled during a run; popup: the command popup, hidden at its start;
    // viewTimer (时钟1) pauses so no refresh pass reads the text meanwhile. commands: the names
    // converted; segments: the index a tidy fills; run: set for the length of each run (this
    // object is its one writer); settings: the address "到中文" opens.
    ConversionRunner(EditorControl& editor, DocumentController& documents, QProgressBar& progress,
                     QTimer& viewTimer, QWidget& popup, QList<QWidget*> frozen, const CommandSet& commands,
                     SegmentIndex& segments, RunState& run, Settings settings);
    ~ConversionRunner() override;  // waits for a worker still running

    // Toolbar entry point; does nothing while another run is in progress.
    void start(Operation operation);
    bool running() const { return running_; }

signals:
    // A run took (true) or gave back (false, after its write-back) the current document.
    void runningChanged(bool running);
    // A tidy run replaced the whole segment index.
    void segmentsReplaced();
    // The write-back of a run is done (or the run was dropped).
    void finished();

private:
    struct Snapshot {
        int document = 0;
        std::string path;
        int firstVisibleLine = 0;
        int lineCount = 1;
        std::string text;  // UTF-8, as read from the editor
    };
    void setBlocked(bool blocked);
    void tick();
    // unencodable: characters of the text that GBK cannot hold (they became "?" in the result).
    void writeBack(const Snapshot& before, const std::string& result, Operation operation,
                   size_t unencodable);
    void openChineseAddress();
    static bool acceptsLoss(size_t unencodable);  // asks whether "?" may replace those characters

    EditorControl& editor_;
    DocumentController& documents_;
    QProgressBar& progress_;
    QTimer& viewTimer_;
    QWidget& popup_;
    QList<QWidget*> frozen_;
    const CommandSet& commands_;
    SegmentIndex& segments_;
    RunState& run_;
    Settings settings_;
    QPointer<QThread> worker_;
    bool running_ = false;
    bool editorWasReadOnly_ = false;
};

}  // namespace ms
