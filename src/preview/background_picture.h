#pragma once
// The picture behind the dialog preview (key "bj"): the bytes of the named file, or nothing when
// the name is empty or "0", the file is missing, or it is too large to be a picture (over 64 MiB,
// which is not read into memory at all).
#include <string>
#include <string_view>

namespace ms {

inline constexpr unsigned long long kMaxBackgroundPictureBytes = 64ull << 20;

std::string readBackgroundPicture(std::string_view path);

}  // namespace ms
