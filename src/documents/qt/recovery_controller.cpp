#include "documents/qt/recovery_controller.h"

#include <QDateTime>

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

#include "common/file_text.h"
#include "common/page_buffer.h"
#include "common/qt/message_box.h"
#include "common/utf8_path.h"
#include "documents/qt/document_controller.h"
#include "documents/recovery_store.h"
#include "documents/recovery_writer.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/editor_snapshot.h"

namespace ms {

namespace {
// The copy names the file in full: a later editor may start in any folder.
std::string absoluteDocumentPath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(pathFromUtf8(path), ec);
    return ec ? path : utf8FromPath(absolute.lexically_normal());
}
}  // namespace

RecoveryController::RecoveryController(DocumentController& documents, EditorControl& editor, QObject* parent)
    : QObject(parent),
      documents_(documents),
      editor_(editor) {
    setObjectName(QStringLiteral("recovery"));
    const std::string folder = recoveryFolder(&unavailable_);
    if (!folder.empty()) {
        instance_ = std::make_unique<RecoveryInstance>(folder);
        if (instance_->valid()) writer_ = std::make_unique<RecoveryWriter>(*instance_);
        else instance_.reset();
        if (!writer_) unavailable_ = folder + ": cannot be written";
    }
    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, &RecoveryController::writeChanged);
    connect(&editor_, &EditorControl::textEdited, this, &RecoveryController::onEdited);
    connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length, int, int, int, int, int, int) {
                onModified(position, type, text, length);
            });
    connect(&documents_, &DocumentController::documentStateChanged, this, &RecoveryController::reconcile);
    spareTimer_.setSingleShot(true);
    spareTimer_.setInterval(0);
    connect(&spareTimer_, &QTimer::timeout, this, &RecoveryController::prepareSpare);
    // The files named on the command line were loaded before this controller existed.
    prepareSpare();
}

RecoveryController::~RecoveryController() = default;

bool RecoveryController::active() const { return writer_ != nullptr; }

void RecoveryController::onEdited() {
    if (!writer_ || editor_.loading()) return;
    dirty_.insert(documents_.documents().at(documents_.current()).id);
    // Not restarted by later edits: steady typing is still copied every kDelayMs.
    if (!timer_.isActive()) timer_.start();
}

uint64_t RecoveryController::newBase() {
    // Random start: a journal left by an earlier run never names a base of this one.
    // Kept below 2^62, so it reads back through the copy's signed number fields.
    if (nextBase_ == 0) nextBase_ = (std::mt19937_64(std::random_device{}())() >> 2) | 1;
    return nextBase_++;
}

void RecoveryController::onModified(int position, int type, const char* text, int length) {
    constexpr int kText = QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT;
    if (!writer_ || !(type & kText)) return;
    const long id = documents_.documents().at(documents_.current()).id;
    // A load replaces the text without reporting what it was; another document's edits do not
    // belong to this journal.
    if (editor_.loading() || id != journal_.id) {
        if (editor_.loading()) spareTimer_.start();
        journal_.valid = false;
        journal_.edits.clear();
        return;
    }
    if (!journal_.valid) return;
    if (type & QsciScintillaBase::SC_MOD_INSERTTEXT) {
        const std::string_view bytes(text ? text : "", text ? static_cast<size_t>(length) : 0);
        if (bytes.size() != static_cast<size_t>(length)) {
            journal_.valid = false;  // an insertion whose bytes were not reported
            journal_.edits.clear();
            return;
        }
        // Typing continues the previous insertion: one edit per run of keys.
        if (!journal_.edits.empty()) {
            RecoveryEdit& last = journal_.edits.back();
            if (position == last.position + static_cast<long>(last.inserted.size())) {
                last.inserted.append(bytes);
                return;
            }
        }
        journal_.edits.push_back({position, 0, std::string(bytes)});
    } else {
        journal_.edits.push_back({position, length, {}});
    }
}

void RecoveryController::prepareSpare() {
    // Taken in any case: whatever is not made the block is freed here and now.
    std::string loaded = documents_.takeLoadedTextMemory();
    const long length = editor_.length();
    if (!writer_ || length < kJournalFrom) {
        spare_ = PageBuffer();
        return;
    }
    // Room for the header and for what is typed before the copy; the block grows to whole
    // huge pages anyway.
    const size_t wanted = static_cast<size_t>(length) + (size_t{1} << 20);
    if (spare_.capacity() >= wanted) return;
    spare_ = PageBuffer();
    // The load's decoded text is as long as the document and was written a moment ago: made
    // the block, it needs no memory of its own. Decoding reserves room to spare, so growing it
    // to the block's size stays in place.
    // A page more on either side, for the block starts and ends on page boundaries inside it.
    if (loaded.capacity() >= wanted + 2 * PageBuffer::kPage) {
        loaded.resize(wanted + 2 * PageBuffer::kPage);
        spare_ = PageBuffer(std::move(loaded));
        if (spare_.capacity() >= wanted) return;
        spare_ = PageBuffer();
    }
    std::string().swap(loaded);
    spare_ = PageBuffer(wanted);
    spare_.prefault();
}

PageBuffer RecoveryController::takeImageBlock(size_t bytes) {
    if (spare_.capacity() >= bytes) return std::move(spare_);
    // The document outgrew its block before the copy: keeping it would only hold the memory.
    spare_ = PageBuffer();
    return PageBuffer(bytes);
}

void RecoveryController::reconcile() {
    if (!writer_) return;
    const DocumentSet& set = documents_.documents();
    for (auto it = stored_.begin(); it != stored_.end();) {
        const int i = set.indexOfId(*it);
        if (i == 0 || set.at(i).saved) {
            if (*it == journal_.id) journal_ = Journal{};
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
    // A change still waiting to be reported would be missing from the journal's edits.
    editor_.send(QsciScintillaBase::SCI_GETLENGTH);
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
        copy.path = absoluteDocumentPath(entry.path);
        copy.encoding = encodingName(entry.encoding);
        copy.lineEnd = entry.lineEnd;
        copy.disk = entry.disk;
        if (i == documents_.current()) {
            const long length = editor_.length();
            const bool journalOn = journal_.valid && journal_.id == id && stored_.count(id) &&
                                   !writer_->wholeCopyNeeded(id) && length >= kJournalFrom &&
                                   journal_.bytes < std::max(kJournalFrom, length / 4);
            if (journalOn) {
                std::string batch = recoveryJournalBatch(journal_.edits, editor_.currentPos());
                journal_.edits.clear();
                journal_.bytes += static_cast<long>(batch.size());
                writer_->appendJournal(id, journal_.base, std::move(batch));
                continue;
            }
            copy.caret = editor_.currentPos();
            copy.base = newBase();
            journal_ = Journal{id, copy.base, length >= kJournalFrom, 0, {}};
            // The copy's file is laid out in one page-aligned block: filling it faults in a few
            // huge pages, and the writer hands it to the disk without a pass through the cache.
            const std::string header = recoveryHeader(copy, static_cast<size_t>(length));
            PageBuffer image = takeImageBlock(header.size() + static_cast<size_t>(length));
            if (image.append(header) && appendEditorText(editor_, image) &&
                image.size() == header.size() + static_cast<size_t>(length)) {
                writer_->write(id, std::move(copy), std::move(image));
                stored_.insert(id);
                continue;
            }
            copy.text = editorTextSnapshot(editor_);
        } else {
            if (id == journal_.id) journal_ = Journal{};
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
    if (!writer_ && !unavailable_.empty()) {
        // Without copies a crash loses every unsaved edit: the user must know, once per run.
        info(QStringLiteral("无法保留恢复副本,本次运行中程序意外退出时未保存的修改将丢失:\r\n") +
             QString::fromStdString(unavailable_));
        unavailable_.clear();
    }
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
            documents_.addRecovered(orphan.copy);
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
