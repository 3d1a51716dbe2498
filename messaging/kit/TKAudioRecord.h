// The recorder behind hold-to-talk: records 8 kHz mono 16-bit linear PCM
// into "tempAC.caf" in the temporary folder (one file, overwritten by every
// recording) with the platform's AudioRecorder and hands back the file's
// bytes and the rounded duration. stopRecord() stops the recorder before it
// reads the file, so the recording always has its tail and its final size.
// Its player half plays such data (a recording, or the WAV file a decoded
// voice message gives) and reports 1 when playback ends or is stopped, 2 on
// an error.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/AudioPlayer.h"
#include "platform/services/AudioRecorder.h"

class TKAudioRecordDelegate {
public:
    virtual ~TKAudioRecordDelegate() = default;
    virtual void RecordStatus(int status) {}
};

class TKAudioRecord : public std::enable_shared_from_this<TKAudioRecord> {
public:
    TKAudioRecord();
    ~TKAudioRecord();

    std::string recordedTmpFile;
    platform::AudioRecordSettings recordSetting;
    std::shared_ptr<platform::AudioRecorder> recorder;
    std::shared_ptr<platform::AudioPlayer> avPlayer;
    // Whole seconds of the last stopped recording.
    std::int32_t audioLength = 0;
    std::weak_ptr<TKAudioRecordDelegate> delegate;

    void startRecord();
    // The recorded file (CAF) once the recorder has stopped; nothing without
    // a recording.
    std::optional<std::string> stopRecord();
    // Stops and deletes the recording.
    void cancelRecord();
    // The input level, 1.0 at full scale (1.0 without a recorder).
    double updateMeters();

    // Plays `data` (WAV); a call while playing stops instead.
    void play(const std::string& data);
    void stopPlay();
    void sendStatus(int status);
    // Whole seconds of `data` as a player reads it (0 when unreadable).
    static std::int32_t getAudioDuration(const std::string& data);

private:
    class PlayerRelay;
    std::shared_ptr<PlayerRelay> relay_;
};
