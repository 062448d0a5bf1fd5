/*
 * Drives the command popup's list. refreshPopup turns the text before the caret into a word,
 * collects matching records, orders them by usage and splits them into pages. pageItems labels the
 * current page, and nextPage and previousPage move between pages. choosePopupItem returns the text
 * that replaces the word and raises the chosen record's usage count, which affects the order the
 * next refresh gives.
 */
#include "editing/popup_state.h"

#include <algorithm>
#include <limits>

#include "commands/command_table.h"
#include "editing/popup_matching.h"

namespace ms {

void PopupState::reset() {
    matches.clear();
    matchUsage.clear();
    matchCount = 0;
    // Page numbers start at 1, and a page count of 0 means no pages.
    page = 1;
    pageCount = 0;
}

RefreshResult refreshPopup(PopupState& state, const CommandTable& table, std::string_view linePrefix,
                           PopupSection section) {
    RefreshResult result;
    // A trailing space returns the default result and leaves the state unchanged.
    if (!linePrefix.empty() && linePrefix.back() == ' ') return result;
    std::optional<GbkText> word = popupWord(linePrefix);
    // Hide means there is no word to match, or the section is Text. Emptied, further down, means
    // there was a word but nothing matched.
    if (!word || section == PopupSection::Text) {
        result.outcome = RefreshOutcome::Hide;
        return result;
    }
    // The reset is needed because collectMatches appends to the lists.
    state.reset();
    collectMatches(table, *word, state.matches, state.matchUsage);
    state.matchCount = static_cast<int>(state.matches.size());
    // Ordering by usage first means the stable partition keeps usage order within each kind.
    orderByUsage(state.matches, state.matchUsage, state.matches.size());
    if (section == PopupSection::Conditions || section == PopupSection::Actions) {
        // The kind the section wants first; usage order is kept within each part.
        const std::string_view wanted = section == PopupSection::Conditions ? "CONDITION" : "ACTION";
        std::vector<size_t> order(state.matches.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::stable_partition(order.begin(), order.end(), [&](size_t k) {
            const int record = state.matches[k];
            // A record number out of range goes to the second part.
            if (record < 1 || record > table.count()) return false;
            const GbkText kind = toUpperAscii(table.record(record).kind);
            return kind == wanted || kind == "BOTH";
        });
        std::vector<int> matches;
        std::vector<int32_t> usage;
        for (size_t k : order) {
            matches.push_back(state.matches[k]);
            if (k < state.matchUsage.size()) usage.push_back(state.matchUsage[k]);
        }
        state.matches = std::move(matches);
        // The usage list is replaced only when its length still matches, so the two lists stay
        // paired.
        if (usage.size() == state.matches.size()) state.matchUsage = std::move(usage);
    }
    if (state.matchCount == 0) {
        result.outcome = RefreshOutcome::Emptied;
        return result;
    }
    // Rounds up, so one match beyond a full page adds a page.
    state.pageCount = (state.matchCount + kPopupPageSize - 1) / kPopupPageSize;
    result.outcome = RefreshOutcome::Show;
    result.items = pageItems(state, table);
    return result;
}

std::vector<PopupItem> pageItems(const PopupState& state, const CommandTable& table) {
    std::vector<PopupItem> items;
    if (state.page < 1 || state.page > state.pageCount) return items;
    const int first = (state.page - 1) * kPopupPageSize;
    const int last =
        std::min({first + kPopupPageSize, state.matchCount, static_cast<int>(state.matches.size())});
    for (int k = first; k < last; ++k) {
        const int record = state.matches[static_cast<size_t>(k)];
        // A skipped record leaves a gap in the labels, because each label is k - first, the item's
        // index on the page.
        if (record < 1 || record > table.count()) continue;
        items.push_back({std::to_string(k - first) + ":" + table.record(record).chineseName, record});
    }
    return items;
}

bool nextPage(PopupState& state) {
    if (state.page >= state.pageCount) return false;
    ++state.page;
    return true;
}

bool previousPage(PopupState& state) {
    if (state.page <= 1) return false;
    --state.page;
    return true;
}

std::vector<PopupItem> sectionItems() {
    // Section items carry value 0 because they name no record.
    return {{"0:#IF", 0}, {"1:#ACT", 0}, {"2:#SAY", 0}, {"3:#ELSESAY", 0}, {"4:#ELSEACT", 0}};
}

PopupChoice choosePopupItem(const PopupState& state, CommandTable& table, const PopupItem& item) {
    PopupChoice choice;
    if (state.sectionMode) {
        choice.kind = PopupChoice::Kind::Section;
        // Drops the two-byte "n:" label, so "2:#SAY" becomes "#SAY".
        choice.replacement = item.text.size() > 2 ? item.text.substr(2) : GbkText();
        return choice;
    }
    // An item outside the table leaves the default choice.
    if (item.value < 1 || item.value > table.count()) return choice;
    CommandRecord& record = table.record(item.value);
    choice.kind = PopupChoice::Kind::Command;
    choice.replacement = record.keyword;
    choice.record = item.value;
    // The count stops at the int32 maximum, so it never overflows.
    if (record.usageCount < std::numeric_limits<int32_t>::max()) ++record.usageCount;
    return choice;
}

}  // namespace ms
