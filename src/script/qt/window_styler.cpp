#include "script/qt/window_styler.h"

#include <algorithm>

#include "editing/qt/editor_control.h"
#include "editing/style_changes.h"
#include "editing/style_pieces.h"

namespace ms {

WindowStyler::WindowStyler(EditorControl* editor, QObject* parent)
    : QObject(parent),
      editor_(editor) {
    connect(editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                onModified(position, type, length);
            });
}

void WindowStyler::onModified(int position, int type, int length) {
    if (length <= 0) return;
    const long pos = position;
    const long n = length;
    if (type & QsciScintillaBase::SC_MOD_INSERTTEXT) {
        // Inserted text arrives with style 0; the styled bytes after it move along.
        if (pos >= styledStart_ && pos < styledEnd_)
            styled_.insert(styled_.begin() + (pos - styledStart_), static_cast<size_t>(n), 0);
        if (pos < styledStart_) styledStart_ += n;
        if (pos < styledEnd_) styledEnd_ += n;
    } else if (type & QsciScintillaBase::SC_MOD_DELETETEXT) {
        const long from = std::max(pos, styledStart_);
        const long to = std::min(pos + n, styledEnd_);
        if (from < to)
            styled_.erase(styled_.begin() + (from - styledStart_), styled_.begin() + (to - styledStart_));
        auto map = [&](long x) { return x <= pos ? x : (x >= pos + n ? x - n : pos); };
        styledStart_ = map(styledStart_);
        styledEnd_ = map(styledEnd_);
    }
}

std::vector<char> WindowStyler::heldStyles(long start, long end) const {
    const long from = std::max(start, styledStart_);
    const long to = std::min(end, styledEnd_);
    if (from >= to || styled_.size() != static_cast<size_t>(styledEnd_ - styledStart_))
        return editor_->stylesIn(start, end);
    // Only what lies outside the kept range (text typed just past its end) is read back.
    std::vector<char> held;
    held.reserve(static_cast<size_t>(end - start));
    if (start < from) held = editor_->stylesIn(start, from);
    held.insert(held.end(), styled_.begin() + (from - styledStart_), styled_.begin() + (to - styledStart_));
    if (to < end) {
        const std::vector<char> tail = editor_->stylesIn(to, end);
        held.insert(held.end(), tail.begin(), tail.end());
    }
    return held;
}

void WindowStyler::restyle(long start, const std::vector<char>& styles) {
    if (styles.empty()) return;
    // Scintilla repaints the whole of a run once any byte of it changes: only the bytes whose
    // style differs are styled, so a key typed into a long dialog block repaints its own line.
    const std::vector<char> held = heldStyles(start, start + static_cast<long>(styles.size()));
    for (const StyleRun& run : styleChanges(held, styles)) {
        editor_->startStyling(start + run.offset);
        editor_->setStyling(run.length, run.style);
    }
}

void WindowStyler::apply(long windowStart, long windowEnd, std::string_view windowText,
                         const std::vector<LineStyleRun>& words, const std::vector<BlockStyleRun>& blocks) {
    const long length = editor_->length();
    struct Span {
        long start, end;
        int style;
    };
    std::vector<Span> spans;
    spans.reserve(words.size() + blocks.size());
    for (const LineStyleRun& r : words) {
        const long s = editor_->positionFromLine(r.line);
        spans.push_back({s, s + r.length, r.style});
    }
    for (const BlockStyleRun& b : blocks) {
        const long s = editor_->positionFromLine(b.firstLine);
        const long e = editor_->lineEndPosition(b.lastLine) + (b.plusOne ? 1 : 0);
        spans.push_back({s, e, sci::kDialogBlockStyle});
    }
    long start = std::clamp(windowStart, 0L, length);
    long end = std::clamp(windowEnd, start, length);
    for (Span& s : spans) {
        // A run may ask for a byte past the end of the document; the editor would then drop the
        // whole run, so it stops at the end instead.
        s.start = std::clamp(s.start, 0L, length);
        s.end = std::clamp(s.end, s.start, length);
        start = std::min(start, s.start);
        end = std::max(end, s.end);
    }

    // What the previous pass styled outside this window goes back to plain.
    const long oldStart = std::clamp(styledStart_, 0L, length);
    const long oldEnd = std::clamp(styledEnd_, oldStart, length);
    if (oldStart < start)
        restyle(oldStart, std::vector<char>(static_cast<size_t>(std::min(oldEnd, start) - oldStart), 0));
    if (oldEnd > end) {
        const long from = std::max(oldStart, end);
        restyle(from, std::vector<char>(static_cast<size_t>(oldEnd - from), 0));
    }

    // Command words first, dialog blocks over them.
    std::vector<char> styles(static_cast<size_t>(end - start), 0);
    for (const Span& s : spans)
        std::fill(styles.begin() + (s.start - start), styles.begin() + (s.end - start),
                  static_cast<char>(s.style));
    // The window's text starts where the styles do: the runs never start above the window.
    if (start == windowStart) cutLongRuns(windowText, styles);
    restyle(start, styles);
    styledStart_ = start;
    styledEnd_ = end;
    styled_ = std::move(styles);
}

}  // namespace ms
