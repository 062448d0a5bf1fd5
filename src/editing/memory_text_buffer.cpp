/*
 * Keeps the text, the caret and anchor, and the first visible line in memory. Every line query
 * rebuilds the line-start list from the text, so a query costs a full scan and no cache can go
 * stale after an edit. Edits keep the caret and anchor in step with the text, and every position
 * passed in is first clamped to 0 through length().
 */
#include "editing/memory_text_buffer.h"

#include <cctype>

namespace ms {

namespace {

enum class CharClass { Space, Word, Punctuation };

// Bytes of 0x80 and above count as word characters, so a run of UTF-8 Chinese text makes one word.
CharClass classOf(unsigned char c) {
    if (c >= 0x80 || std::isalnum(c) || c == '_') return CharClass::Word;
    if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return CharClass::Space;
    return CharClass::Punctuation;
}

unsigned char foldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

}  // namespace

long MemoryTextBuffer::clamp(long pos) const { return std::clamp(pos, 0L, length()); }

// A CR LF pair counts as one line end. For "a\r\nb\rc" the starts are {0,3,5}. Text ending in a
// line end gets a final empty line: "a\n" gives {0,2}, so lineCount() is 2.
std::vector<long> MemoryTextBuffer::lineStarts() const {
    std::vector<long> starts{0};
    for (size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ++i;
        if (text_[i] == '\r' || text_[i] == '\n') starts.push_back(static_cast<long>(i + 1));
    }
    return starts;
}

std::string MemoryTextBuffer::textRange(long start, long end) const {
    start = clamp(start);
    end = clamp(end);
    return end > start ? text_.substr(start, end - start) : std::string();
}

int MemoryTextBuffer::lineCount() const { return static_cast<int>(lineStarts().size()); }

int MemoryTextBuffer::lineFromPosition(long pos) const {
    std::vector<long> starts = lineStarts();
    pos = clamp(pos);
    auto it = std::upper_bound(starts.begin(), starts.end(), pos);
    return static_cast<int>(it - starts.begin()) - 1;
}

long MemoryTextBuffer::positionFromLine(int line) const {
    std::vector<long> starts = lineStarts();
    if (line < 0) return 0;
    if (line >= static_cast<int>(starts.size())) return length();
    return starts[line];
}

long MemoryTextBuffer::lineEndPosition(int line) const {
    std::vector<long> starts = lineStarts();
    if (line < 0) return 0;
    if (line >= static_cast<int>(starts.size())) return length();
    long end = line + 1 < static_cast<int>(starts.size()) ? starts[line + 1] : length();
    while (end > starts[line] && (text_[end - 1] == '\n' || text_[end - 1] == '\r')) --end;
    return end;
}

std::string MemoryTextBuffer::lineText(int line) const {
    if (line < 0 || line >= lineCount()) return {};
    long start = positionFromLine(line);
    long end = line + 1 < lineCount() ? positionFromLine(line + 1) : length();
    return text_.substr(start, end - start);
}

void MemoryTextBuffer::setSel(long anchor, long caret) {
    anchor_ = clamp(anchor);
    // A negative caret means the end of the text, while a negative anchor clamps to 0.
    caret_ = caret < 0 ? length() : clamp(caret);
}

void MemoryTextBuffer::insertTextAt(long pos, const std::string& utf8) {
    pos = clamp(pos);
    text_.insert(static_cast<size_t>(pos), utf8);
    long n = static_cast<long>(utf8.size());
    // Only a position strictly after pos moves. A caret sitting at pos stays before the inserted
    // text, which insertTag relies on.
    if (caret_ > pos) caret_ += n;
    if (anchor_ > pos) anchor_ += n;
}

void MemoryTextBuffer::replaceSelection(const std::string& utf8) {
    long start = selectionStart();
    text_.replace(static_cast<size_t>(start), static_cast<size_t>(selectionEnd() - start), utf8);
    // The selection collapses to just after the inserted text.
    caret_ = anchor_ = start + static_cast<long>(utf8.size());
}

void MemoryTextBuffer::clear() {
    long start = selectionStart();
    long end = selectionEnd();
    // With an empty selection, one character is deleted forward. For the bytes C3 A9 both bytes
    // go, and "\r\n" goes as one unit. At the end of the text nothing is deleted.
    if (start == end && end < length()) {
        // One whole character: a UTF-8 sequence, or CR LF as one line end.
        ++end;
        if (text_[start] == '\r' && end < length() && text_[end] == '\n') ++end;
        while (end < length() && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) ++end;
    }
    text_.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
    caret_ = anchor_ = start;
}

void MemoryTextBuffer::lineScroll(int, int lines) {
    // The columns argument is ignored. The first visible line stays between 0 and the last line.
    firstVisible_ = std::clamp(firstVisible_ + lines, 0, std::max(0, lineCount() - 1));
}

bool MemoryTextBuffer::findText(int flags, long start, long end, const std::string& utf8, long& foundStart,
                                long& foundEnd) {
    start = clamp(start);
    end = clamp(end);
    long n = static_cast<long>(utf8.size());
    // An empty search string never matches.
    if (n == 0) return false;
    auto classAt = [&](long i) { return classOf(static_cast<unsigned char>(text_[i])); };
    for (long i = start; i + n <= end; ++i) {
        bool same = true;
        for (long k = 0; k < n && same; ++k) {
            unsigned char a = static_cast<unsigned char>(text_[i + k]);
            unsigned char b = static_cast<unsigned char>(utf8[k]);
            // Without kMatchCase, only ASCII letters fold; other bytes must be equal.
            same = (flags & kMatchCase) ? a == b : foldAscii(a) == foldAscii(b);
        }
        if (!same) continue;
        if (flags & kWholeWord) {
            CharClass first = classAt(i);
            CharClass last = classAt(i + n - 1);
            // A whole-word match needs a non-space class at each end, and a different class, or
            // the text's edge, just outside. For example, "ab" in "xab" fails because "x" is in
            // the same class as "a".
            bool wordStart = first != CharClass::Space && (i == 0 || classAt(i - 1) != first);
            bool wordEnd = last != CharClass::Space && (i + n == length() || classAt(i + n) != last);
            if (!wordStart || !wordEnd) continue;
        }
        foundStart = i;
        foundEnd = i + n;
        return true;
    }
    return false;
}

}  // namespace ms
