#pragma once
// How script files become editor text and back. Files are read by decodeFileBytes
// (common/file_text.h), the same rule on every open path; they are written as GBK unless the
// user kept a document's own encoding.
#include <string>
#include <string_view>

#include "common/file_text.h"

namespace ms {

// Editor text (UTF-8) of a file's bytes, as decodeFileBytes reads them. With detectSignature
// false the bytes are GBK.
std::string decodeScriptBytes(std::string_view bytes, bool detectSignature = true);

// Reads a file the editor opens: a regular file of at most kMaxScriptFileBytes (common/file_io.h).
// On failure *error says why, in Chinese where the reason is known (too large, a folder, a FIFO
// or device, no permission), after the path.
bool readScriptFile(const std::string& path, std::string& bytes, std::string* error);

// The path a new document is saved under: ".txt" appended unless the name already ends in
// exactly ".txt" (case matters, so "a.TXT" becomes "a.TXT.txt").
std::string withTxtSuffix(const std::string& path);

// Characters of the text the target encoding cannot hold (GBK: characters it has no form for;
// UTF-16: bytes that are not UTF-8 and not kept from the file): how many, and the 1-based line of
// the first (0 when there are none). Lines end at LF.
struct UnencodableText {
    size_t count = 0;
    size_t firstLine = 0;
};
UnencodableText findUnencodable(std::string_view utf8, FileEncoding target = {});

// Message shown before a save that would replace what the target encoding cannot hold.
std::string unencodableQuestion(const UnencodableText& found, FileEncoding target = {});

// Message shown before the first save of a document that was not read as GBK: Yes writes GBK,
// No keeps the encoding it was read as.
std::string keepEncodingQuestion(const std::string& encodingName);

}  // namespace ms
