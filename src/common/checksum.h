#pragma once
// The CRC-32 (zlib's) of any amount of bytes: the checks of saved records and journals.
#include <cstdint>
#include <string_view>

namespace ms {

uint32_t crc32Of(std::string_view bytes);

}  // namespace ms
