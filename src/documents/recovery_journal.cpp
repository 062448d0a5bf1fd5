/*
 * Builds journal text (a header naming the base, then CRC-checked batches of edits) and replays it
 * onto a whole copy's text. Replay takes batches in order and parses every edit of a batch against
 * the running length before GapText applies any, so a batch lands whole or not at all.
 */
#include "documents/recovery_journal.h"

#include "common/checksum.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

namespace ms {

namespace {

constexpr std::string_view kJournalMagic = "mirscript-journal 1 ";
constexpr std::string_view kBatch = "batch ";

// Reads a decimal number ended by `end`, advancing rest past the terminator.
bool takeNumber(std::string_view& rest, char end, uint64_t& value) {
    const char* first = rest.data();
    const char* last = rest.data() + rest.size();
    const auto [p, ec] = std::from_chars(first, last, value);
    // Fails on no digits, a value past uint64_t, input ending at the digits, or another
    // terminator; from_chars takes no sign, so "-1" fails.
    if (ec != std::errc() || p == first || p == last || *p != end) return false;
    rest.remove_prefix(static_cast<size_t>(p - first) + 1);
    return true;
}

// The text with a movable gap: edits near each other, as typing makes them, cost only the
// distance between them instead of a move of the whole tail.
class GapText {
public:
    // The text starts wholly before the gap; afterReversed_ holds what follows the gap back to
    // front, so work next to the gap happens at the strings' ends.
    explicit GapText(std::string text)
        : before_(std::move(text)) {}
    size_t size() const { return before_.size() + afterReversed_.size(); }
    void replace(size_t position, size_t removed, std::string_view inserted) {
        moveGap(position);
        // The removed bytes are the last of afterReversed_; parsePayload has already checked that
        // they exist.
        afterReversed_.resize(afterReversed_.size() - removed);
        before_.append(inserted);
    }
    std::string take() {
        before_.append(afterReversed_.rbegin(), afterReversed_.rend());
        afterReversed_.clear();
        return std::move(before_);
    }

private:
    void moveGap(size_t position) {
        if (position < before_.size()) {
            const size_t n = before_.size() - position;
            // For before_ "abcdef" and position 4, n is 2: "fe" goes onto afterReversed_ and
            // before_ becomes "abcd".
            afterReversed_.append(before_.rbegin(), before_.rbegin() + static_cast<std::ptrdiff_t>(n));
            before_.resize(position);
        } else if (position > before_.size()) {
            const size_t n = position - before_.size();
            before_.append(afterReversed_.rbegin(), afterReversed_.rbegin() + static_cast<std::ptrdiff_t>(n));
            afterReversed_.resize(afterReversed_.size() - n);
        }
    }
    std::string before_;
    std::string afterReversed_;
};

struct ParsedEdit {
    size_t position;
    size_t removed;
    std::string_view inserted;
};

// Parses a payload and checks every edit against the length the text has at that point.
bool parsePayload(std::string_view payload, size_t length, std::vector<ParsedEdit>& edits) {
    edits.clear();
    while (!payload.empty()) {
        uint64_t position = 0, removed = 0, inserted = 0;
        if (!takeNumber(payload, ' ', position) || !takeNumber(payload, ' ', removed) ||
            !takeNumber(payload, '\n', inserted) || inserted > payload.size())
            return false;
        // A subtraction, so a huge removed cannot wrap: length 5 and position 3 allow removed up
        // to 2.
        if (position > length || removed > length - position) return false;
        edits.push_back({static_cast<size_t>(position), static_cast<size_t>(removed),
                         payload.substr(0, static_cast<size_t>(inserted))});
        payload.remove_prefix(static_cast<size_t>(inserted));
        // Each later edit is checked against the text the earlier ones leave: "3 1 2\nxy" on
        // length 5 leaves 6.
        length = length - static_cast<size_t>(removed) + static_cast<size_t>(inserted);
    }
    return true;
}

}  // namespace

std::string recoveryJournalHeader(uint64_t base) {
    return std::string(kJournalMagic) + std::to_string(base) + "\n";
}

std::string recoveryJournalBatch(const std::vector<RecoveryEdit>& edits, long caret) {
    if (edits.empty()) return {};
    std::string payload;
    for (const RecoveryEdit& e : edits) {
        // Negative values go out as 0, as the reader takes only unsigned numbers.
        payload += std::to_string(std::max(0L, e.position));
        payload += ' ';
        payload += std::to_string(std::max(0L, e.removed));
        payload += ' ';
        payload += std::to_string(e.inserted.size());
        payload += '\n';
        payload += e.inserted;
    }
    std::string out(kBatch);
    out += std::to_string(payload.size());
    out += ' ';
    out += std::to_string(std::max(0L, caret));
    out += ' ';
    out += std::to_string(crc32Of(payload));
    out += '\n';
    out += payload;
    return out;
}

bool applyRecoveryJournal(std::string_view journal, uint64_t base, std::string& text, long& caret) {
    if (journal.substr(0, kJournalMagic.size()) != kJournalMagic) return false;
    journal.remove_prefix(kJournalMagic.size());
    uint64_t named = 0;
    // A journal for another base is refused before text is moved from, so text stays as it was.
    if (!takeNumber(journal, '\n', named) || named != base) return false;
    GapText working(std::move(text));
    std::vector<ParsedEdit> edits;
    while (journal.substr(0, kBatch.size()) == kBatch) {
        std::string_view rest = journal.substr(kBatch.size());
        uint64_t size = 0, batchCaret = 0, crc = 0;
        if (!takeNumber(rest, ' ', size) || !takeNumber(rest, ' ', batchCaret) ||
            !takeNumber(rest, '\n', crc) || size > rest.size())
            break;
        const std::string_view payload = rest.substr(0, static_cast<size_t>(size));
        if (crc32Of(payload) != crc || !parsePayload(payload, working.size(), edits)) break;
        for (const ParsedEdit& e : edits) working.replace(e.position, e.removed, e.inserted);
        // The caret is clamped to the text's size.
        caret = static_cast<long>(std::min<uint64_t>(batchCaret, working.size()));
        journal = rest.substr(static_cast<size_t>(size));
    }
    text = working.take();
    return true;
}

}  // namespace ms
