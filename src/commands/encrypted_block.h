#pragma once
// EncryptedBlock: DES-ECB over [n (i32 LE)][n data bytes][zero padding to a multiple of 8].
// The key is eight zero bytes with the password XORed in cyclically; its bits are read least
// significant first, which is standard DES after reversing the bits of each key byte.
// decryptBlock gives empty data unless L > 0, L % 8 == 0, n > 0 and n + 4 <= L < n + 12.
#include <string>
#include <string_view>

#include "common/settings.h"

namespace ms {

// The password the shipped data files use; the settings may name another.
inline constexpr std::string_view kDefaultCommandPassword = setting::kCommandPassword.fallback;

std::string encryptBlock(std::string_view data, std::string_view password);
std::string decryptBlock(std::string_view block, std::string_view password);

// Raw DES-ECB of whole 8-byte blocks without the length framing (a partial last block is
// dropped); for tools and tests that need to forge or inspect plaintext.
std::string encryptRaw(std::string_view plain, std::string_view password);

// The 8-byte standard DES key that the password stands for (bit order already reversed).
std::string desKeyForPassword(std::string_view password);

}  // namespace ms
