#pragma once
// WindowStyler: puts the colours of one refresh pass into the editor. Only the passes style the
// script, so instead of clearing the whole document each time it remembers the range it styled
// last (moved along with every insertion and deletion) and returns just that range to style 0.
// The editor then shows the same as after a whole-document clear, at a cost that follows the
// window, not the document. Bytes whose style does not change are not touched, so an idle pass
// causes no repaint. What it gave that range is kept beside it, moved along with the edits
// too (inserted text arrives with style 0), so a pass compares against that copy instead of
// reading the window's styles back from the editor on every key.
#include <QObject>

#include <string_view>
#include <vector>

#include "script/script_highlight.h"

namespace ms {

class EditorControl;

class WindowStyler : public QObject {
    Q_OBJECT
public:
    explicit WindowStyler(EditorControl* editor, QObject* parent = nullptr);

    // Styles [windowStart, windowEnd) and whatever the runs reach beyond it; everything styled
    // by an earlier call and outside that range goes back to style 0. windowText is the text of
    // [windowStart, windowEnd): long runs in it are cut into pieces (style_pieces.h).
    void apply(long windowStart, long windowEnd, std::string_view windowText,
               const std::vector<LineStyleRun>& words, const std::vector<BlockStyleRun>& blocks);

    // The range left styled by the last apply, as it stands after later edits.
    long styledStart() const { return styledStart_; }
    long styledEnd() const { return styledEnd_; }

private:
    void onModified(int position, int modificationType, int length);
    void restyle(long start, const std::vector<char>& styles);
    std::vector<char> heldStyles(long start, long end) const;  // what the editor holds there

    EditorControl* editor_;
    long styledStart_ = 0;
    long styledEnd_ = 0;
    std::vector<char> styled_;  // the editor's styles over [styledStart_, styledEnd_)
};

}  // namespace ms
