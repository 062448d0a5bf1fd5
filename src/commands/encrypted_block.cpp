#include "commands/encrypted_block.h"

#include <nettle/des.h>

#include <cstdint>

namespace ms {

namespace {
uint8_t reverseBits(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

void setupKey(des_ctx& ctx, std::string_view password) {
    std::string key = desKeyForPassword(password);
    // A weak key still gets its schedule; the result only reports the weakness.
    des_set_key(&ctx, reinterpret_cast<const uint8_t*>(key.data()));
}
}  // namespace

std::string desKeyForPassword(std::string_view password) {
    uint8_t key[8] = {};
    for (size_t i = 0; i < password.size(); ++i) key[i % 8] ^= static_cast<uint8_t>(password[i]);
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(reverseBits(key[i]));
    return out;
}

std::string encryptRaw(std::string_view plain, std::string_view password) {
    size_t length = plain.size() / 8 * 8;
    std::string out(length, '\0');
    if (length == 0) return out;
    des_ctx ctx;
    setupKey(ctx, password);
    des_encrypt(&ctx, length, reinterpret_cast<uint8_t*>(out.data()),
                reinterpret_cast<const uint8_t*>(plain.data()));
    return out;
}

std::string encryptBlock(std::string_view data, std::string_view password) {
    if (data.size() > static_cast<size_t>(INT32_MAX) - 12) return {};
    size_t n = data.size();
    size_t length = (n + 4 + 7) / 8 * 8;
    std::string plain(length, '\0');
    uint32_t n32 = static_cast<uint32_t>(n);
    for (int i = 0; i < 4; ++i) plain[i] = static_cast<char>((n32 >> (8 * i)) & 0xFF);
    plain.replace(4, n, data);
    des_ctx ctx;
    setupKey(ctx, password);
    std::string out(length, '\0');
    des_encrypt(&ctx, length, reinterpret_cast<uint8_t*>(out.data()),
                reinterpret_cast<const uint8_t*>(plain.data()));
    return out;
}

std::string decryptBlock(std::string_view block, std::string_view password) {
    size_t length = block.size();
    if (length == 0 || length % 8 != 0) return {};
    des_ctx ctx;
    setupKey(ctx, password);
    // The header sits in the first block: check it before deciphering the rest.
    uint8_t first[8];
    des_decrypt(&ctx, 8, first, reinterpret_cast<const uint8_t*>(block.data()));
    int32_t n =
        static_cast<int32_t>(static_cast<uint32_t>(first[0]) | static_cast<uint32_t>(first[1]) << 8 |
                             static_cast<uint32_t>(first[2]) << 16 | static_cast<uint32_t>(first[3]) << 24);
    if (n <= 0) return {};
    uint64_t need = static_cast<uint64_t>(n) + 4;
    if (need > length || length >= need + 8) return {};
    std::string plain(length, '\0');
    des_decrypt(&ctx, length, reinterpret_cast<uint8_t*>(plain.data()),
                reinterpret_cast<const uint8_t*>(block.data()));
    return plain.substr(4, static_cast<size_t>(n));
}

}  // namespace ms
