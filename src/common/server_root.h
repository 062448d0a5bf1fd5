#pragma once
// Keeps paths taken from scripts, NPC lists and quick-open rules inside the server root. The
// check works on the path's text once "." and ".." components are folded away, so a symbolic
// link placed inside the tree (a shared folder linked into QuestDiary) stays usable, while
// "..\..\..\etc\passwd" cannot climb out. A ".." that climbs out of a link leads where the
// system takes it (above the link's target), so such a path is judged by the real paths of
// both, links resolved. An empty root confines nothing.
#include <string>
#include <string_view>

namespace ms {

// The path with "\" read as "/", repeated separators merged and "." / ".." folded into the
// components before them. A ".." that would climb above the start of a relative path is kept;
// one above "/" is dropped, as the system does.
std::string foldDotComponents(std::string_view path);

// True when path, after folding, is root itself or lies below it (names compared without regard
// to ASCII case, as paths from Windows trees are).
bool staysInsideRoot(std::string_view root, std::string_view path);

// The message shown when a path is refused.
std::string outsideRootMessage(std::string_view path);

}  // namespace ms
