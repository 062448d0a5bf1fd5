#pragma once
// The main window's toolbar entries by name. ToolbarActions hands out the QAction of each entry;
// features connect to its triggered() and shortcuts trigger it, so a button, its key and a test
// all take one path. An entry never set, or Count, answers nullptr.
#include <array>
#include <cstddef>

class QAction;

namespace ms {

enum class ToolbarAction {
    New,
    Open,
    Save,
    SaveAs,
    Close,
    Undo,
    Redo,
    ToEnglish,
    ToChinese,
    Tidy,
    Help,
    Count
};

class ToolbarActions {
public:
    QAction* operator[](ToolbarAction which) const {
        const auto i = static_cast<size_t>(which);
        return i < actions_.size() ? actions_[i] : nullptr;
    }
    void set(ToolbarAction which, QAction* action) {
        const auto i = static_cast<size_t>(which);
        if (i < actions_.size()) actions_[i] = action;
    }

private:
    std::array<QAction*, static_cast<size_t>(ToolbarAction::Count)> actions_{};
};

}  // namespace ms
