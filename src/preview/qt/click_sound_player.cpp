#include "preview/qt/click_sound_player.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include "preview/click_sound.h"

namespace ms {

ClickSoundPlayer::ClickSoundPlayer(QObject* parent)
    : QObject(parent) {}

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

}  // namespace ms
