/*
 * Packs and unpacks blocks made of an 8-byte header (four magic bytes, then the payload length as
 * u32 little-endian) followed by a single zlib stream. Both directions make one deflate or inflate
 * call into a buffer sized up front. Packing an empty payload gives the header alone, which
 * unpacks to empty because its length is 0. Unpacking yields whatever inflate produced, provided
 * the stream finishes inside its buffer.
 */
#include "commands/compressed_block.h"

#include <zlib.h>

#include <cstdint>

namespace ms {

namespace {
constexpr unsigned char kMagic[4] = {0x0D, 0x0F, 0x3E, 0x03};
}

std::string packCompressed(std::string_view payload) {
    std::string out(8, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(kMagic[i]);
    uint32_t m = static_cast<uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>((m >> (8 * i)) & 0xFF);
    if (payload.empty()) return out;
    // Too long for the u32 length field; this gives an empty block.
    if (payload.size() > UINT32_MAX) return {};
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound is the worst case, so a single Z_FINISH call has room to finish the stream.
    uLong bound = deflateBound(&zs, static_cast<uLong>(payload.size()));
    out.resize(8 + bound);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data()));
    zs.avail_in = static_cast<uInt>(payload.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + 8);
    zs.avail_out = static_cast<uInt>(bound);
    int rc = deflate(&zs, Z_FINISH);
    size_t produced = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) return {};
    out.resize(8 + produced);
    return out;
}

std::string unpackCompressed(std::string_view block) {
    if (block.size() < 8) return {};
    for (int i = 0; i < 4; ++i)
        if (static_cast<unsigned char>(block[i]) != kMagic[i]) return {};
    uint32_t m = 0;
    for (int i = 0; i < 4; ++i)
        m |= static_cast<uint32_t>(static_cast<unsigned char>(block[4 + i])) << (8 * i);
    if (m == 0) return {};
    // Cap what the claimed length may make us allocate by what the input can plausibly expand
    // to (deflate cannot exceed about 1032:1), so a forged header cannot ask for gigabytes.
    uint64_t limit = 2ull * m;
    // For m = 100 and 10 stream bytes, limit is 200 and plausible is 10384, so the buffer is 200
    // bytes.
    uint64_t plausible = 1032ull * (block.size() - 8) + 64;
    std::string out;
    out.resize(static_cast<size_t>(std::min(limit, plausible)));
    z_stream zs{};
    if (inflateInit2(&zs, 15) != Z_OK) return {};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data() + 8));
    zs.avail_in = static_cast<uInt>(std::min<size_t>(block.size() - 8, UINT32_MAX));
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    // If the output does not fit the buffer, the result is not Z_STREAM_END, so the block reads as
    // empty.
    int rc = inflate(&zs, Z_FINISH);
    size_t produced = zs.total_out;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return {};
    out.resize(produced);
    return out;
}

}  // namespace ms
