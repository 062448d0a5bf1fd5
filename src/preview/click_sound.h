#pragma once
// ClickSound: the short click the preview plays when a dialog button jumps to its segment. The
// program carries it as a CompressedBlock; clickSoundWave() unpacks it to a RIFF WAVE file
// (PCM, mono, 44,100 Hz, 16-bit). Neither call fails; an unreadable block gives empty bytes.
#include <string>
#include <string_view>

namespace ms {

std::string_view clickSoundBlock();
std::string clickSoundWave();

// The PCM samples of a RIFF WAVE file and their format; false when the bytes are not a PCM
// WAVE file this program can play (then the fields are left as they were).
struct WaveFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
};
bool parseWave(std::string_view wave, WaveFormat& format, std::string_view& samples);

}  // namespace ms
