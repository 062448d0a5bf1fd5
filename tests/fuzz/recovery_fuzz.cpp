// Random bytes into the readers of what a crash leaves behind (the unfinished-save record, the
// recovery copy and its journal), and UTF-16 files of any bytes through a read and a save.
#include <string>

#include "common/file_io.h"
#include "common/file_text.h"
#include "documents/recovery_journal.h"
#include "documents/recovery_store.h"
#include "fuzz_target.h"

namespace {

std::string_view bytesOf(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input split in three at its first two bytes' values.
void split3(std::string_view in, std::string_view& a, std::string_view& b, std::string_view& c) {
    const size_t first = in.empty() ? 0 : static_cast<unsigned char>(in[0]) % (in.size() + 1);
    a = in.substr(0, first);
    std::string_view rest = in.substr(first);
    const size_t second = rest.empty() ? 0 : static_cast<unsigned char>(rest[0]) % (rest.size() + 1);
    b = rest.substr(0, second);
    c = rest.substr(second);
}

// Any bytes are read without harm; a record as written reads back whole, and no part of it cut
// off at the end is ever taken for a record.
void unfinishedSaveRecord(const uint8_t* data, size_t size) {
    const std::string_view in = bytesOf(data, size);
    ms::UnfinishedSave save;
    ms::parseUnfinishedSaveRecord(in, save);
    std::string_view name, old, next;
    split3(in, name, old, next);
    const std::string target = "/" + std::string(name.substr(0, name.find('\0')));
    const std::string record = ms::unfinishedSaveRecord(target, old, next);
    if (!ms::parseUnfinishedSaveRecord(record, save) || save.target != target || save.oldBytes != old ||
        save.newSize != next.size())
        __builtin_trap();
    const size_t cut = size == 0 ? 0 : data[size - 1] % record.size();
    if (ms::parseUnfinishedSaveRecord(std::string_view(record).substr(0, cut), save)) __builtin_trap();
}

// Any bytes as a copy, and as its journal; a copy as written reads back, and a cut one does not.
void recoveryCopy(const uint8_t* data, size_t size) {
    const std::string_view in = bytesOf(data, size);
    ms::RecoveryCopy copy;
    if (ms::parseRecoveryCopy(in, copy))
        ms::applyRecoveryJournal(in.substr(in.size() / 2), copy.base, copy.text, copy.caret);
    std::string journalText = "x";
    long caret = 0;
    ms::applyRecoveryJournal(in, 0, journalText, caret);
    ms::applyRecoveryJournal(ms::recoveryJournalHeader(7) + std::string(in), 7, journalText, caret);

    std::string_view path, encoding, text;
    split3(in, path, encoding, text);
    ms::RecoveryCopy meta;
    meta.path = path.empty() ? std::string() : "/" + std::string(path);
    meta.encoding = encoding;
    meta.caret = size;
    meta.lineEnd = static_cast<ms::LineEnd>(size % 3);
    meta.disk = ms::DiskStamp{size % 2 == 1, size, -static_cast<int64_t>(size), size * 31};
    const std::string whole = ms::recoveryHeader(meta, text.size()) + std::string(text);
    ms::RecoveryCopy back;
    if (!ms::parseRecoveryCopy(whole, back) || back.path != meta.path || back.text != text ||
        back.lineEnd != meta.lineEnd || back.disk.known != meta.disk.known)
        __builtin_trap();
    if (ms::parseRecoveryCopy(std::string_view(whole).substr(0, whole.size() - 1), back)) __builtin_trap();
}

// A UTF-16 file of any bytes, either byte order, with or without its signature, saves back to
// the very same bytes, and the save counts nothing as lost.
void utf16RoundTrip(const uint8_t* data, size_t size) {
    const std::string_view in = bytesOf(data, size);
    for (ms::TextEncoding encoding : {ms::TextEncoding::Utf16Le, ms::TextEncoding::Utf16Be}) {
        const ms::FileText read = ms::decodeFileBytesAs(in, encoding);
        size_t lost = 1;
        if (ms::encodeFileText(read.text, read.encoding, &lost) != in || lost != 0) __builtin_trap();
        // The text typed after it: every character that is one survives.
        const std::string typed = read.text + "\xe6\xb5\x8b";
        ms::encodeFileText(typed, read.encoding, &lost);
    }
}

}  // namespace

MS_FUZZ_TARGET(unfinished_save_record, unfinishedSaveRecord);
MS_FUZZ_TARGET(recovery_copy, recoveryCopy);
MS_FUZZ_TARGET(utf16_round_trip, utf16RoundTrip);
