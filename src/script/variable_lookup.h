#pragma once
// Custom variable lookup: in a line that saves a player variable ("SAVEVAR HUMAN " and a name),
// the marker "#xm" is replaced by the save path that the server's login script declares for that
// variable in its "LOADVAR HUMAN " line. Names compare without regard to ASCII case; the inserted
// path keeps the login script's spelling. Nothing changes unless a whole path was found.
#include <cstdint>
#include <string>

#include "common/gbk_text.h"
#include "editing/text_buffer.h"

namespace ms {

inline constexpr const char* kVariableMarker = "#xm";

// The login script of a server root as the user typed it ("\" or "/", any letter case).
std::string loginScriptPath(const std::string& serverRoot);

// The login script's text (GBK), read again whenever the server root, or the file's modification
// time or size, differs from the last read; empty while the file is missing, unreadable or empty.
class LoginScriptCache {
public:
    const GbkText& text(const std::string& serverRoot);

private:
    std::string root_;
    std::string path_;
    int64_t stamp_ = 0;
    uint64_t size_ = 0;
    GbkText text_;
};

// The variable name a save line names (GBK, upper-cased ASCII): the word after "SAVEVAR HUMAN"
// and its blanks, up to the next space or tab. Empty when the line has none or nothing ends it.
GbkText savedVariableName(std::string_view line);

// The save path declared for name in the login script: from the byte right after the name in its
// "LOADVAR HUMAN" line through ".txt" on that same line. Empty when the variable is not declared
// (*declared false) or its line holds no ".txt" (*declared true).
GbkText declaredSavePath(std::string_view loginScript, std::string_view name, bool* declared);

enum class LookupOutcome { NotApplicable, Inserted, ReadFailed, VariableNotFound, NoPath };

struct LookupResult {
    LookupOutcome outcome = LookupOutcome::NotApplicable;
    std::string message;  // UTF-8 text for the user; empty when there is nothing to say
};

// Runs the lookup on the caret's line and, when a path was found, replaces the marker and the
// blank before it with the path (caret after it).
LookupResult insertVariableSavePath(TextBuffer& buffer, LoginScriptCache& cache,
                                    const std::string& serverRoot);

}  // namespace ms
