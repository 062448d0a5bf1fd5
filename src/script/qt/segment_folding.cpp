/*
 * Sets up the editor's fold margin and keeps each line's fold level in step with the script
 * analysis, so every label line folds the lines after it up to the next label. Scintilla's
 * automatic folding handles clicks and re-shows lines, while setLevels only writes levels. Label
 * lines get a header level one below the base level and every other line gets the base level. A
 * model reset writes only label lines, and a segment edit rewrites every line of the re-parsed
 * segments. Fold-change notifications are masked while levels are written.
 */
#include "script/qt/segment_folding.h"

#include "editing/editor_numbers.h"
#include "editing/qt/editor_control.h"
#include "script/qt/script_analysis.h"

namespace ms {

namespace {
using Base = QsciScintillaBase;
}

SegmentFolding::SegmentFolding(ScriptAnalysis& analysis, EditorControl* editor, QObject* parent)
    : QObject(parent),
      analysis_(analysis),
      editor_(editor) {
    // Without an editor nothing is configured and no signal is connected, so setLevels is never
    // reached.
    if (!editor_) return;
    // QScintilla's own margin-click folding is left off: Scintilla's automatic folding does it.
    editor_->setFolding(QsciScintilla::NoFoldStyle, sci::kFoldMargin);
    // The fold margin becomes a clickable symbol margin, 14 pixels wide, that shows only the
    // folder markers.
    editor_->send(Base::SCI_SETMARGINTYPEN, sci::kFoldMargin, Base::SC_MARGIN_SYMBOL);
    editor_->send(Base::SCI_SETMARGINMASKN, sci::kFoldMargin, static_cast<long>(Base::SC_MASK_FOLDERS));
    editor_->send(Base::SCI_SETMARGINSENSITIVEN, sci::kFoldMargin, 1);
    editor_->send(Base::SCI_SETMARGINWIDTHN, sci::kFoldMargin, 14);
    // Each pair maps a Scintilla folder marker number to the box-style symbol it draws. The loop
    // below gives all seven white foreground and grey background.
    const int marks[][2] = {{Base::SC_MARKNUM_FOLDEROPEN, Base::SC_MARK_BOXMINUS},
                            {Base::SC_MARKNUM_FOLDER, Base::SC_MARK_BOXPLUS},
                            {Base::SC_MARKNUM_FOLDERSUB, Base::SC_MARK_VLINE},
                            {Base::SC_MARKNUM_FOLDERTAIL, Base::SC_MARK_LCORNER},
                            {Base::SC_MARKNUM_FOLDEREND, Base::SC_MARK_BOXPLUSCONNECTED},
                            {Base::SC_MARKNUM_FOLDEROPENMID, Base::SC_MARK_BOXMINUSCONNECTED},
                            {Base::SC_MARKNUM_FOLDERMIDTAIL, Base::SC_MARK_TCORNER}};
    for (const auto& m : marks) {
        editor_->send(Base::SCI_MARKERDEFINE, static_cast<unsigned long>(m[0]), m[1]);
        editor_->send(Base::SCI_MARKERSETFORE, static_cast<unsigned long>(m[0]), 0xFFFFFF);
        editor_->send(Base::SCI_MARKERSETBACK, static_cast<unsigned long>(m[0]), 0x808080);
    }
    editor_->send(Base::SCI_SETAUTOMATICFOLD,
                  Base::SC_AUTOMATICFOLD_SHOW | Base::SC_AUTOMATICFOLD_CLICK | Base::SC_AUTOMATICFOLD_CHANGE);
    // An edit reports the first re-parsed segment and how many segments now stand in its place.
    connect(&analysis_, &ScriptAnalysis::segmentsEdited, this,
            [this](int first, int count) { setLevels(first, count, false); });
    // A reset passes the whole segment range but writes only label lines.
    connect(&analysis_, &ScriptAnalysis::modelReset, this, [this] {
        if (const ScriptModel* model = analysis_.model()) setLevels(0, model->segmentCount(), true);
    });
}

void SegmentFolding::setLevels(int firstSegment, int count, bool labelLinesOnly) {
    const ScriptModel* model = analysis_.model();
    if (!model || !editor_) return;
    // With SC_FOLDLEVELBASE at 1024, a label line gets 1023 with the header flag. The following
    // lines at 1024 are deeper, so they fold under it until the next line at 1023.
    constexpr int kLabelLevel = (Base::SC_FOLDLEVELBASE - 1) | Base::SC_FOLDLEVELHEADERFLAG;
    const int lines = editor_->lineCount();
    // Reading first means lines whose level is already right cost no SCI_SETFOLDLEVEL.
    auto put = [this](int line, int level) {
        if (editor_->send(Base::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line)) != level)
            editor_->send(Base::SCI_SETFOLDLEVEL, static_cast<unsigned long>(line), level);
    };
    // Fold changes go unannounced: QScintilla's after-change path would count the characters
    // up to each changed line.
    const long mask = editor_->send(Base::SCI_GETMODEVENTMASK);
    // The mask is cleared only after both early returns, and it is restored after the loop.
    editor_->send(Base::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask & ~Base::SC_MOD_CHANGEFOLD));
    // The range is clipped to the model's segment count, so a count running past the end is
    // harmless.
    for (int s = firstSegment; s < firstSegment + count && s < model->segmentCount(); ++s) {
        const ScriptSegment& seg = model->segment(s);
        const int first = model->segmentFirstLine(s);
        // labelSpan.line counts from the segment's first line. A segment without a key gets -1,
        // which no k and no line index matches.
        const int label = seg.key.empty() ? -1 : seg.labelSpan.line;
        if (labelLinesOnly) {
            // Label lines beyond the editor's line count are skipped.
            if (label >= 0 && first + label < lines) put(first + label, kLabelLevel);
            continue;
        }
        // A line split off a label line took its level: every line of the segment is set.
        for (int k = 0; k < seg.lineCount && first + k < lines; ++k)
            put(first + k, k == label ? kLabelLevel : Base::SC_FOLDLEVELBASE);
    }
    editor_->send(Base::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
}

}  // namespace ms
