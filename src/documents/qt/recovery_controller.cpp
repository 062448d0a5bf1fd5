#include "documents/qt/recovery_controller.h"

#include <QDateTime>

#include "app/qt/message_box.h"
#include "documents/qt/document_controller.h"
#include "documents/recovery_store.h"
#include "documents/recovery_writer.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/editor_snapshot.h"

namespace ms {

namespace {
// Documents are saved in GBK; the copy holds the editor's UTF-8 text and says so.
constexpr const char* kSavedEncoding = "GBK";
}  // namespace

RecoveryController::RecoveryController(DocumentController& documents, EditorControl& editor, QObject* parent)
    : QObject(parent),
      documents_(documents),
      editor_(editor) {
    setObjectName(QStringLiteral("recovery"));
    const std::string folder = recoveryFolder();
    if (!folder.empty()) {
        instance_ = std::make_unique<RecoveryInstance>(folder);
        if (instance_->valid()) writer_ = std::make_unique<RecoveryWriter>(*instance_);
        else instance_.reset();
    }
    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, &RecoveryController::writeChanged);
    connect(&editor_, &EditorControl::textEdited, this, &RecoveryController::onEdited);
    connect(&documents_, &DocumentController::documentStateChanged, this, &RecoveryController::reconcile);
}

RecoveryController::~RecoveryController() = default;

bool RecoveryController::active() const { return writer_ != nullptr; }

void RecoveryController::onEdited() {
    if (!writer_ || editor_.loading()) return;
    dirty_.insert(documents_.documents().at(documents_.current()).id);
    // Not restarted by later edits: steady typing is still copied every kDelayMs.
    if (!timer_.isActive()) timer_.start();
}

void RecoveryController::reconcile() {
    if (!writer_) return;
    const DocumentSet& set = documents_.documents();
    for (auto it = stored_.begin(); it != stored_.end();) {
        const int i = set.indexOfId(*it);
        if (i == 0 || set.at(i).saved) {
            writer_->remove(*it);
            dirty_.erase(*it);
            it = stored_.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 1; i <= set.count(); ++i)
        if (!set.at(i).saved && !stored_.count(set.at(i).id)) dirty_.insert(set.at(i).id);
    if (!dirty_.empty() && !timer_.isActive()) timer_.start();
}

void RecoveryController::writeChanged() {
    if (!writer_) return;
    const DocumentSet& set = documents_.documents();
    for (long id : dirty_) {
        const int i = set.indexOfId(id);
        if (i == 0) continue;
        const DocumentEntry& entry = set.at(i);
        if (entry.saved) {
            if (stored_.erase(id)) writer_->remove(id);
            continue;
        }
        RecoveryCopy copy;
        copy.path = entry.path;
        copy.encoding = kSavedEncoding;
        if (i == documents_.current()) {
            copy.text = editorTextSnapshot(editor_);
            copy.caret = editor_.currentPos();
        } else {
            copy.text = entry.text;
            copy.caret = entry.view.selectionEnd;
        }
        writer_->write(id, std::move(copy));
        stored_.insert(id);
    }
    dirty_.clear();
}

void RecoveryController::flushNow() {
    timer_.stop();
    writeChanged();
    if (writer_) writer_->flush();
}

void RecoveryController::offerLeftCopies() {
    const std::string folder = recoveryFolder();
    if (folder.empty()) return;
    OrphanCopies left;
    left.collect(folder);
    for (const OrphanCopy& orphan : left.copies()) {
        const QString name =
            orphan.copy.path.empty() ? QStringLiteral("新建文档") : QString::fromStdString(orphan.copy.path);
        const QString when =
            QDateTime::fromSecsSinceEpoch(orphan.modified).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const auto answer = askYesNoCancel(
            QStringLiteral("发现上次未保存的文档:") + name + QStringLiteral("\r\n(恢复副本写于 ") + when +
            QStringLiteral(")\r\n是:恢复到新标签  否:丢弃  取消:下次启动再问"));
        if (answer == QMessageBox::Yes) {
            documents_.addRecovered(orphan.copy.path, orphan.copy.text, orphan.copy.caret);
            // Written into this editor's folder before the old copy goes.
            flushNow();
            left.forget(orphan);
        } else if (answer == QMessageBox::No) {
            left.forget(orphan);
        }
    }
    left.release();
}

}  // namespace ms
