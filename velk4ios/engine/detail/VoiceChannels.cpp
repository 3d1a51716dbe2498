// The voice engine's channels: creating and deleting them, starting and
// stopping receive, playout and send, the microphone mute, and the files a
// channel plays (locally or as its microphone) or records its playout to.
//
// Threads: the media session's callers. Guards: the channel map and every
// channel's state with the engine's `mutex_`, taken by each operation; the
// tick reads the same state under it.
#include <algorithm>
#include <cstring>

#include "velk4ios/engine/detail/VoiceEngineImpl.h"

namespace voiceengine {

// Writes one 10 ms frame, scaling each sample and clamping it to 16 bits; with scale 2.0, a sample
// of 20000 becomes 32767. After the end, a looping file restarts and a non-looping one writes
// zeros and turns inactive. An empty looping file stays active and writes only silence.
bool FilePlayer::Read(std::int16_t* out) {
    for (int i = 0; i < kSamplesPer10ms; ++i) {
        if (position >= samples.size() && loop && !samples.empty()) position = 0;
        float v = position < samples.size() ? samples[position++] * scale : 0.0f;
        out[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
    if (!loop && position >= samples.size()) active = false;
    return true;
}

void FileRecorder::Add(const std::int16_t* s) {
    if (!active) return;
    long long bytesPerSample = mulaw ? 1 : 2;
    // A negative maxBytes means no limit. The size is counted at the engine rate, at 1 byte per
    // sample for mu-law and 2 for 16-bit. With a limit of 3200 and 16-bit output, 10 frames of 320
    // bytes fit and the 11th is dropped. The recorder stays active after that.
    if (maxBytes >= 0 && static_cast<long long>(samples.size() + kSamplesPer10ms) * bytesPerSample > maxBytes) return;
    samples.insert(samples.end(), s, s + kSamplesPer10ms);
}

// Returns -1 if nothing is recording, so a second Stop fails; otherwise the result is whether the
// WAV write succeeded.
int FileRecorder::Stop() {
    if (!active) return -1;
    active = false;
    // Mu-law files hold 8 kHz; 16-bit files keep the engine's rate.
    if (mulaw) {
        Resampler down(kEngineRate, 8000);
        // Room for half the input plus slack; the vector is then cut to the count the resampler
        // reports.
        std::vector<std::int16_t> out(samples.size() / 2 + 64);
        out.resize(down.Process(samples.data(), samples.size(), out.data(), out.size()));
        return wav::Write(path, out, 8000, true) ? 0 : -1;
    }
    return wav::Write(path, samples, kEngineRate, false) ? 0 : -1;
}

// Rejects a null name, an unreadable file or a rate of 0 or less. Other rates are resampled into a
// buffer sized in proportion plus 256 samples of slack, then cut to the count produced: one second
// at 8000 Hz gets kEngineRate + 256 samples before trimming.
bool loadFile16k(const char* file, std::vector<std::int16_t>* out) {
    std::vector<std::int16_t> samples;
    int rate = 0;
    if (!file || !wav::Read(file, &samples, &rate) || rate <= 0) return false;
    if (rate == kEngineRate) {
        *out = std::move(samples);
        return true;
    }
    Resampler r(rate, kEngineRate);
    out->assign(samples.size() * kEngineRate / static_cast<std::size_t>(rate) + 256, 0);
    out->resize(r.Process(samples.data(), samples.size(), out->data(), out->size()));
    return true;
}

Channel::Channel() {
    jitter = jitter_buffer_init(kJitterStep);
    // Keep a frame of slack so the buffer does not cut the delay the
    // prebuffering gave it.
    spx_int32_t margin = 2 * kSamplesPer10ms;
    jitter_buffer_ctl(jitter, JITTER_BUFFER_SET_MARGIN, &margin);
}

// The check covers a jitter buffer whose creation returned null.
Channel::~Channel() {
    if (jitter) jitter_buffer_destroy(jitter);
}

bool VoiceEngineImpl::IsPcmu(const CodecInst* c) {
    return c && std::strcmp(c->plname, "PCMU") == 0;
}

// Ids count up and are never reused. SSRC, first sequence number and first timestamp are drawn at
// random per channel. The id itself is returned, not 0.
int VoiceEngineImpl::CreateChannel() {
    platform::MutexLock lock(mutex_);
    if (!initialized_) return Fail(kVoeNotInitialized);
    int id = nextChannel_++;
    auto c = std::make_unique<Channel>();
    c->id = id;
    c->ssrc = static_cast<std::uint32_t>(rng_());
    c->sequence = static_cast<std::uint16_t>(rng_());
    c->timestamp = static_cast<std::uint32_t>(rng_());
    channels_[id] = std::move(c);
    return id;
}

int VoiceEngineImpl::DeleteChannel(int channel) {
    platform::MutexLock lock(mutex_);
    if (!channels_.erase(channel)) return Fail(kVoeChannelNotValid);
    return 0;
}

int VoiceEngineImpl::StartReceive(int channel) {
    return WithChannel(channel, [](Channel& c) {
        c.receiving = true;
        return 0;
    });
}

int VoiceEngineImpl::StopReceive(int channel) {
    return WithChannel(channel, [](Channel& c) {
        c.receiving = false;
        return 0;
    });
}

int VoiceEngineImpl::StartPlayout(int channel) {
    return WithChannel(channel, [](Channel& c) {
        c.playing = true;
        return 0;
    });
}

int VoiceEngineImpl::StopPlayout(int channel) {
    return WithChannel(channel, [](Channel& c) {
        c.playing = false;
        return 0;
    });
}

int VoiceEngineImpl::StartSend(int channel) {
    platform::MutexLock lock(mutex_);
    Channel* c = FindChannel(channel);
    if (!c) return -1;
    // Sending needs a transport and a send codec first. The first RTCP is scheduled only once,
    // because nextRtcpMs stays set after StopSend, so a restart keeps the existing schedule.
    if (!c->transport || !c->haveSendCodec) return Fail(kVoeInvalidArgument);
    if (!c->sending && c->nextRtcpMs < 0) c->nextRtcpMs = elapsedMs_ + kFirstRtcpMs;
    c->sending = true;
    return 0;
}

int VoiceEngineImpl::StopSend(int channel) {
    return WithChannel(channel, [](Channel& c) {
        c.sending = false;
        // Dropping unencoded samples keeps a later StartSend from encoding audio left over from
        // before the stop.
        c.pending.clear();
        return 0;
    });
}

int VoiceEngineImpl::SetNetEQBGNMode(int channel, NetEqBgnModes mode) {
    return WithChannel(channel, [mode](Channel& c) {
        c.bgn = mode;
        return 0;
    });
}

int VoiceEngineImpl::SetInputMute(int channel, bool enable) {
    return WithChannel(channel, [&](Channel& c) {
        c.mute = enable;
        return 0;
    });
}

int VoiceEngineImpl::GetInputMute(int channel, bool& enabled) {
    return WithChannel(channel, [&](Channel& c) {
        enabled = c.mute;
        return 0;
    });
}

// The file is loaded and trimmed before the channel is locked, so an invalid channel wastes the
// load. startMs 250 becomes kEngineRate/4 samples. A stopMs of 0 or less means the file's end, and
// start is clamped so it never passes stop.
int VoiceEngineImpl::StartPlayingFileLocally(int channel, const char* file, bool loop, FileFormats, float scale,
                                             int startMs, int stopMs) {
    std::vector<std::int16_t> samples;
    if (!loadFile16k(file, &samples)) return Fail(kVoeInvalidArgument);
    std::size_t start = static_cast<std::size_t>(std::max(0, startMs)) * kEngineRate / 1000;
    std::size_t stop = stopMs > 0 ? static_cast<std::size_t>(stopMs) * kEngineRate / 1000 : samples.size();
    stop = std::min(stop, samples.size());
    if (start > stop) start = stop;
    samples = std::vector<std::int16_t>(samples.begin() + static_cast<long>(start),
                                        samples.begin() + static_cast<long>(stop));
    return WithChannel(channel, [&](Channel& c) {
        // Replaces any file already playing locally, starting from its first sample.
        c.fileLocal = FilePlayer{std::move(samples), 0, loop, scale, true, true};
        return 0;
    });
}

int VoiceEngineImpl::StopPlayingFileLocally(int channel) {
    return WithChannel(channel, [](Channel& c) {
        c.fileLocal.active = false;
        return 0;
    });
}

int VoiceEngineImpl::StartPlayingFileAsMicrophone(int channel, const char* file, bool loop, bool mix, FileFormats,
                                                  float scale) {
    std::vector<std::int16_t> samples;
    if (!loadFile16k(file, &samples)) return Fail(kVoeInvalidArgument);
    return WithChannel(channel, [&](Channel& c) {
        // Replaces any file already feeding the microphone. The mix flag decides in Send whether
        // the file adds to the microphone or replaces it.
        c.fileAsMic = FilePlayer{std::move(samples), 0, loop, scale, mix, true};
        return 0;
    });
}

int VoiceEngineImpl::StopPlayingFileAsMicrophone(int channel) {
    return WithChannel(channel, [](Channel& c) {
        c.fileAsMic.active = false;
        return 0;
    });
}

int VoiceEngineImpl::StartRecordingPlayout(int channel, const char* file, const CodecInst* compression, int maxSize) {
    if (!file) return Fail(kVoeInvalidArgument);
    return WithChannel(channel, [&](Channel& c) {
        // Only a PCMU compression gives a mu-law file; a null pointer or any other codec gives
        // 16-bit. Starting again replaces a running recording, and its samples are never written.
        c.recordPlayout = FileRecorder{file, IsPcmu(compression), maxSize, {}, true};
        return 0;
    });
}

int VoiceEngineImpl::StopRecordingPlayout(int channel) {
    // Returns -1 when the channel is not recording, and otherwise the result of writing the file.
    return WithChannel(channel, [](Channel& c) { return c.recordPlayout.Stop(); });
}

}  // namespace voiceengine
