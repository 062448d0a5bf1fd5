/*
 * Unpacks the embedded click sound and reads the format and sample bytes of a RIFF WAVE image.
 * parseWave needs a PCM "fmt " chunk before the "data" chunk. It returns the samples as a view
 * into wave, so they stay valid only while wave's bytes do.
 */
#include "preview/click_sound.h"

#include <cstdint>

#include "commands/compressed_block.h"

namespace ms {

namespace {
// Little-endian reads; callers check first that the bytes exist.
uint32_t readU32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t readU16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1])
                                                                         << 8);
}
}  // namespace

std::string clickSoundWave() { return unpackCompressed(clickSoundBlock()); }

bool parseWave(std::string_view wave, WaveFormat& format, std::string_view& samples) {
    if (wave.size() < 12 || wave.substr(0, 4) != "RIFF" || wave.substr(8, 4) != "WAVE") return false;
    WaveFormat found;
    bool haveFormat = false;
    size_t at = 12;
    // Chunks are walked by their declared sizes, each checked against what is left, so a
    // truncated or forged header ends the walk instead of reading past the bytes.
    while (at + 8 <= wave.size()) {
        std::string_view id = wave.substr(at, 4);
        uint32_t size = readU32(wave, at + 4);
        size_t body = at + 8;
        // Comparing with the remaining length cannot overflow the way at + 8 + size could.
        if (size > wave.size() - body) return false;
        if (id == "fmt ") {
            // Offsets follow the fmt chunk layout: format tag 0, channels 2, rate 4, bits per
            // sample 14.
            if (size < 16 || readU16(wave, body) != 1) return false;  // PCM only
            found.channels = readU16(wave, body + 2);
            found.sampleRate = static_cast<int>(readU32(wave, body + 4));
            found.bitsPerSample = readU16(wave, body + 14);
            haveFormat = found.channels > 0 && found.sampleRate > 0 &&
                         (found.bitsPerSample == 8 || found.bitsPerSample == 16);
            if (!haveFormat) return false;
        } else if (id == "data") {
            if (!haveFormat) return false;
            format = found;
            samples = wave.substr(body, size);
            return true;
        }
        // An odd-sized body is followed by one pad byte, so a chunk of size 5 at offset 12 moves
        // the walk to 26.
        at = body + size + (size & 1);
    }
    return false;
}

}  // namespace ms
