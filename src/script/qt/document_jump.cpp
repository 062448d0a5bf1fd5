/*
 * Thin helpers that find, show and place the caret within documents for the navigation features; a
 * file that is already open reuses its tab, and only otherwise is it read into a new one.
 */
#include "script/qt/document_jump.h"

#include "common/path_resolve.h"
#include "documents/qt/document_controller.h"
#include "editing/qt/editor_control.h"

namespace ms {

int documentOfFile(const DocumentController& documents, const std::string& path) {
    return documents.documentOfFile(path);
}

bool showFileDocument(DocumentController& documents, const std::string& path) {
    // A nonzero number means the file is open; success is judged by whether the switch actually
    // made that document current.
    if (const int open = documentOfFile(documents, path)) {
        if (open != documents.current()) documents.switchTo(open);
        return documents.current() == open;
    }
    const int before = documents.count();
    documents.addFromPath(resolvePath(path));
    return documents.count() > before;
}

void moveCaretTo(EditorControl& editor, int line, int column) {
    if (line < 0 || line >= editor.lineCount()) return;
    const long start = editor.positionFromLine(line);
    const long end = editor.lineEndPosition(line);
    long pos = start;
    if (column > 0) {
        // The column counts characters, not bytes; a result at or before the line start, or past
        // its end, clamps to the line's end.
        pos = editor.send(QsciScintillaBase::SCI_POSITIONRELATIVE, static_cast<unsigned long>(start), column);
        if (pos <= start || pos > end) pos = end;
    }
    editor.send(QsciScintillaBase::SCI_ENSUREVISIBLEENFORCEPOLICY, static_cast<unsigned long>(line));
    editor.gotoPos(pos);
}

}  // namespace ms
