/*
 * Checks the click sound carried in the program. The first test asks parseWave to accept the bytes
 * from clickSoundWave and report one channel, 44100 Hz and 16 bits, about 0.4 s of samples and a
 * loud start. The second test feeds parseWave damaged or unsupported copies of those bytes and
 * requires each one to be refused with the format left at zero channels.
 */
#include <gtest/gtest.h>

#include <string>

#include "preview/click_sound.h"

namespace {

TEST(ClickSound, CarriedBlockIsShortMonoPcmClick) {
    std::string wave = ms::clickSoundWave();
    ms::WaveFormat format;
    std::string_view samples;
    ASSERT_TRUE(ms::parseWave(wave, format, samples));
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.sampleRate, 44100);
    EXPECT_EQ(format.bitsPerSample, 16);
    // Mono 16-bit sound at 44100 Hz takes 88200 bytes a second, so 0.4 s is 35280 bytes of
    // samples.
    double seconds = static_cast<double>(samples.size()) / (44100 * 2);
    EXPECT_NEAR(seconds, 0.4, 0.05);
    // A click, not silence: some sample near the start is loud.
    int peak = 0;
    // Samples are signed 16-bit little-endian. The loop reads only the first 2000 bytes, which is
    // 1000 samples, and the i + 1 bound keeps it from reading half a sample at the end.
    for (size_t i = 0; i + 1 < 2000 && i + 1 < samples.size(); i += 2) {
        int v = static_cast<int16_t>(static_cast<unsigned char>(samples[i]) |
                                     static_cast<unsigned char>(samples[i + 1]) << 8);
        peak = std::max(peak, v < 0 ? -v : v);
    }
    EXPECT_GT(peak, 8000);
}

TEST(ClickSound, RejectsWavesItCannotPlay) {
    const std::string good = ms::clickSoundWave();
    std::string compressedFormat = good;
    compressedFormat[20] = 2;  // format tag 2: not PCM
    std::string oversizedData = good;
    oversizedData[40] = '\xff';  // data chunk claims more bytes than the file holds
    oversizedData[41] = '\xff';
    oversizedData[42] = '\xff';
    oversizedData[43] = '\x7f';
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"empty", ""},
        {"not riff", "RIFX" + good.substr(4)},
        {"header only", good.substr(0, 12)},
        {"cut inside fmt", good.substr(0, 24)},
        {"not pcm", compressedFormat},
        {"data past the end", oversizedData},
    };
    for (const auto& row : rows) {
        ms::WaveFormat format;
        std::string_view samples;
        EXPECT_FALSE(ms::parseWave(row.bytes, format, samples)) << row.name;
        // A refused wave must leave the format untouched, so the channel count stays at its
        // starting 0.
        EXPECT_EQ(format.channels, 0) << row.name;
    }
}

}  // namespace
