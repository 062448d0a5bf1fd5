/*
 * Splits a script line into tokens, reads its command word and argument count, takes #CALL lines
 * apart and finds the label a tag leads to. The #CALL and tag readers lean on classifyLine to trim
 * blanks, full-width ones included, and on splitCommandLine for tokens. Every position returned is
 * a byte offset into the line passed in.
 */
#include "script/line_parsers.h"

#include "common/gbk_text.h"
#include "script/line_classifier.h"

namespace ms {

namespace {

// Only the first upper.size() bytes of s are compared, with ASCII letters folded to upper case, so
// "#CALLX [a]" matches "#CALLX".
bool sameLettersAt(std::string_view s, std::string_view upper) {
    if (s.size() < upper.size()) return false;
    for (size_t i = 0; i < upper.size(); ++i) {
        char c = s[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c != upper[i]) return false;
    }
    return true;
}

}  // namespace

void splitCommandLine(std::string_view s, size_t from, std::vector<LineToken>& out) {
    out.clear();
    size_t i = from;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i >= s.size()) break;
        const size_t start = i;
        // A quoted token runs to its closing quote and on to the next blank, so "\"a b\"c" is one
        // token; an unclosed quote takes the rest of the line.
        if (s[i] == '"') {
            const size_t close = s.find('"', i + 1);
            i = close == std::string_view::npos ? s.size() : close + 1;
        }
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') i += charLength(s, i);
        out.push_back({start, i - start});
    }
}

CommandWord commandWord(std::string_view line, const std::vector<LineToken>& tokens) {
    CommandWord w;
    const std::string_view first = line.substr(tokens[0].begin, tokens[0].length);
    // A leading "NOT" counts only with a word after it; e.g. "not checklevel 5" gives token 1 and
    // negated.
    if (tokens.size() > 1 && first.size() == 3 && sameLettersAt(first, "NOT")) {
        w.negated = true;
        w.token = 1;
    }
    w.begin = tokens[w.token].begin;
    w.name = line.substr(w.begin, tokens[w.token].length);
    const size_t dot = w.name.find('.');
    // A dot splits off a prefix only with text on both sides: "H.checklevel" gives prefix "H",
    // name "checklevel" and begin moved by 2; ".x" and "x." stay whole.
    if (dot != std::string_view::npos && dot > 0 && dot + 1 < w.name.size()) {
        w.prefix = w.name.substr(0, dot);
        w.begin += dot + 1;
        w.name.remove_prefix(dot + 1);
    }
    // A lone "!" stays the name; "!checkitem" becomes "checkitem", negated.
    if (w.name.size() > 1 && w.name[0] == '!') {
        w.negated = true;
        ++w.begin;
        w.name.remove_prefix(1);
    }
    return w;
}

int commandArgumentCount(std::string_view line, const std::vector<LineToken>& tokens,
                         const CommandWord& word) {
    int args = 0;
    while (word.token + 1 + args < tokens.size() && line[tokens[word.token + 1 + args].begin] != ';') ++args;
    return args;
}

CallLine readCallLine(std::string_view t, std::vector<LineToken>& scratch) {
    CallLine call;
    call.extended = sameLettersAt(t, "#CALLX");
    const size_t open = t.find('[');
    const size_t shut = open == std::string_view::npos ? open : t.find(']', open + 1);
    // Without brackets the label search starts right after "#CALL" or "#CALLX" (5 or 6 bytes), and
    // the path length is the whole line.
    size_t after = 5 + (call.extended ? 1 : 0);
    if (shut != std::string_view::npos) {
        const std::string_view inner = t.substr(open + 1, shut - open - 1);
        const ClassifiedLine bounds = classifyLine(inner);
        call.bracketed = true;
        call.pathBegin = open + 1 + bounds.begin;
        call.pathLength = bounds.end - bounds.begin;
        after = shut + 1;
    } else {
        call.pathLength = t.size();
    }
    splitCommandLine(t, after, scratch);
    // Only a first token starting with "@" is taken for the label; e.g. "#CALL [a.txt] @main"
    // gives "@main".
    if (!scratch.empty() && t[scratch[0].begin] == '@') {
        call.labelBegin = scratch[0].begin;
        call.labelLength = scratch[0].length;
    }
    return call;
}

size_t tagClose(std::string_view line, size_t from, size_t end) {
    int nested = 0;
    for (size_t i = from; i < end; ++i) {
        // nested counts the "<$" variables still open; each ">" closes the innermost one before
        // any can close the tag.
        if (line[i] == '<' && i + 1 < end && line[i + 1] == '$') {
            ++nested;
        } else if (line[i] == '>') {
            if (nested == 0) return i;
            --nested;
        }
    }
    return std::string_view::npos;
}

std::string_view knownReference(std::string_view target) {
    while (!target.empty() && (target.back() == ' ' || target.back() == '\t')) target.remove_suffix(1);
    const size_t variable = target.find('<');
    if (variable == std::string_view::npos) return target;
    const size_t cut = target.find_first_of("&({");
    // With "<" at 3 and "(" at 2 in "@x(<$STR(S1)>)", the cut keeps "@x"; in "@<$STR(S1)>" the
    // first "(" lies after the "<", so nothing is known.
    if (cut == std::string_view::npos || cut < 2 || cut > variable) return {};
    return target.substr(0, cut);
}

TagTarget tagTarget(std::string_view inner, bool buttonsOnly) {
    TagTarget out;
    if (!inner.empty() && inner[0] == '$') return out;
    // The target is the part after a "/" that starts with "@" and runs to the next "/" or the
    // ">"; a caption may hold a "/" of its own, colour and font tags have no "@".
    size_t slash = std::string_view::npos, last = std::string_view::npos;
    for (size_t q = 0; q < inner.size(); q += charLength(inner, q)) {
        if (inner[q] != '/') continue;
        last = q;
        const size_t at = q + 1 + leadingBlankLength(inner.substr(q + 1));
        // The first "/" followed, after blanks, by "@" wins; e.g. "a/b/@x" takes the second slash,
        // and with no such slash the last one is used.
        if (slash == std::string_view::npos && at < inner.size() && inner[at] == '@') slash = q;
    }
    if (slash == std::string_view::npos) slash = last;
    if (slash == std::string_view::npos) return out;
    std::string_view target = inner.substr(slash + 1);
    // The target ends at the next "/"; classifyLine then trims its blanks, and bounds.begin keeps
    // its offset into inner.
    target = target.substr(0, target.find('/'));
    const ClassifiedLine bounds = classifyLine(target);
    target = bounds.trimmed(target);
    if (buttonsOnly && (target.empty() || target[0] != '@')) return out;
    // "<600点/@>" is the old way of colouring words: a button that goes nowhere on purpose.
    if (target == "@") return out;
    // "<http://site/>" is a web address written in angle brackets, not a button.
    if (target.empty() && inner.find("://") != std::string_view::npos) return out;
    if (target.empty() || target == "@@") {
        out.kind = TagTarget::Missing;
        return out;
    }
    if (target[0] != '@' || sameLettersAt(target, "@MOVE(")) return out;
    const std::string_view name = knownReference(target);
    if (name.empty()) return out;
    out.kind = TagTarget::Label;
    out.begin = slash + 1 + bounds.begin;
    out.length = name.size();
    return out;
}

}  // namespace ms
