#pragma once
// "打开文件" of the editor's context menu: opens the file that the script line holding the caret
// refers to ("#CALL [rel]", a "\QuestDiary\...txt" path, or an NPC list line "name map ...")
// under the server root of the browser page (编辑框6), in a new document tab. A line that refers
// to nothing opens nothing and adds no tab; a missing file is reported by the open and leaves
// the new empty document. A path that leads out of the server root is refused with a message
// and adds no tab.
#include <string>

namespace ms {

class DocumentController;
class EditorControl;

// True when a document tab was added for a path that serverRoot's line refers to.
bool openReferencedFile(const EditorControl& editor, DocumentController& documents,
                        const std::string& serverRoot);

}  // namespace ms
