#include "documents/quick_open.h"

#include <vector>

#include "common/path_resolve.h"

namespace ms {

std::string_view quickOpenSubPath(QuickOpen which) {
    switch (which) {
    case QuickOpen::LoginScript:
        return "\\Mir200\\Envir\\MapQuest_def\\QManage.txt";
    case QuickOpen::FunctionScript:
        return "\\Mir200\\Envir\\Market_Def\\QFunction-0.txt";
    case QuickOpen::NpcList:
        return "\\Mir200\\Envir\\MerChant.txt";
    }
    return {};
}

std::string quickOpenPath(std::string_view root, QuickOpen which) {
    std::string joined(root);
    joined += quickOpenSubPath(which);
    return resolvePath(joined);
}

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Leading half-width and full-width spaces (and tabs: script lines are often indented with them).
std::string_view trimLeadingSpaces(std::string_view s) {
    for (;;) {
        if (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        else if (s.substr(0, 3) == "\xE3\x80\x80") s.remove_prefix(3);
        else return s;
    }
}

std::string_view trimBothSpaces(std::string_view s) {
    s = trimLeadingSpaces(s);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// "\QUESTDIARY\" with either separator on each side; npos when absent.
size_t findQuestDiary(std::string_view t) {
    static constexpr std::string_view kWord = "QUESTDIARY";
    for (size_t p = t.find(kWord, 1); p != std::string_view::npos; p = t.find(kWord, p + 1)) {
        size_t after = p + kWord.size();
        if (isSeparator(t[p - 1]) && after < t.size() && isSeparator(t[after])) return p - 1;
    }
    return std::string_view::npos;
}

std::vector<std::string_view> words(std::string_view t) {
    std::vector<std::string_view> out;
    size_t i = 0;
    // Real NPC lists separate their columns with tabs as often as with spaces.
    auto isGap = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < t.size()) {
        while (i < t.size() && isGap(t[i])) ++i;
        size_t start = i;
        while (i < t.size() && !isGap(t[i])) ++i;
        if (i > start) out.push_back(t.substr(start, i - start));
    }
    return out;
}

std::string under(std::string_view root, std::string_view fixed, std::string_view rest) {
    std::string joined(root);
    joined += fixed;
    if (!rest.empty() && !isSeparator(rest.front())) joined += '\\';
    joined += rest;
    return resolvePath(joined);
}

}  // namespace

std::string referencedFilePath(std::string_view root, std::string_view lineUtf8) {
    // The editor's UTF-8 line is worked on directly: every byte looked for is ASCII, and UTF-8
    // never carries ASCII bytes inside a character, so no character is lost to a conversion.
    std::string upper(trimLeadingSpaces(lineUtf8));
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::string_view t = upper;

    if (t.substr(0, 5) == "#CALL") {
        size_t b = t.find('[');
        if (b == std::string_view::npos) return {};
        size_t e = t.find(']', b + 1);
        if (e == std::string_view::npos) return {};
        std::string_view rel = trimBothSpaces(t.substr(b + 1, e - b - 1));
        if (rel.empty()) return {};
        return under(root, "\\Mir200\\Envir\\QuestDiary", rel);
    }

    size_t b = findQuestDiary(t);
    if (b != std::string_view::npos) {
        size_t e = t.find(".TXT", b + 12);
        if (e == std::string_view::npos) return {};
        return under(root, "\\Mir200\\Envir", t.substr(b, e + 4 - b));
    }

    std::vector<std::string_view> w = words(t);
    if (w.size() < 2) return {};
    std::string rel = std::string(w[0]) + "-" + std::string(w[1]) + ".txt";
    return under(root, "\\Mir200\\Envir\\Market_Def", rel);
}

}  // namespace ms
