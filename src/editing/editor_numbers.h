#pragma once
// Every style, indicator, marker and margin number the program hands to Scintilla. Each feature
// takes its numbers from here, so two features never share one by accident and a test names what
// it looks for. Scintilla's own styles start at 32; indicators below 8 belong to lexers, which
// the editor does not use; markers 25 to 31 are Scintilla's folding markers (SC_MARKNUM_FOLDER*).
namespace ms::sci {

// Styles of the text, set by the highlighting of the visible window (script_highlight.h).
inline constexpr int kPlainStyle = 0;
inline constexpr int kRedStyle = 5;  // coloured at start-up, applied by no feature yet
inline constexpr int kDialogBlockStyle = 6;
inline constexpr int kCommandWordStyle = 9;
// Scintilla's own styles the editor's look changes.
inline constexpr int kDefaultStyle = 32;     // STYLE_DEFAULT: font and size every style starts from
inline constexpr int kLineNumberStyle = 33;  // STYLE_LINENUMBER
// The twin of style s (s < 32) draws like s and is s + kTwinStyleOffset (style_pieces.h).
inline constexpr int kTwinStyleOffset = 64;

// Indicators of the problems page's squiggles: an error, a warning and a note, in that order.
inline constexpr int kErrorIndicator = 20;
inline constexpr int kWarningIndicator = 21;
inline constexpr int kNoteIndicator = 22;

// Markers.
inline constexpr int kLockedLineMarker = 1;  // the line the dialog preview reads from

// Margins.
inline constexpr int kLineNumberMargin = 0;
inline constexpr int kMarkerMargin = 1;  // shows kLockedLineMarker
inline constexpr int kFoldMargin = 2;

}  // namespace ms::sci
