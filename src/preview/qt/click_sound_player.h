#pragma once
// ClickSoundPlayer: plays the carried click once per call through the default audio output,
// without waiting for its end. With no audio device, or a sound it cannot play, it stays silent.
// On Windows the system plays the wave from memory (PlaySound), as Qt Multimedia is not there.
#include <QBuffer>
#include <QObject>
#include <memory>

class QAudioSink;

namespace ms {

class ClickSoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit ClickSoundPlayer(QObject* parent = nullptr);
    ~ClickSoundPlayer() override;

    // Starts the click; a click still playing is cut off and starts again. Returns whether a
    // device took it.
    bool play();

private:
    QByteArray samples_;  // on Windows the whole wave file, which the system reads while it plays
#ifndef Q_OS_WIN
    QBuffer buffer_;
    std::unique_ptr<QAudioSink> sink_;
#endif
};

}  // namespace ms
