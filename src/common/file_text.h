#pragma once
// How a text file's bytes become editor text (UTF-8), and back. decodeFileBytes is the one
// rule every open path follows: a UTF-8, UTF-16LE or UTF-16BE signature; else UTF-16 when the
// zero bytes show it; else UTF-8 when the whole file is valid UTF-8 holding 3- or 4-byte
// sequences and no 2-byte one (short GBK texts often pass as 2-byte UTF-8); else GBK. Any input
// gives a result; GBK text encodes back to the very bytes it came from.
#include <string>
#include <string_view>

namespace ms {

enum class TextEncoding { Gbk, Utf8, Utf16Le, Utf16Be };

struct FileEncoding {
    TextEncoding encoding = TextEncoding::Gbk;
    bool signature = false;  // the file began with a byte order mark (never for GBK)

    bool operator==(const FileEncoding&) const = default;
};

struct FileText {
    std::string text;  // UTF-8, without the signature
    FileEncoding encoding;
};

// Which encoding the rule above picks for these bytes.
FileEncoding detectFileEncoding(std::string_view bytes);

// The text of a file's bytes as detectFileEncoding reads them.
FileText decodeFileBytes(std::string_view bytes);

// The text of the bytes read as the given encoding (a signature of that encoding is dropped
// and remembered); for "reopen as" when the rule guessed wrong.
FileText decodeFileBytesAs(std::string_view bytes, TextEncoding encoding);

// The bytes of text written in an encoding, signature included when asked. For GBK, characters
// without a form become "?" and are counted in *replaced; for UTF-16, bytes that are not UTF-8
// (other than the stray units and odd last byte a UTF-16 file was read with) become U+FFFD and
// are counted. UTF-8 text is written as it is.
std::string encodeFileText(std::string_view utf8, FileEncoding encoding, size_t* replaced = nullptr);

// Short name for messages and the window: "GBK", "UTF-8", "UTF-8 (BOM)", "UTF-16LE", ...
std::string encodingName(FileEncoding encoding);
// The encoding encodingName gives that name; false (encoding untouched) for any other text.
bool encodingFromName(std::string_view name, FileEncoding& encoding);

}  // namespace ms
