#pragma once
// CompressedBlock: magic 0D 0F 3E 03, payload length m (u32 LE), then a zlib stream. Reading
// never fails: a short block, a wrong magic, m = 0, or a stream that does not end within 2*m
// bytes gives an empty payload, so a hostile file cannot make it allocate without bound.
#include <string>
#include <string_view>

namespace ms {

std::string packCompressed(std::string_view payload);
std::string unpackCompressed(std::string_view block);

}  // namespace ms
