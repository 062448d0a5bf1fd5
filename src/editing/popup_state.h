#pragma once
// PopupState: what the command popup lists — the matched commands in display order, the page
// shown (10 items a page, labelled "0:".."9:") and whether it lists section headers instead.
// Every operation accepts any state: out-of-range pages and record numbers yield nothing.
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/gbk_text.h"

namespace ms {

class CommandTable;

inline constexpr int kPopupPageSize = 10;

// One line of the popup: a command item's value is its record number; section items carry 0.
struct PopupItem {
    GbkText text;
    int value = 0;
    bool operator==(const PopupItem&) const = default;
};

struct PopupState {
    std::vector<int> matches;         // record numbers (1-based), display order
    std::vector<int32_t> matchUsage;  // usageCount of each match when it was matched
    int matchCount = 0;
    int page = 1;       // 1-based page now listed
    int pageCount = 0;  // ceil(matchCount / 10)
    bool sectionMode = false;

    // Forgets the matches (a new command table makes the old record numbers meaningless).
    void reset();
};

enum class RefreshOutcome {
    Unchanged,  // the character before the caret is a space: the popup stays as it is
    Hide,       // the line prefix is not one word
    Emptied,    // nothing matches: an empty popup is not shown
    Show,       // items to list (the first page); item 0 becomes current
};

struct RefreshResult {
    RefreshOutcome outcome = RefreshOutcome::Unchanged;
    std::vector<PopupItem> items;
};

// Where the caret stands in the script: a condition section (#IF), an action section (#ACT,
// #ELSEACT), dialog text (#SAY, #ELSESAY), or somewhere the popup makes no guess.
enum class PopupSection { Any, Conditions, Actions, Text };

// Matches the word of linePrefix (GBK text from the line start to the caret) against the
// table, orders by usage and lists page 1. In a condition section the conditions (and the
// commands of both kinds) come before the rest, in an action section the actions; in dialog
// text the popup does not open (Hide).
RefreshResult refreshPopup(PopupState& state, const CommandTable& table, std::string_view linePrefix,
                           PopupSection section = PopupSection::Any);

// Items of the current page: "<n>:" + chineseName, value the record number.
std::vector<PopupItem> pageItems(const PopupState& state, const CommandTable& table);
// Page turns; false (state unchanged) at the last or first page.
bool nextPage(PopupState& state);
bool previousPage(PopupState& state);

// "0:#IF" .. "4:#ELSEACT", values 0.
std::vector<PopupItem> sectionItems();

struct PopupChoice {
    enum class Kind { None, Section, Command };
    Kind kind = Kind::None;
    GbkText replacement;  // replaces the text from the line start to the caret
    int record = 0;       // the chosen command, 0 for sections and none
};

// Choosing item: in section mode its header (the text without the "<n>:" label); otherwise the
// record's keyword, and that record's usageCount grows by 1 (saturating). A value that is not a
// record number of the table chooses nothing.
PopupChoice choosePopupItem(const PopupState& state, CommandTable& table, const PopupItem& item);

}  // namespace ms
