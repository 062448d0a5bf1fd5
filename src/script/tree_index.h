#pragma once
// TreeIndex: the scripts and lists of one server folder (an "Envir"), parsed once so that a check
// can follow calls between files. A #CALL copies one block of the called file into the NPC: from
// the called label's line to the first line starting with "}". An NPC's labels are its own and
// those of the blocks it calls, transitively; a called file's labels are checked against every
// script joined to it by calls, since its blocks run inside each NPC that calls them. Scripts are the .txt
// files below Market_Def, MapQuest_def, QuestDiary and Npc_def, and Robot_def/RobotManage.txt; the global
// scripts are the ones the engines load by a fixed path (QFunction-0, QManage, RobotManage and a few engines'
// own); the lists are Merchant.txt (scripts Market_Def/<name>-<map>.txt), Npcs.txt (Npc_def/<name>-<map>.txt)
// and MapQuest.txt (MapQuest_def/<quest>.txt). A #CALL path is taken below QuestDiary. Paths from scripts
// accept both separators and any ASCII letter case; when two files differ only in case, the first one in
// sorted order is taken; "." and ".." are taken away by the text, as the engine's Windows file calls do. A
// root that does not exist gives an empty index; files that cannot be read (or are larger than
// kMaxScriptFileBytes) are kept as empty scripts with the reason, and calls into them are not judged.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "script/script_diagnostics.h"
#include "script/script_model.h"

namespace ms {

enum class ScriptRole { Npc, Called, Global, Other };
enum class ListKind { Merchant, Npcs, MapQuest };

// A script with more labels than this is not read into the index: each label costs about 300
// bytes of model (a label-only file of 64 MiB would need several GiB), and real scripts have a
// few thousand at most. It is kept as a script that could not be read.
inline constexpr size_t kMaxScriptLabels = 200000;

struct TreeScript {
    std::string path;      // file system path
    std::string relative;  // below the root, "/" separators
    ScriptRole role = ScriptRole::Other;
    std::string encoding;   // empty for GBK, else what the bytes were read as ("UTF-8", "UTF-16")
    std::string readError;  // why the file could not be read ("" when it was); the model is then empty
    std::unique_ptr<ScriptModel> model;
    std::vector<int> callers;  // scripts with a #CALL of this one
    int group = 0;             // scripts joined by calls share labels
};

struct ListEntry {
    int line = 0, column = 0, length = 0;  // of the name, in characters
    std::string target;                    // relative path the line points at
    int script = -1;                       // index of that script, -1 when missing
};

struct TreeList {
    std::string path, relative;
    ListKind kind = ListKind::Merchant;
    std::string encoding;
    std::string readError;
    std::vector<ListEntry> entries;
};

// Whether a file name (any letter case) is one of the lists, and which.
bool listKindOfName(std::string_view fileName, ListKind& kind);
// The script a line of a list (GBK) points at, below the Envir folder ("Market_Def/<name>-<map>.txt");
// empty for a comment or a line naming none. *nameField gets the field that names it.
std::string listLineTarget(ListKind kind, std::string_view gbkLine, size_t* nameField = nullptr);

// How a file's bytes become GBK script text: read by the editor's rule (decodeFileBytes), text
// that was not GBK converted; *encoding names what it was converted from ("UTF-8", "UTF-16").
// Bytes with a NUL that are not UTF-16 give no text and kBinaryEncoding.
// GBK text is handed back without a copy.
inline constexpr const char* kBinaryEncoding = "binary";
std::string takeScriptText(std::string bytes, std::string* encoding);

class TreeIndex {
public:
    explicit TreeIndex(const CommandCatalog* catalog = nullptr)
        : catalog_(catalog) {}

    // GBK texts by file system path that stand for those files' bytes: an editor's open documents
    // with changes not yet saved, so that the tree sees what the user sees. Taken by the next
    // build or addScript; a path the tree never reads is ignored.
    using Texts = std::unordered_map<std::string, std::string>;
    void setTexts(Texts texts);
    // The form setTexts keys are compared in: a path spelled with either separator gives one key.
    static std::string textKey(std::string_view path);

    // Reads every script and list below root.
    void build(const std::string& root);
    // An index of a file outside any server tree: no folder is read, scripts come only from
    // addScript, and #CALL targets are not judged (the tree they lead into is not known).
    void buildAlone(const std::string& root);
    // Adds a file outside the script folders (or returns the index of the one already read).
    int addScript(const std::string& path);

    const std::string& root() const { return root_; }
    const std::vector<TreeScript>& scripts() const { return scripts_; }
    const std::vector<TreeList>& lists() const { return lists_; }
    int findScript(std::string_view path) const;  // by file system path, -1 when absent
    // Folders below the root that could not be listed (their files are missing from the index),
    // each with the reason.
    const std::vector<std::pair<std::string, std::string>>& unreadableFolders() const {
        return unreadableFolders_;
    }

    // The script a #CALL path leads to (-1 when none); *relative gets the path it was looked for.
    int resolveCall(std::string_view gbkPath, std::string* relative = nullptr) const;

    // The scope an editor checks script `index` with while the user edits it: what the tree knows
    // of the files it calls and is called from, with the script's own labels (as read from disk)
    // left out, since the editor's live text has the current ones. Null for an index out of range.
    // Like resolveCall, use it from one thread at a time.
    std::unique_ptr<LabelScope> editingScope(int index) const;

    // Another script of the same call group as script `index` that defines the label key (the
    // first in the tree's order), -1 when none does or index is out of range.
    int definingScript(int index, std::string_view key) const;

    int findList(std::string_view path) const;  // by file system path, -1 when absent

    // What one line of a list (GBK) names, its script looked up in this tree; false for a line
    // naming none.
    bool listEntry(ListKind kind, std::string_view gbkLine, int line, ListEntry& entry) const;
    // The problems diagnoseList finds on one line of a list, for a list being edited: the same
    // rule over the line's current text.
    void diagnoseListLine(ListKind kind, std::string_view gbkLine, int line,
                          std::vector<Diagnostic>& out) const;
    // The problems of list `index` that are of the file and not of a line (how it was read).
    std::vector<Diagnostic> listFileNotes(int index) const;

    // Every problem of one script / one list, the not-GBK note first.
    std::vector<Diagnostic> diagnoseScript(int index) const;
    std::vector<Diagnostic> diagnoseList(int index) const;
    // The problems of diagnoseScript(index), in the same order, handed to sink.
    void diagnoseScript(int index, ProblemSink& sink) const;
    // Quick-open files the root lacks (the global scripts, the NPC list), as relative paths.
    std::vector<std::string> missingQuickOpenFiles() const;

private:
    class Scope;
    void link();
    int lookup(std::string_view relative) const;
    // resolveCall, and whether the check can tell anything of the target: not when the index is
    // alone, the path climbs out of the root, or the target could not be read.
    int followCall(std::string_view gbkPath, bool* known) const;
    int readScript(const std::string& path, const std::string& relative, ScriptRole role);
    // The text of a file: an entry of texts_ if there is one (*encoding empty), else its bytes read
    // and decoded; false with *error when they could not be read.
    bool readText(const std::string& path, std::string& text, std::string* encoding,
                  std::string* error) const;

    const CommandCatalog* catalog_;
    Texts texts_;  // by textKey
    std::string root_;
    std::vector<TreeScript> scripts_;
    std::vector<TreeList> lists_;
    std::unordered_map<std::string, std::string> files_;  // lower-case relative path -> relative path
    std::unordered_map<std::string, int> byRelative_;     // lower-case relative path -> script
    std::unordered_map<std::string, int> byPath_;
    std::vector<std::unordered_map<std::string, int>> groupDefinitions_;
    std::vector<std::unordered_map<std::string, int>> groupReferences_;
    std::vector<bool> groupMissesCall_;  // some #CALL of the group leads nowhere, or out of sight
    std::vector<std::pair<std::string, std::string>> unreadableFolders_;
    std::vector<bool> groupShared_;  // the group has more than one script
    bool alone_ = false;
    // What an NPC (any script not below QuestDiary) gets from the blocks its #CALLs copy in,
    // followed through the blocks' own calls; null for the called files themselves.
    struct CallScope {
        std::unordered_set<std::string> defines, uses;
        bool incomplete = false;  // some #CALL reached leads to no file or no block
    };
    std::vector<std::unique_ptr<CallScope>> callScopes_;
    // Per script: the NPCs that copy in each of its blocks, by the block's label key.
    std::vector<std::unordered_map<std::string, std::vector<int>>> copiedBy_;
    std::vector<bool> listed_;  // per script: named by Merchant.txt or Npcs.txt (empty without lists)
    void buildCallScope(int index);
    mutable std::unordered_map<std::string, int> callCache_;
};

}  // namespace ms
