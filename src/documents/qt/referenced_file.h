#pragma once
// "打开文件" of the editor's context menu: opens the file that the script line holding the caret
// refers to ("#CALL [rel]", a "\QuestDiary\...txt" path, or an NPC list line "name map ...")
// under the server root of the browser page (编辑框6), in a new document tab (or the tab that
// holds the file already). A line that refers
// to nothing opens nothing and adds no tab; a missing file is reported by the open and leaves
// the new empty document. A path that leads out of the server root is refused with a message
// and adds no tab.
#include <string>

namespace ms {

class DocumentController;
class EditorControl;

// True when the line refers to a path: a document tab was added for it, or the tab of the
// document already holding its file was selected.
bool openReferencedFile(const EditorControl& editor, DocumentController& documents,
                        const std::string& serverRoot);

}  // namespace ms
