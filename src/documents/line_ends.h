#pragma once
// The line end a document already uses: the kind most of its lines end with (CR LF, LF or CR).
// A text without line ends, or a tie with CR LF, counts as CR LF, the scripts' own convention.
#include <string_view>

namespace ms {

enum class LineEnd { CrLf, Lf, Cr };

LineEnd majorityLineEnd(std::string_view text);
std::string_view lineEndName(LineEnd end);  // "CR LF", "LF", "CR"

}  // namespace ms
