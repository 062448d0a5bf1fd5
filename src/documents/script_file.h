#pragma once
// How script files become editor text and back. Files are read as UTF-16LE after FF FE, as
// UTF-8 after EF BB (the three signature bytes dropped), otherwise as GBK up to the first zero
// byte; they are always written as GBK.
#include <string>
#include <string_view>

namespace ms {

// Editor text (UTF-8) of a file's bytes. With detectSignature false the bytes are GBK.
std::string decodeScriptBytes(std::string_view bytes, bool detectSignature = true);
// The name of the encoding decodeScriptBytes reads those bytes as: "UTF-16LE", "UTF-8" or "GBK".
const char* scriptEncodingName(std::string_view bytes, bool detectSignature = true);

// The path a new document is saved under: ".txt" appended unless the name already ends in
// exactly ".txt" (case matters, so "a.TXT" becomes "a.TXT.txt").
std::string withTxtSuffix(const std::string& path);

// Message shown before a save that would replace characters GBK cannot hold.
std::string unencodableQuestion(size_t count);

}  // namespace ms
