/*
 * Tests the two wrappings used for command data. A compressed block is a fixed 4-byte tag, then
 * the payload length as 32-bit little-endian, then a zlib stream. An encrypted block is DES over a
 * 4-byte length and the data, padded to a multiple of 8 bytes, with the key made from a password.
 * Malformed input of either kind gives an empty result.
 */
#include <gtest/gtest.h>

#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"

using namespace ms;

namespace {
std::string bytes(std::initializer_list<unsigned> list) {
    std::string s;
    for (unsigned b : list) s.push_back(static_cast<char>(b));
    return s;
}
// Bytes come lowest first, so le32(5000) with 5000 = 0x1388 gives 88 13 00 00.
std::string le32(uint32_t v) { return bytes({v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24}); }
}  // namespace

TEST(CompressedBlock, RoundTripAndFraming) {
    // An empty payload gives just the header, with length 0 and no zlib stream after it.
    EXPECT_EQ(packCompressed(""), bytes({0x0D, 0x0F, 0x3E, 0x03, 0, 0, 0, 0}));
    std::string payload(5000, 'x');
    std::string block = packCompressed(payload);
    ASSERT_GT(block.size(), 10u);
    EXPECT_EQ(block.substr(0, 8), bytes({0x0D, 0x0F, 0x3E, 0x03}) + le32(5000));
    EXPECT_EQ(static_cast<unsigned char>(block[8]), 0x78u);  // zlib header
    EXPECT_EQ(unpackCompressed(block), payload);
}

TEST(CompressedBlock, BadBlocksGiveEmptyPayload) {
    std::string good = packCompressed("hello world");
    std::string zeroLength = good;
    zeroLength.replace(4, 4, le32(0));
    std::string badMagic = good;
    badMagic[0] = 0x0E;
    std::string truncated = good.substr(0, good.size() - 3);
    std::string lyingSmall = good;
    lyingSmall.replace(4, 4, le32(5));  // 11 bytes do not fit into 2*5
    std::string lyingHuge = good;
    lyingHuge.replace(4, 4, le32(0xFFFFFFFF));
    struct Case {
        const char* name;
        std::string block;
        std::string payload;
    } cases[] = {
        {"empty", "", ""},
        {"shorter than header", good.substr(0, 7), ""},
        {"m is zero with a stream", zeroLength, ""},
        {"wrong magic", badMagic, ""},
        {"stream cut short", truncated, ""},
        {"stream longer than 2m", lyingSmall, ""},
        {"m larger than actual: actual length wins", lyingHuge, "hello world"},
        {"garbage stream", bytes({0x0D, 0x0F, 0x3E, 0x03}) + le32(10) + "garbage", ""},
    };
    // Each bad block gives an empty string. Only the block whose stated length is too large still
    // inflates, because the stream's own end decides how long the payload is.
    for (const auto& c : cases) EXPECT_EQ(unpackCompressed(c.block), c.payload) << c.name;
}

TEST(EncryptedBlock, KnownDesVectorThroughThePasswordKey) {
    // Standard vector: key 133457799BBCDFF1. The password's bits are read least significant
    // first, so the password holding the bit-reversed bytes yields that key.
    std::string password = bytes({0xC8, 0x2C, 0xEA, 0x9E, 0xD9, 0x3D, 0xFB, 0x8F});
    EXPECT_EQ(desKeyForPassword(password), bytes({0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1}));
    // Plaintext block 04 00 00 00 89 AB CD EF (length 4, then the data).
    std::string block = encryptBlock(bytes({0x89, 0xAB, 0xCD, 0xEF}), password);
    EXPECT_EQ(block, bytes({0x35, 0x6F, 0x7B, 0xDE, 0xD8, 0x18, 0x5C, 0x93}));
    EXPECT_EQ(decryptBlock(block, password), bytes({0x89, 0xAB, 0xCD, 0xEF}));
}

TEST(EncryptedBlock, DefaultPasswordKeyAndPadding) {
    // Nine password bytes fold into eight: the ninth is XORed into the first.
    EXPECT_EQ(desKeyForPassword(kDefaultCommandPassword),
              bytes({0x88, 0x8A, 0xA4, 0x84, 0x7A, 0x7E, 0xBC, 0x32}));
    std::string block = encryptBlock("hello", kDefaultCommandPassword);
    EXPECT_EQ(block, bytes({0x58, 0x47, 0xF7, 0x26, 0xAF, 0x66, 0xCA, 0xBF, 0x2F, 0x23, 0x79, 0x32, 0x07,
                            0x13, 0x69, 0x53}));
    for (size_t n : {1u, 3u, 4u, 5u, 12u, 100u}) {
        std::string data(n, 'd');
        std::string b = encryptBlock(data, kDefaultCommandPassword);
        // A block holds the 4-byte length plus the data, rounded up to a multiple of 8. For
        // example n = 4 gives 8 bytes, n = 5 gives 16 and n = 12 gives 16.
        EXPECT_EQ(b.size(), (n + 4 + 7) / 8 * 8) << n;
        EXPECT_EQ(decryptBlock(b, kDefaultCommandPassword), data) << n;
    }
}

TEST(EncryptedBlock, StoredLengthMustFitTheBlock) {
    // forged writes any stored length n before total - 4 filler bytes and encrypts them as given
    // with encryptRaw. The rows pin decryptBlock's rule: n must be positive, n + 4 must fit in the
    // block length L, and the padding must stay under 8. So for L = 16, n = 12 and n = 5 pass
    // while n = 13 and n = 4 fail.
    auto forged = [](int32_t n, size_t total) {
        std::string plain = le32(static_cast<uint32_t>(n)) + std::string(total - 4, 'z');
        return encryptRaw(plain, kDefaultCommandPassword);
    };
    struct Case {
        const char* name;
        std::string block;
        size_t dataLength;  // 0: rejected
    } cases[] = {
        {"empty", "", 0},
        {"not a multiple of 8", std::string(12, 'x'), 0},
        {"n is zero", forged(0, 8), 0},
        {"n is negative", forged(-4, 8), 0},
        {"n + 4 just fits", forged(12, 16), 12},
        {"n + 4 over L", forged(13, 16), 0},
        {"padding of 7", forged(5, 16), 5},
        {"L reaches n + 12", forged(4, 16), 0},
        {"huge n", forged(0x7FFFFFFF, 16), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decryptBlock(c.block, kDefaultCommandPassword).size(), c.dataLength) << c.name;
}
