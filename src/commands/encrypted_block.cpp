/*
 * Frames and enciphers data with DES in ECB mode. The key comes from the password through
 * desKeyForPassword. Des wraps the Windows CryptoAPI or nettle and is built anew for each call.
 * encryptBlock puts the byte count (i32 little-endian) first and pads with zeros to a multiple of
 * 8. decryptBlock deciphers the first block alone to check that count against the block length
 * before deciphering the rest.
 */
#include "commands/encrypted_block.h"

#include <algorithm>
#include <cstdint>

#ifdef _WIN32
#include "common/windows_api.h"
// wincrypt.h needs the types of windows.h.
#include <wincrypt.h>
#else
#include <nettle/des.h>
#endif

namespace ms {

namespace {
// Mirrors the bit order, for example 0x01 becomes 0x80 and 0x0B becomes 0xD0.
uint8_t reverseBits(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

// DES in ECB mode over whole 8-byte blocks, keyed by desKeyForPassword.
class Des {
public:
    explicit Des(std::string_view password);
    ~Des();
    Des(const Des&) = delete;
    Des& operator=(const Des&) = delete;
    // length is a multiple of 8.
    void encrypt(size_t length, uint8_t* out, const uint8_t* in);
    void decrypt(size_t length, uint8_t* out, const uint8_t* in);

private:
#ifdef _WIN32
    void run(bool encrypting, size_t length, uint8_t* out, const uint8_t* in);
    HCRYPTPROV provider_ = 0;
    HCRYPTKEY key_ = 0;
#else
    des_ctx ctx_;
#endif
};

#ifdef _WIN32
Des::Des(std::string_view password) {
    const std::string key = desKeyForPassword(password);
    // With no provider, provider_ and key_ stay 0, so run produces zeros.
    if (!CryptAcquireContextW(&provider_, nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        provider_ = 0;
        return;
    }
    struct {
        BLOBHEADER header;
        DWORD size;
        BYTE bytes[8];
    } blob{};
    blob.header.bType = PLAINTEXTKEYBLOB;
    blob.header.bVersion = CUR_BLOB_VERSION;
    blob.header.aiKeyAlg = CALG_DES;
    blob.size = 8;
    std::copy(key.begin(), key.end(), blob.bytes);
    if (!CryptImportKey(provider_, reinterpret_cast<const BYTE*>(&blob), sizeof blob, 0, 0, &key_)) {
        key_ = 0;
        return;
    }
    DWORD mode = CRYPT_MODE_ECB;
    // ECB enciphers each 8-byte block on its own, with no chaining value.
    CryptSetKeyParam(key_, KP_MODE, reinterpret_cast<const BYTE*>(&mode), 0);
}

Des::~Des() {
    if (key_) CryptDestroyKey(key_);
    if (provider_) CryptReleaseContext(provider_, 0);
}

void Des::run(bool encrypting, size_t length, uint8_t* out, const uint8_t* in) {
    // The CryptoAPI calls work in place, so the input is copied into out first.
    std::copy(in, in + length, out);
    DWORD size = static_cast<DWORD>(length);
    // Not the final block: no padding is added or expected. Without a key (no system DES) the
    // output is zeros, which decodes as no data, never as other data.
    const bool done = key_ && (encrypting ? CryptEncrypt(key_, 0, FALSE, 0, out, &size, size)
                                          : CryptDecrypt(key_, 0, FALSE, 0, out, &size));
    if (!done) std::fill(out, out + length, uint8_t{0});
}

void Des::encrypt(size_t length, uint8_t* out, const uint8_t* in) { run(true, length, out, in); }
void Des::decrypt(size_t length, uint8_t* out, const uint8_t* in) { run(false, length, out, in); }
#else
Des::Des(std::string_view password) {
    std::string key = desKeyForPassword(password);
    // A weak key still gets its schedule; the result only reports the weakness.
    des_set_key(&ctx_, reinterpret_cast<const uint8_t*>(key.data()));
}

Des::~Des() = default;
void Des::encrypt(size_t length, uint8_t* out, const uint8_t* in) { des_encrypt(&ctx_, length, out, in); }
void Des::decrypt(size_t length, uint8_t* out, const uint8_t* in) { des_decrypt(&ctx_, length, out, in); }
#endif
}  // namespace

std::string desKeyForPassword(std::string_view password) {
    uint8_t key[8] = {};
    // Bytes beyond the eighth wrap around: in a 10-byte password, byte 8 is XORed into key[0] and
    // byte 9 into key[1].
    for (size_t i = 0; i < password.size(); ++i) key[i % 8] ^= static_cast<uint8_t>(password[i]);
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(reverseBits(key[i]));
    return out;
}

std::string encryptRaw(std::string_view plain, std::string_view password) {
    // A partial final block is dropped: 13 bytes of input give 8 bytes of output.
    size_t length = plain.size() / 8 * 8;
    std::string out(length, '\0');
    if (length == 0) return out;
    Des(password).encrypt(length, reinterpret_cast<uint8_t*>(out.data()),
                          reinterpret_cast<const uint8_t*>(plain.data()));
    return out;
}

std::string encryptBlock(std::string_view data, std::string_view password) {
    // Keeps n within the i32 header and the padded length within INT32_MAX.
    if (data.size() > static_cast<size_t>(INT32_MAX) - 12) return {};
    size_t n = data.size();
    // The 4-byte count plus the data, rounded up to 8: n = 5 gives 16, n = 4 gives 8.
    size_t length = (n + 4 + 7) / 8 * 8;
    std::string plain(length, '\0');
    uint32_t n32 = static_cast<uint32_t>(n);
    for (int i = 0; i < 4; ++i) plain[i] = static_cast<char>((n32 >> (8 * i)) & 0xFF);
    // The data follows the count, and the remaining bytes stay zero as padding.
    plain.replace(4, n, data);
    std::string out(length, '\0');
    Des(password).encrypt(length, reinterpret_cast<uint8_t*>(out.data()),
                          reinterpret_cast<const uint8_t*>(plain.data()));
    return out;
}

std::string decryptBlock(std::string_view block, std::string_view password) {
    size_t length = block.size();
    if (length == 0 || length % 8 != 0) return {};
    Des des(password);
    // The header sits in the first block: check it before deciphering the rest.
    uint8_t first[8];
    des.decrypt(8, first, reinterpret_cast<const uint8_t*>(block.data()));
    int32_t n =
        static_cast<int32_t>(static_cast<uint32_t>(first[0]) | static_cast<uint32_t>(first[1]) << 8 |
                             static_cast<uint32_t>(first[2]) << 16 | static_cast<uint32_t>(first[3]) << 24);
    // A count with its top bit set reads as negative and is rejected, the same as 0.
    if (n <= 0) return {};
    uint64_t need = static_cast<uint64_t>(n) + 4;
    // The count must fit the block and leave less than one block of padding. For L = 16, only n
    // from 5 to 12 passes.
    if (need > length || length >= need + 8) return {};
    std::string plain(length, '\0');
    des.decrypt(length, reinterpret_cast<uint8_t*>(plain.data()),
                reinterpret_cast<const uint8_t*>(block.data()));
    // The count and the padding are dropped.
    return plain.substr(4, static_cast<size_t>(n));
}

}  // namespace ms
