#pragma once
// Moving between documents and places for the navigation features. showFileDocument brings up
// the document of a file: its tab when one is open (compared by the file's identity), else a new tab
// reading it; false when the file cannot be read. moveCaretTo puts the caret at a character
// column of a line, clamped to the line, and unfolds it.
#include <string>

namespace ms {

class DocumentController;
class EditorControl;

bool showFileDocument(DocumentController& documents, const std::string& path);
// The document number holding path, 0 when none is open.
int documentOfFile(const DocumentController& documents, const std::string& path);
void moveCaretTo(EditorControl& editor, int line, int column);

}  // namespace ms
