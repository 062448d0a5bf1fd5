/*
 * Turns dialog markup into positioned runs. DialogLayout drops each CR LF pair and splits the text
 * at each "\" that starts a character. It trims each piece's indentation and gives the piece to a
 * fresh LineLayout, which alternates white text with tags and appends runs to one shared vector.
 * Each run sits at the current x, which then grows by the RunAdvance measure; y depends only on
 * the line number.
 */
#include "preview/dialog_layout.h"

#include <algorithm>
#include <limits>

namespace ms {

namespace {

constexpr int kSky = 3;
constexpr int kBlue = 2;
constexpr std::string_view kVariableWord = "\xb1\xe4\xc1\xbf";  // 变量
constexpr std::string_view kConstantWord = "\xb3\xa3\xc1\xbf";  // 常量

// Clamps instead of wrapping: an x of 3,000,000,000 becomes 2,147,483,647.
int32_t saturate(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// 0-based index of the first byte c at or after from that starts a character, or npos. from
// must itself be a character start, which holds for every caller: it is always just past a
// single-byte "<" or ">" or the line's start.
size_t findCharFrom(std::string_view s, char c, size_t from) {
    for (size_t i = from; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b == static_cast<unsigned char>(c)) return i;
        // A byte of 0x80 or more takes its trail byte along, so a trail byte equal to c never
        // matches.
        i += (b >= 0x80 && i + 1 < s.size()) ? 2 : 1;
    }
    return std::string_view::npos;
}

// The tag searches: ASCII case ignored, matches only at character starts; 1-based, -1 if none.
inline int findInTag(std::string_view tag, std::string_view needle, int from = 1) {
    return findText(tag, needle, from, true);
}

// Lays out one line: built per piece, it holds the caller's run vector by reference, the running x
// and the line's fixed y.
class LineLayout {
public:
    LineLayout(std::vector<DialogRun>& runs, int64_t x, int32_t y, int engineKind, const RunAdvance& advance)
        : runs_(runs),
          x_(x),
          y_(y),
          engine_(engineKind),
          advance_(advance) {}

    void layout(std::string_view line) {
        size_t open = findCharFrom(line, '<', 0);
        if (open == std::string_view::npos) {
            addText(line, colours::kWhite);
            return;
        }
        size_t close = 0;  // index just past the last ">" (the 1-based position of ">")
        bool unclosed = false;
        while (true) {
            // This is the text between the last ">" and this "<", or the line's start on the first
            // pass. For example, "ab<c>d" gives text "ab", then tag "c", then text "d".
            if (open > close) addText(line.substr(close, open - close), colours::kWhite);
            size_t gt = findCharFrom(line, '>', open + 1);
            // For a "<" with no ">" after it, the rest of the line, "<" included, becomes white
            // text.
            if (gt == std::string_view::npos) {
                unclosed = true;
                break;
            }
            std::string_view tag = line.substr(open + 1, gt - open - 1);
            close = gt + 1;
            if (!tag.empty()) addTag(tag);
            open = findCharFrom(line, '<', close);
            if (open == std::string_view::npos) break;
        }
        if (unclosed) addText(line.substr(open), colours::kWhite);
        else if (close < line.size()) addText(line.substr(close), colours::kWhite);
    }

private:
    // Places a run at the current x; callers move x afterwards.
    DialogRun& add(DialogRunKind kind, std::string_view text, std::vector<RgbColour> colourList) {
        DialogRun& run = runs_.emplace_back();
        run.kind = kind;
        run.x = saturate(x_);
        run.y = y_;
        run.text.assign(text);
        run.colours = std::move(colourList);
        return run;
    }
    void addText(std::string_view text, RgbColour colour) {
        add(DialogRunKind::Text, text, {colour});
        x_ += advance_.textAdvance(text);
    }

    void addTag(std::string_view tag) {
        const int f = static_cast<int>(tag.size());
        if (engine_ == kSky) {
            // p is 1-based, so the list starts at 0-based p + 10, just past the 11-byte needle.
            // For example, "Hi/AUTOCOLOR=1 2" gives caption "Hi" and two frames, an Animation.
            if (int p = findInTag(tag, "/AUTOCOLOR="); p >= 1) {
                std::string_view caption = tag.substr(0, static_cast<size_t>(p - 1));
                GbkText list = trimBlanks(tag.substr(std::min(tag.size(), static_cast<size_t>(p + 10))));
                std::vector<RgbColour> frames;
                for (const GbkText& item : splitSeparated(list, " "))
                    frames.push_back(GamePalette::colour(readIntegerWide(item)));
                // With no numbers the run is Empty, yet its caption still advances x.
                DialogRunKind kind = frames.empty()       ? DialogRunKind::Empty
                                     : frames.size() == 1 ? DialogRunKind::Text
                                                          : DialogRunKind::Animation;
                add(kind, caption, std::move(frames));
                x_ += advance_.textAdvance(caption);
                return;
            }
            // The 8-byte needle ends before 0-based p + 7; the caption takes the palette colour of
            // the number after it.
            if (int p = findInTag(tag, "/SCOLOR="); p >= 1) {
                std::string_view caption = tag.substr(0, static_cast<size_t>(p - 1));
                int32_t number =
                    readIntegerWide(tag.substr(std::min(tag.size(), static_cast<size_t>(p + 7))));
                addText(caption, GamePalette::colour(number));
                return;
            }
        }
        // With "COLOR=" anywhere in the tag, the pink text is what follows the first space from
        // position 7, so "COLOR=5 hello" shows "hello". With no such space the tag falls through
        // to the later forms.
        if (engine_ == kBlue && findInTag(tag, "COLOR=") >= 1) {
            if (int s = findInTag(tag, " ", 7); s >= 1) {
                addText(tag.substr(static_cast<size_t>(s)), colours::kPink);
                return;
            }
        }
        // substr(p) starts at the "@". For example, "Buy/@buy" gives caption "Buy" and the name
        // ButtonMarker + "Buy" + ButtonMarker + "@buy".
        if (int p = findInTag(tag, "/@"); p >= 1) {
            std::string_view caption = tag.substr(0, static_cast<size_t>(p - 1));
            DialogRun& run = add(DialogRunKind::Picture, caption, {colours::kYellow});
            run.name.reserve(2 * ButtonMarker.size() + static_cast<size_t>(f));
            run.name.append(ButtonMarker)
                .append(caption)
                .append(ButtonMarker)
                .append(tag.substr(static_cast<size_t>(p)));
            x_ += advance_.textAdvance(caption);
            return;
        }
        // Both marker kinds get the name VariableMarker and the same advance whatever the tag's
        // length. tag is never empty here, because layout skips "<>".
        const bool variable = findInTag(tag, "$STR(") >= 1 || findInTag(tag, "$HUMAN(") >= 1;
        if (variable || tag[0] == '$') {
            DialogRun& run =
                add(DialogRunKind::Picture, variable ? kVariableWord : kConstantWord, {colours::kBrown});
            run.name.assign(VariableMarker);
            x_ += advance_.markerAdvance();
            return;
        }
        // Any other tag shows its own text in red, without the brackets.
        addText(tag, colours::kRed);
    }

    std::vector<DialogRun>& runs_;
    int64_t x_;
    int32_t y_;
    int engine_;
    const RunAdvance& advance_;
};

}  // namespace

// Reached only for a value outside the enumerators.
const char* dialogRunKindName(DialogRunKind kind) {
    switch (kind) {
    case DialogRunKind::Text:
        return "text";
    case DialogRunKind::Picture:
        return "picture";
    case DialogRunKind::Animation:
        return "animation";
    case DialogRunKind::Empty:
        return "empty";
    }
    return "text";
}

std::vector<DialogRun> DialogLayout(std::string_view text, const LayoutMetrics& metrics, int engineKind) {
    static const FixedRunAdvance fixed;
    return DialogLayout(text, metrics, engineKind, fixed);
}

std::vector<DialogRun> DialogLayout(std::string_view text, const LayoutMetrics& metrics, int engineKind,
                                    const RunAdvance& advance) {
    std::vector<DialogRun> runs;
    // CR LF never breaks a dialog line; a lone CR or LF stays as text.
    GbkText joined;
    joined.reserve(text.size());
    // Each CR LF is dropped with nothing in its place, so "a", CR LF, "b" lays out as "ab".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        joined.push_back(text[i]);
    }

    int64_t lineNumber = 0;
    auto layoutLine = [&](std::string_view piece) {
        ++lineNumber;
        int32_t y = saturate(static_cast<int64_t>(metrics.lineHeight) * lineNumber + dialog::kLineBase);
        size_t lead = 0;
        // Leading ASCII spaces and 0xA1 0xA1 byte pairs are removed without moving x.
        while (lead < piece.size()) {
            if (piece[lead] == ' ') ++lead;
            else if (lead + 1 < piece.size() && static_cast<unsigned char>(piece[lead]) == 0xA1 &&
                     static_cast<unsigned char>(piece[lead + 1]) == 0xA1)
                lead += 2;
            else break;
        }
        LineLayout(runs, metrics.startX, y, engineKind, advance).layout(piece.substr(lead));
    };

    // Lines end at every "\" that starts a character; an empty piece after a final "\" is no line.
    std::string_view all(joined);
    size_t start = 0;
    for (size_t i = 0; i < all.size();) {
        unsigned char b = static_cast<unsigned char>(all[i]);
        if (b == '\\') {
            layoutLine(all.substr(start, i - start));
            start = ++i;
            continue;
        }
        i += (b >= 0x80 && i + 1 < all.size()) ? 2 : 1;
    }
    // Text after the last "\" is a line. An empty piece between two "\" still gives one empty
    // white text run.
    if (start < all.size()) layoutLine(all.substr(start));
    return runs;
}

}  // namespace ms
