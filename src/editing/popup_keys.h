#pragma once
// What a key does while the command popup is shown, by Windows virtual-key code (the Qt side
// translates its key events to these codes). Modifiers play no part. Unknown codes pass on.
namespace ms {

enum class PopupKeyAction {
    PassOn,        // the popup ignores the key; the editor gets it
    Up,            // item above becomes current
    Down,          // item below becomes current
    NextPage,      // Right or "="
    PreviousPage,  // Left or "-"
    ChooseOrHide,  // Space or Enter: choose the current item, or hide when there is none
    KeypadDigit,   // numeric keypad 0..9: choose item `digit`, the popup may stay
    MainDigit,     // main keyboard 0..9: choose item `digit`, then hide
    Close,         // Escape: hide without choosing
};

struct PopupKey {
    PopupKeyAction action = PopupKeyAction::PassOn;
    int digit = -1;
};

inline constexpr int kVkEnter = 13, kVkEscape = 27, kVkSpace = 32, kVkLeft = 37, kVkUp = 38, kVkRight = 39,
                     kVkDown = 40, kVkDigit0 = 48, kVkNumpad0 = 96, kVkEquals = 187, kVkMinus = 189;

constexpr PopupKey classifyPopupKey(int vk) {
    switch (vk) {
    case kVkUp:
        return {PopupKeyAction::Up};
    case kVkDown:
        return {PopupKeyAction::Down};
    case kVkRight:
    case kVkEquals:
        return {PopupKeyAction::NextPage};
    case kVkLeft:
    case kVkMinus:
        return {PopupKeyAction::PreviousPage};
    case kVkSpace:
    case kVkEnter:
        return {PopupKeyAction::ChooseOrHide};
    case kVkEscape:
        return {PopupKeyAction::Close};
    default:
        break;
    }
    if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9) return {PopupKeyAction::KeypadDigit, vk - kVkNumpad0};
    if (vk >= kVkDigit0 && vk <= kVkDigit0 + 9) return {PopupKeyAction::MainDigit, vk - kVkDigit0};
    return {};
}

}  // namespace ms
