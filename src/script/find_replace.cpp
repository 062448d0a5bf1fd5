#include "script/find_replace.h"

#include "common/gbk_text.h"
#include "common/text_codec.h"

namespace ms {

namespace {

bool findFromCaret(TextBuffer& buffer, const std::string& utf8, long& start, long& end,
                   bool matchCase = true) {
    return buffer.findText(matchCase ? TextBuffer::kMatchCase : 0, buffer.currentPos(), buffer.length(), utf8,
                           start, end);
}

// A line inside a folded segment is unfolded first: the user asked to see it.
void scrollLineToTop(TextBuffer& buffer, int line) {
    const int shown = buffer.showLine(line);
    buffer.lineScroll(0, -buffer.lineCount());
    buffer.lineScroll(0, shown);
}

}  // namespace

int requestedLine(const std::string& utf8) { return readIntegerWide(toGbk(utf8)); }

FindOutcome findOrGoToLine(TextBuffer& buffer, const std::string& utf8, bool matchCase) {
    if (utf8.empty()) return FindOutcome::Nothing;
    int line = requestedLine(utf8);
    if (line > 0) {
        scrollLineToTop(buffer, line - 1);
        return FindOutcome::WentToLine;
    }
    long start = 0, end = 0;
    if (!findFromCaret(buffer, utf8, start, end, matchCase)) return FindOutcome::NotFound;
    buffer.setSel(start, end);
    scrollLineToTop(buffer, buffer.lineFromPosition(start));
    return FindOutcome::Found;
}

int replaceAllFromCaret(TextBuffer& buffer, const std::string& find, const std::string& with) {
    if (find.empty()) return 0;
    // Left-to-right, non-overlapping matches in the text after the caret are exactly what a
    // find-and-replace-selection loop resuming after each inserted text would meet. Building the
    // new span here and putting it in as one edit keeps a run over a large script linear: the
    // editor pays per modification in proportion to the document.
    const long from = buffer.currentPos();
    const std::string tail = buffer.textRange(from, buffer.length());
    int count = 0;
    size_t first = std::string::npos, last = 0;
    std::string span;
    for (size_t p = tail.find(find); p != std::string::npos; p = tail.find(find, last)) {
        if (first == std::string::npos) first = p;
        else span.append(tail, last, p - last);
        span += with;
        last = p + find.size();
        ++count;
    }
    if (count == 0) return 0;
    buffer.setSel(from + static_cast<long>(first), from + static_cast<long>(last));
    buffer.replaceSelection(span);
    return count;
}

bool replaceOnceFromCaret(TextBuffer& buffer, const std::string& find, const std::string& with) {
    long start = 0, end = 0;
    if (find.empty() || !findFromCaret(buffer, find, start, end)) return false;
    buffer.setSel(start, end);
    buffer.replaceSelection(with);
    return true;
}

std::string replaceAllReport(int count) { return "替换完华!\r\n总共替换" + std::to_string(count) + "次"; }

}  // namespace ms
