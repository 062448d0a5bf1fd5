#pragma once
// Recovery journal: the edits made to a document since its last full recovery copy, so a large
// document is copied whole only now and then and each pause in typing appends a few bytes.
// A journal names the copy it extends by that copy's base number; it is a header line followed
// by batches, each batch the edits of one write with the caret after them and a CRC-32 of its
// payload. A batch is applied whole or not at all: reading stops at the first batch that is torn,
// fails its check or does not fit the text, so a restore always yields a state the editor had.
//   mirscript-journal 1 <base>\n
//   batch <payload bytes> <caret> <crc32>\n <payload>
//   payload: for each edit "<position> <removed> <inserted bytes>\n<inserted bytes>"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ms {

// One change of the text: `removed` bytes at `position` are replaced by `inserted`.
struct RecoveryEdit {
    long position = 0;
    long removed = 0;
    std::string inserted;
};

std::string recoveryJournalHeader(uint64_t base);
// One batch; empty when there is nothing to record.
std::string recoveryJournalBatch(const std::vector<RecoveryEdit>& edits, long caret);

// Applies the journal to the copy's text when it names `base` (else leaves text alone and
// returns false). Positions out of range end the reading as a torn batch does.
bool applyRecoveryJournal(std::string_view journal, uint64_t base, std::string& text, long& caret);

}  // namespace ms
