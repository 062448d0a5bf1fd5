#include "preview/qt/click_sound_player.h"

#ifdef Q_OS_WIN
#include "common/windows_api.h"
// After the Windows API, whose types it uses.
#include <mmsystem.h>
#else
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#endif

#include "preview/click_sound.h"

namespace ms {

ClickSoundPlayer::ClickSoundPlayer(QObject* parent)
    : QObject(parent) {}

#ifdef Q_OS_WIN
ClickSoundPlayer::~ClickSoundPlayer() {
    // The system reads the wave from samples_ while it plays: stop it before they go.
    if (!samples_.isEmpty()) ::PlaySoundW(nullptr, nullptr, 0);
}

bool ClickSoundPlayer::play() {
    if (samples_.isEmpty()) {
        const std::string wave = clickSoundWave();
        WaveFormat wf;
        std::string_view pcm;
        if (!parseWave(wave, wf, pcm)) return false;
        samples_ = QByteArray(wave.data(), static_cast<qsizetype>(wave.size()));
    }
    // A new sound stops the one playing. No default beep in place of a click nobody can play.
    return ::PlaySoundW(reinterpret_cast<LPCWSTR>(samples_.constData()), nullptr,
                        SND_MEMORY | SND_ASYNC | SND_NODEFAULT) != FALSE;
}
#else
ClickSoundPlayer::~ClickSoundPlayer() {
    if (sink_) sink_->stop();
}

bool ClickSoundPlayer::play() {
    if (!sink_) {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return false;
        const std::string wave = clickSoundWave();
        WaveFormat wf;
        std::string_view pcm;
        if (!parseWave(wave, wf, pcm)) return false;
        QAudioFormat format;
        format.setSampleRate(wf.sampleRate);
        format.setChannelCount(wf.channels);
        format.setSampleFormat(wf.bitsPerSample == 16 ? QAudioFormat::Int16 : QAudioFormat::UInt8);
        if (!device.isFormatSupported(format)) return false;
        samples_ = QByteArray(pcm.data(), static_cast<qsizetype>(pcm.size()));
        buffer_.setData(samples_);
        sink_ = std::make_unique<QAudioSink>(device, format);
    }
    sink_->stop();
    buffer_.close();
    if (!buffer_.open(QIODevice::ReadOnly)) return false;
    sink_->start(&buffer_);
    return sink_->error() == QAudio::NoError;
}
#endif

}  // namespace ms
