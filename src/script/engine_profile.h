#pragma once
// EngineProfile: the command words one engine family's script parser accepts, with their kinds
// and parameter counts, and the syntax forms that engine has. The checks judge a tree's scripts
// by the profile of the engine the tree runs, not by the editor's command set, which only
// serves the popup, help and conversion.
//
// A profile folder holds "profiles.tsv" (one row per profile: name, aliases, the editor's engine
// number that stands in without the table, syntax forms, the files that show a tree runs it)
// and "<name>.tsv" per profile (keyword, kind, signature in the form of the command sets, source).
#include <string>
#include <string_view>
#include <vector>

#include "script/command_catalog.h"

namespace ms {

struct ProfileWord {
    std::string keyword;  // upper case
    CommandKind kind = CommandKind::Unknown;
    int minArgs = -1;  // -1: the sources give no agreed count
    int maxArgs = -1;  // -1 with minArgs >= 0: the last parameter takes the rest of the line
};

struct EngineProfile {
    std::string name;
    std::vector<std::string> aliases;  // lower case
    int editorEngine = 0;              // the editor's engine number standing in for the table; 0: none
    bool negation = false;             // "!WORD" negates a condition
    bool labelParameters = false;      // "@label(a,b)" / "@label&a" pass values
    bool blocks = false;               // "{" "}" group lines
    bool autorun = false;              // "#AutoRun" lines in the robot script
    std::vector<std::string> markers;  // paths below the server root that only this family has
    std::string description;
    std::vector<ProfileWord> words;

    CommandCatalog catalog() const;
};

// The rows of profiles.tsv (words not loaded).
std::vector<EngineProfile> readProfileIndex(std::string_view utf8Text);
// The profile's words from the text of its "<name>.tsv"; false with *error for a malformed row.
bool readProfileWords(std::string_view utf8Text, EngineProfile& profile, std::string* error);

// The profile a name (or alias, without regard to case) stands for, loaded whole from folder.
// False with *error naming the missing or unusable file; *known tells whether the name is one
// the index lists (a listed profile whose table is missing can fall back to the editor's data).
bool loadEngineProfile(const std::string& folderUtf8, std::string_view name, EngineProfile& profile,
                       std::string* error, bool* known = nullptr);

// The profile the files of a server tree show, with why; empty name when none does.
struct ProfileGuess {
    std::string name;
    std::string reason;
};
ProfileGuess detectProfile(const std::string& folderUtf8, const std::string& envirUtf8);

// The words a tree's checks accept, chosen the same way by `check` and the editor: the profile
// named (by a flag or the tree's mirscript.toml), else the one the tree's files show, else the
// one standing for the editor's engine. Without a usable profile table, the editor's command data
// of fallbackEngine stands in; error is set when there is neither.
struct ProfileChoice {
    bool loaded = false;          // profile holds its words
    bool byEditorEngine = false;  // neither named nor shown: the one standing for the editor's engine
    EngineProfile profile;
    std::string reason;      // why this profile, or why none
    int fallbackEngine = 0;  // the editor's command data to read when !loaded; 0 with error
    std::string missing;     // the profile's problem when !loaded (told beside the data's own)
    std::string error;       // nothing can be checked with: names what is missing
};
struct ProfileRequest {
    std::string folder;    // the profile tables (UTF-8)
    std::string envir;     // the tree's Envir folder (UTF-8; empty: no tree)
    std::string named;     // a profile name (or alias, or editor engine number); empty: none
    std::string namedBy;   // what named it ("--profile", the configuration's path)
    bool detect = true;    // look at the tree's files when nothing is named
    int editorEngine = 0;  // the editor's engine number (1..3)
};
ProfileChoice chooseProfile(const ProfileRequest& request);

}  // namespace ms
