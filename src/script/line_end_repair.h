#pragma once
// Line-ending repair: every CR not followed by LF gets an LF after it, a CR as the very last byte
// included, so lines that end in a lone CR end in CR LF. CR LF and lone LF are left as they are.
// Works on UTF-8 or GBK bytes alike: a CR byte is never part of a multi-byte character.
#include <string>
#include <string_view>

namespace ms {

std::string repairLineEnds(std::string_view text);

}  // namespace ms
