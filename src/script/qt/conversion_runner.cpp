#include "script/qt/conversion_runner.h"

#include <QDesktopServices>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "commands/qt/command_set.h"
#include "common/qt/message_box.h"
#include "common/qt/run_state.h"
#include "common/text_codec.h"
#include "documents/qt/document_controller.h"
#include "editing/qt/editor_control.h"
#include "script/script_converter.h"
#include "script/segment_index.h"

namespace ms {

ConversionRunner::ConversionRunner(EditorControl& editor, DocumentController& documents,
                                   QProgressBar& progress, QTimer& viewTimer, QWidget& popup,
                                   QList<QWidget*> frozen, const CommandSet& commands, SegmentIndex& segments,
                                   RunState& run, Settings settings)
    : QObject(&editor),
      editor_(editor),
      documents_(documents),
      progress_(progress),
      viewTimer_(viewTimer),
      popup_(popup),
      frozen_(std::move(frozen)),
      commands_(commands),
      segments_(segments),
      run_(run),
      settings_(std::move(settings)) {
    connect(this, &ConversionRunner::runningChanged, &documents, &DocumentController::setRunActive);
}

ConversionRunner::~ConversionRunner() {
    if (worker_) worker_->wait();
}

void ConversionRunner::setBlocked(bool blocked) {
    if (blocked) {
        editorWasReadOnly_ = editor_.isReadOnly();
        editor_.setReadOnly(true);
        // A choice made during the run would count a use and insert nothing.
        popup_.hide();
    } else {
        editor_.setReadOnly(editorWasReadOnly_);
    }
    for (QWidget* w : frozen_) w->setEnabled(!blocked);
    running_ = blocked;
    run_.setRunning(blocked);
}

void ConversionRunner::tick() { progress_.setValue(progress_.value() + 1); }

void ConversionRunner::start(Operation operation) {
    if (running_ || run_.running()) return;
    viewTimer_.stop();
    progress_.setRange(0, 100);
    progress_.setValue(0);
    progress_.setVisible(true);
    progress_.raise();

    Snapshot before;
    before.document = documents_.current();
    before.path = documents_.path(before.document);
    before.firstVisibleLine = editor_.firstVisibleLine();
    before.lineCount = editor_.lineCount();
    before.text = editor_.text();
    setBlocked(true);
    emit runningChanged(true);

    if (operation == Operation::Tidy) {
        size_t unencodable = 0;
        const GbkText gbk = toGbk(before.text, &unencodable);
        if (unencodable > 0 && !acceptsLoss(unencodable)) {
            writeBack(before, before.text, operation, 0);  // leaves the text and the index as they are
            return;
        }
        segments_.clear();
        emit segmentsReplaced();
        TidyResult tidied = tidy(gbk, static_cast<size_t>(before.lineCount), [this] { tick(); });
        std::vector<SegmentEntry> entries;
        entries.reserve(tidied.labels.size());
        for (ScriptLabel& l : tidied.labels) entries.push_back({std::move(l.label), l.line});
        segments_.replaceAll(std::move(entries));
        emit segmentsReplaced();
        writeBack(before, toUtf8(tidied.text), operation, 0);
        return;
    }

    // The converter keeps its own copy of the names: the worker never reads the shared table.
    auto converter = std::make_shared<ScriptConverter>(commands_.table());
    const ConvertDirection direction =
        operation == Operation::ToEnglish ? ConvertDirection::ToEnglish : ConvertDirection::ToChinese;
    auto snapshot = std::make_shared<Snapshot>(std::move(before));
    QPointer<ConversionRunner> self(this);
    QThread* worker = QThread::create([self, converter, direction, snapshot] {
        auto tickOnGui = [self] {
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self) self->tick();
                },
                Qt::QueuedConnection);
        };
        size_t unencodable = 0;
        GbkText out =
            converter->convertCommands(toGbk(snapshot->text, &unencodable),
                                       static_cast<size_t>(snapshot->lineCount), direction, tickOnGui);
        auto result = std::make_shared<std::string>(toUtf8(out));
        const Operation op =
            direction == ConvertDirection::ToEnglish ? Operation::ToEnglish : Operation::ToChinese;
        QMetaObject::invokeMethod(
            self.data(),
            [self, snapshot, result, op, unencodable] {
                if (self) self->writeBack(*snapshot, *result, op, unencodable);
            },
            Qt::QueuedConnection);
    });
    worker->setParent(this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker_ = worker;
    worker->start();
}

bool ConversionRunner::acceptsLoss(size_t unencodable) {
    return askYesNo(QStringLiteral("文档中有%1个字符无法用GBK表示，转换后将变为“?”。\r\n是否继续?")
                        .arg(unencodable)) == QMessageBox::Yes;
}

void ConversionRunner::openChineseAddress() {
    const QString address = QString::fromStdString(settings_.chineseHelpAddress()).trimmed();
    if (address.isEmpty()) return;
    // Only a web page: the setting must not make the editor start programs or open local files.
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        QDesktopServices::openUrl(url);
}

void ConversionRunner::writeBack(const Snapshot& before, const std::string& result, Operation operation,
                                 size_t unencodable) {
    EditorControl* editor = &editor_;
    setBlocked(false);
    // The conversion works on GBK text; characters outside it came back as "?".
    const bool keep = unencodable == 0 || acceptsLoss(unencodable);
    const bool sameDocument =
        documents_.current() == before.document && documents_.path(before.document) == before.path;
    if (!keep) {
        // The document stays as it was.
    } else if (!sameDocument || editor->text() != before.text) {
        // Nothing may have changed the document while it was blocked; if something did, the
        // result belongs to text that is gone, and writing it would destroy the newer text.
        info(QStringLiteral("转换期间文档已被改变，转换结果未写回。"));
    } else {
        if (operation == Operation::ToChinese) openChineseAddress();
        // Writing the same text back would only mark the document modified.
        if (result != before.text) {
            editor->send(QsciScintillaBase::SCI_BEGINUNDOACTION);
            editor->send(QsciScintillaBase::SCI_SETTEXT, 0, reinterpret_cast<intptr_t>(result.c_str()));
            editor->send(QsciScintillaBase::SCI_ENDUNDOACTION);
        }
        editor->setFocus();
        editor->lineScroll(0, -editor->lineCount());
        editor->lineScroll(0, before.firstVisibleLine);
    }
    progress_.setVisible(false);
    viewTimer_.start(400);
    // Only now may the documents switch: files handed over during the run open here.
    emit runningChanged(false);
    emit finished();
}

}  // namespace ms
