/*
 * Reads and edits INI-style settings files as raw bytes. locate scans the lines once, finding the
 * first section whose name matches without regard to case and, within it, the first matching key;
 * findProfileValue and setProfileValue build on its result. The ProfileFile methods read the whole
 * file, convert names to GBK, and write back atomically. Each read method returns its default when
 * the file cannot be read or the key is absent.
 */
#include "common/profile_file.h"

#include "common/file_io.h"
#include "common/text_codec.h"

namespace ms {

namespace {

struct Line {
    size_t start;  // first byte of the line
    size_t end;    // one past its last byte before the line end
    size_t next;   // first byte of the next line
};

// Lines end at "\r\n", "\n" or a lone "\r"; false once pos reaches the end, so a final line ending
// yields no extra empty line.
bool nextLine(std::string_view s, size_t& pos, Line& line) {
    if (pos >= s.size()) return false;
    line.start = pos;
    size_t e = s.find_first_of("\r\n", pos);
    if (e == std::string_view::npos) {
        line.end = line.next = s.size();
    } else {
        line.end = e;
        line.next = (s[e] == '\r' && e + 1 < s.size() && s[e + 1] == '\n') ? e + 2 : e + 1;
    }
    pos = line.next;
    return true;
}

std::string_view trimWs(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

// "[name]" -> name (trimmed); false for any other line.
bool sectionName(std::string_view text, std::string_view& name) {
    text = trimWs(text);
    if (text.empty() || text.front() != '[') return false;
    size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    // Text after "]" is ignored, so "[Setup] ; note" is the section Setup.
    name = trimWs(text.substr(1, close - 1));
    return true;
}

bool keyValue(std::string_view text, std::string_view& key, std::string_view& value) {
    // The first "=" splits, so the value may itself contain "="; "A = b=c" gives key A and value
    // "b=c".
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) return false;
    key = trimWs(text.substr(0, eq));
    value = trimWs(text.substr(eq + 1));
    return true;
}

struct Located {
    bool sectionFound = false;
    size_t sectionEnd = 0;  // position after the last non-blank line of the section
    bool keyFound = false;
    Line keyLine{};
};

Located locate(std::string_view s, std::string_view section, std::string_view key) {
    Located r;
    size_t pos = 0;
    Line line{};
    bool inSection = false;
    while (nextLine(s, pos, line)) {
        std::string_view text = s.substr(line.start, line.end - line.start);
        std::string_view name;
        if (sectionName(text, name)) {
            // Scanning stops at the next header after the matching section, so a later section of
            // the same name is never searched.
            if (inSection) break;  // only the first matching section counts
            inSection = equalsIgnoreCase(name, section);
            if (inSection) {
                r.sectionFound = true;
                r.sectionEnd = line.next;
            }
            continue;
        }
        if (!inSection) continue;
        // sectionEnd moves past blank lines only when a non-blank line follows, so a new key goes
        // after the last content line, before the blank lines that separate sections.
        if (!trimWs(text).empty()) r.sectionEnd = line.next;
        std::string_view k, v;
        if (keyValue(text, k, v) && equalsIgnoreCase(k, key)) {
            r.keyFound = true;
            r.keyLine = line;
            return r;
        }
    }
    return r;
}

std::string lineEndingOf(std::string_view s) {
    size_t e = s.find_first_of("\r\n");
    // A file without any line end, an empty one included, gets "\r\n".
    if (e == std::string_view::npos) return "\r\n";
    if (s[e] == '\n') return "\n";
    return (e + 1 < s.size() && s[e + 1] == '\n') ? "\r\n" : "\r";
}

}  // namespace

bool findProfileValue(std::string_view s, std::string_view section, std::string_view key, GbkText& value) {
    Located r = locate(s, section, key);
    if (!r.keyFound) return false;
    std::string_view k, v;
    keyValue(s.substr(r.keyLine.start, r.keyLine.end - r.keyLine.start), k, v);
    // Only a matching pair of quotes is taken off: 'abc' gives abc, while 'abc is kept whole.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (v.size() > ProfileFile::kMaxValueLength) v = v.substr(0, ProfileFile::kMaxValueLength);
    value.assign(v);
    return true;
}

std::string setProfileValue(std::string_view s, std::string_view section, std::string_view key,
                            std::string_view value) {
    Located r = locate(s, section, key);
    std::string eol = lineEndingOf(s);
    std::string out;
    out.reserve(s.size() + key.size() + value.size() + section.size() + 8);
    if (r.keyFound) {
        std::string_view k, v;
        keyValue(s.substr(r.keyLine.start, r.keyLine.end - r.keyLine.start), k, v);
        // Keep the line's indentation and the key as the user spelled it.
        size_t keyStart = r.keyLine.start;
        while (keyStart < r.keyLine.end && (s[keyStart] == ' ' || s[keyStart] == '\t')) ++keyStart;
        // Everything before the key is copied, then the key as found, "=" and the new value; the
        // old value and any spaces around "=" are replaced, and the original line end comes back
        // with the rest.
        out.append(s.substr(0, keyStart));
        out.append(k).append("=").append(value);
        out.append(s.substr(r.keyLine.end));
        return out;
    }
    if (r.sectionFound) {
        out.append(s.substr(0, r.sectionEnd));
        // When the section's last line has no line end (it ends the file), one is added before the
        // new key.
        if (r.sectionEnd > 0 && s[r.sectionEnd - 1] != '\n' && s[r.sectionEnd - 1] != '\r') out.append(eol);
        out.append(key).append("=").append(value).append(eol);
        out.append(s.substr(r.sectionEnd));
        return out;
    }
    out.append(s);
    // A new section is appended at the end, after a line end when the file lacked a final one.
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out.append(eol);
    out.append("[").append(section).append("]").append(eol);
    out.append(key).append("=").append(value).append(eol);
    return out;
}

GbkText ProfileFile::readValue(std::string_view section, std::string_view key, std::string_view def) const {
    std::string bytes;
    GbkText value;
    if (readFileBytes(path_, bytes) && findProfileValue(bytes, toGbk(section), toGbk(key), value))
        return value;
    return GbkText(def);
}

bool ProfileFile::writeValue(std::string_view section, std::string_view key, std::string_view value) const {
    // A line end inside the value would break the file's structure.
    if (value.find_first_of("\r\n") != std::string_view::npos) return false;
    std::string bytes;
    std::string why;
    // Only a read failure of a file that exists stops the write here.
    if (!readFileBytes(path_, bytes, &why) && fileExists(path_)) {
        // Writing over a file that could not be read would lose every other setting in it.
        noteWriteFailureOnce(path_, why);
        return false;
    }
    if (writeFileAtomic(path_, setProfileValue(bytes, toGbk(section), toGbk(key), value), &why)) return true;
    noteWriteFailureOnce(path_, why);
    return false;
}

std::string ProfileFile::readText(std::string_view section, std::string_view key,
                                  std::string_view defUtf8) const {
    std::string bytes;
    GbkText value;
    if (readFileBytes(path_, bytes) && findProfileValue(bytes, toGbk(section), toGbk(key), value))
        return toUtf8(value);
    return std::string(defUtf8);
}

bool ProfileFile::writeText(std::string_view section, std::string_view key, std::string_view utf8) const {
    // The text is converted to GBK first, so the line-end check in writeValue sees the bytes that
    // are written.
    return writeValue(section, key, toGbk(utf8));
}

int ProfileFile::readInt(std::string_view section, std::string_view key, int def) const {
    std::string bytes;
    GbkText value;
    if (readFileBytes(path_, bytes) && findProfileValue(bytes, toGbk(section), toGbk(key), value))
        return readInteger(value);
    return def;
}

}  // namespace ms
