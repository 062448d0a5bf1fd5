#include "script/line_classifier.h"

#include "common/gbk_text.h"

namespace ms {

namespace {

bool blankAt(std::string_view s, size_t i) {
    const char c = s[i];
    if (c == ' ' || c == '\t') return true;
    return static_cast<unsigned char>(c) == 0xA1 && i + 1 < s.size() &&
           static_cast<unsigned char>(s[i + 1]) == 0xA1;
}

size_t blankWidth(std::string_view s, size_t i) { return s[i] == ' ' || s[i] == '\t' ? 1 : 2; }

bool sameLetters(std::string_view s, std::string_view upper) {
    if (s.size() != upper.size()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c != upper[i]) return false;
    }
    return true;
}

bool startsWithLetters(std::string_view s, std::string_view upper) {
    return s.size() >= upper.size() && sameLetters(s.substr(0, upper.size()), upper);
}

LineClass directive(std::string_view t) {
    // The engines compare the whole line with the marker; a word after it (a comment, a stray
    // character) is taken as the writer meant it rather than as a line the loader would skip.
    size_t w = 1;
    while (w < t.size() && t[w] != ';' && static_cast<unsigned char>(t[w]) > ' ' &&
           static_cast<unsigned char>(t[w]) < 0x80)
        ++w;
    const std::string_view word = t.substr(0, w);
    if (sameLetters(word, "#IF")) return LineClass::If;
    if (sameLetters(word, "#ACT")) return LineClass::Act;
    if (sameLetters(word, "#SAY")) return LineClass::Say;
    if (sameLetters(word, "#ELSEACT")) return LineClass::ElseAct;
    if (sameLetters(word, "#ELSESAY")) return LineClass::ElseSay;
    if (sameLetters(word, "#OR")) return LineClass::Or;
    if (startsWithLetters(t, "#CALL")) return LineClass::Call;
    if (startsWithLetters(t, "#INCLUDE")) return LineClass::Include;
    return LineClass::Directive;
}

}  // namespace

size_t leadingBlankLength(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && blankAt(s, b)) b += blankWidth(s, b);
    return b;
}

ClassifiedLine classifyLine(std::string_view s) {
    ClassifiedLine out;
    size_t b = leadingBlankLength(s);
    size_t e = s.size();
    // A CR left inside a line (a reader that ends lines at LF only) is no part of its text.
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    if (e > b && static_cast<unsigned char>(s[e - 1]) == 0xA1) {
        // A trailing A1 A1 is a full-width space only where a character starts: walk forward.
        size_t i = b;
        e = b;
        while (i < s.size()) {
            if (blankAt(s, i)) {
                i += blankWidth(s, i);
                continue;
            }
            i += charLength(s, i);
            e = i;
        }
    }
    out.begin = b;
    out.end = e;
    const std::string_view t = s.substr(b, e - b);
    if (t.empty()) {
        out.kind = LineClass::Blank;
    } else if (t[0] == ';' || t[0] == '/') {
        out.kind = LineClass::Comment;
    } else if (t[0] == '[') {
        const bool label = (t.size() >= 2 && t[1] == '@') || (t.size() >= 3 && t[1] == '~' && t[2] == '@');
        out.kind = label ? LineClass::Label : LineClass::Header;
    } else if (t[0] == '#') {
        out.kind = directive(t);
    } else if (t[0] == '{') {
        out.kind = LineClass::OpenBrace;
    } else if (t[0] == '}') {
        out.kind = LineClass::CloseBrace;
    } else {
        out.kind = LineClass::Other;
    }
    return out;
}

}  // namespace ms
