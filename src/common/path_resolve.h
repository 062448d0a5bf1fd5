#pragma once
// Server trees come from Windows: paths taken from scripts and settings may use "\" or "/" and
// any letter case. resolvePath turns such a path (UTF-8) into one that names an existing file
// or folder when one matches without regard to ASCII case, component by component; when
// nothing matches it returns the path with "/" separators, unchanged otherwise.
#include <string>
#include <string_view>

namespace ms {

std::string normalizeSeparators(std::string_view path);
std::string resolvePath(std::string_view path);
// The resolved path with links, "." and ".." taken out, as the tree index keys its files; the path
// itself when that cannot be worked out.
std::string canonicalFilePath(const std::string& path);

// Whether two paths name the same file however they are spelled (links, "..", letter case on a
// case-blind disk): the file system's identity of both, device and file number. Paths of which
// one does not exist compare by their resolved text.
bool sameFile(std::string_view a, std::string_view b);

// Joins a folder and a relative part taken from a script or setting ("\Mir200\Envir" style):
// exactly one "/" between them.
std::string joinPath(std::string_view folder, std::string_view relative);

// A relative path with "/" separators, its "." and ".." taken away by the text alone, as Windows
// does before a path reaches the disk: "QuestDiary/./b.txt" and "QuestDiary/sub/../b.txt" are
// "QuestDiary/b.txt" whether "sub" exists or not. A ".." that climbs above the start stays in
// front ("QuestDiary/../../b.txt" is "../b.txt").
std::string collapseDotSegments(std::string_view relative);

// Text after the last "/" or "\" (the whole text when it has neither).
std::string fileNamePart(std::string_view path);
// Text up to and including the last "/" or "\" (empty when it has neither).
std::string folderPart(std::string_view path);

}  // namespace ms
