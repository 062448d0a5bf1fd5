#pragma once
// What the language server needs to speak of script text in the client's terms: a place in a GBK
// line as the client counts it (UTF-16 code units unless the client chose UTF-8 code units), and
// file URIs as paths. Counting is per character of the GBK line: an ASCII byte is one unit, a
// two-byte character as many units as its Unicode form takes. A column past the line's end is the
// line's end; a place inside a character is the character's start.
#include <string>
#include <string_view>

namespace ms::lsp {

enum class PositionUnits { Utf16, Utf8 };

// Byte offset in a GBK line of a column given in units.
size_t byteOffsetOfUnits(std::string_view gbkLine, long long units, PositionUnits kind);
// Units before a byte offset of a GBK line.
long long unitsOfByteOffset(std::string_view gbkLine, size_t byteOffset, PositionUnits kind);
// Byte offset of a character column (a two-byte character counts once), as the checks count.
size_t byteOffsetOfCharacters(std::string_view gbkLine, int characters);

// The file system path (UTF-8, "/" separators) of a "file:" URI; empty for another scheme. On
// Windows "file:///c%3A/x" is "c:/x".
std::string pathOfUri(std::string_view uri);
// The URI of a path, as VS Code spells it ("file:///c%3A/x" for a drive letter).
std::string uriOfPath(std::string_view path);

}  // namespace ms::lsp
