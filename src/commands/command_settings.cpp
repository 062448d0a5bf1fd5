#include "commands/command_settings.h"

#include "commands/encrypted_block.h"

namespace ms {

int configuredEngine(const AppConfig& config) { return readInteger(config.readValue("ml", "m2", "2")); }

std::string commandPassword(const AppConfig& config) {
    // Raw bytes: the password is used exactly as stored, whatever its encoding.
    return config.readValue("ml", "mm", kDefaultCommandPassword);
}

}  // namespace ms
