// The media layer's speed: media frames written and read per second, the
// transport's send path (map lookup and framing) per packet, and the voice
// channels of each setting a call uses coding 20 ms frames both ways,
// reported as a real-time factor ("audio_s_per_s": seconds of audio handled
// per second of one core; 50 channels need at least 50).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/VoicedSignal.h"
#include "velk4ios/AudioChannel.h"
#include "velk4ios/FXExternalTransport.h"
#include "velk4ios/MediaFrame.h"
#include "velk4ios/MediaSessionMulti.h"
#include "velk4ios/engine/AudioCodecs.h"
#include "velk4ios/engine/AudioDevice.h"
#include "velk4ios/engine/VoiceEngine.h"

namespace {

void BM_FrameWrite(benchmark::State& state) {
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(state.range(0)), 0x80);
    std::uint8_t out[mediaframe::kMediaHeaderSize + mediaframe::kMaxPayload];
    for (auto _ : state) {
        benchmark::DoNotOptimize(mediaframe::WriteMediaPacket(out, false, false, 1, payload.data(), payload.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWrite)->Arg(60)->Arg(1000);

void BM_FrameRead(benchmark::State& state) {
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(state.range(0)), 0x80);
    std::vector<std::uint8_t> frame(mediaframe::kMediaHeaderSize + payload.size());
    mediaframe::WriteMediaPacket(frame.data(), false, false, 1, payload.data(), payload.size());
    for (auto _ : state) {
        mediaframe::MediaHeader h;
        benchmark::DoNotOptimize(mediaframe::ParseMediaPacket(frame.data(), frame.size(), &h));
        benchmark::DoNotOptimize(h);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameRead)->Arg(60)->Arg(1000);

void BM_TransportSendPath(benchmark::State& state) {
    // Mode 2: the framed packet goes to a callback instead of a socket, so
    // this measures the lookup and the framing alone.
    std::size_t bytes = 0;
    FXExternalTransport transport(
        nullptr, nullptr, nullptr, nullptr,
        [&](int, int, const void*, int length) {
            bytes += static_cast<std::size_t>(length);
            return length;
        },
        2, false);
    transport.StartSend();
    transport.RegisterLocalChannel(FXExternalTransport::kAudio, 0, 1);
    std::vector<std::uint8_t> rtp(92, 0x80);
    Transport* send = transport.GetSendTransport(1);
    for (auto _ : state) benchmark::DoNotOptimize(send->SendPacket(0, rtp.data(), rtp.size()));
    state.SetItemsProcessed(state.iterations());
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_TransportSendPath);

void BM_SilkCodecOnly(benchmark::State& state) {
    const CodecInst& silk = audiocodecs::List()[22];
    auto encoder = audiocodecs::MakeEncoder(silk);
    auto decoder = audiocodecs::MakeDecoder(silk);
    // The voiced signal, 20 ms at a time, pauses included.
    std::vector<std::int16_t> voice = testsupport::MakeVoicedSignal().samples;
    voice.resize(voice.size() / 320 * 320);
    std::int16_t out[320];
    std::uint8_t packet[1500];
    std::size_t t = 0;
    for (auto _ : state) {
        int n = encoder->Encode(voice.data() + t, packet, sizeof packet);
        t = (t + 320) % voice.size();
        benchmark::DoNotOptimize(decoder->Decode(packet, static_cast<std::size_t>(n), out, 320));
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(state.iterations()) * 0.02, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SilkCodecOnly);

// The voice settings a call switches on, measured on the voiced test signal
// through real engine channels: capture from the device, the capture
// processing, SILK coding, RTP, the transport's framing, and back: the
// framed datagrams go into the transport's receive side, the jitter buffer,
// decoding, receive processing, mixing and playout. Each setting is applied
// by the code a call runs:
//   two-person: LocalAudioChannel::Create and the session's send codec
//     (noise suppression very high, high-pass filter, voice detection with
//     silence suppression, receive-side noise suppression per channel);
//   multi-party: LocalAudioChannelMulti::Create (noise suppression
//     moderate, voice detection, adaptive digital gain control, FEC, the
//     echo canceller);
//   voice enhancement: two-person with the session's EnableVoiceEnhancement
//     on top (noise suppression high, FEC, the echo canceller).
// One engine carries `channels` full-duplex channels (sessions 1..n on one
// transport, each receiving its own stream back); the capture processing
// runs once per engine tick, the rest once per channel. "audio_s_per_s" is
// seconds of channel audio (both ways) handled per second of one core.
enum class VoiceSetting { kTwoPerson, kMultiParty, kVoiceEnhancement };

class VoiceSettingRig {
public:
    VoiceSettingRig(VoiceSetting setting, int channels) {
        VoiceEngine::SetManualTicks(true);
        engine_ = VoiceEngine::Create();
        base_ = VoEBase::GetInterface(engine_);
        network_ = VoENetwork::GetInterface(engine_);
        codec_ = VoECodec::GetInterface(engine_);
        rtpRtcp_ = VoERTP_RTCP::GetInterface(engine_);
        processing_ = VoEAudioProcessing::GetInterface(engine_);
        base_->Init();
        // The device keeps a second of history: nothing to clear while timing.
        auto device = std::make_shared<SyntheticAudioDevice>(16000, "Synthetic", 1.0);
        device->SetInput(testsupport::MakeVoicedSignal().samples, true);
        engine_->SetAudioDevice(device);
        transport_ = std::make_unique<FXExternalTransport>(
            nullptr, network_, nullptr, rtpRtcp_,
            [this](int, int, const void* data, int length) {
                const auto* p = static_cast<const std::uint8_t*>(data);
                datagrams_.emplace_back(p, p + length);
                return length;
            },
            2, false);
        transport_->StartSend();
        transport_->StartRecv();
        for (int session = 1; session <= channels; ++session) {
            std::unique_ptr<LocalAudioChannel> local;
            if (setting == VoiceSetting::kMultiParty) {
                local = std::make_unique<LocalAudioChannelMulti>(base_, network_, codec_, rtpRtcp_, processing_,
                                                                 transport_.get(), session, 0, true);
            } else {
                local = std::make_unique<LocalAudioChannel>(base_, network_, codec_, rtpRtcp_, processing_,
                                                            transport_.get(), session, 0, true);
            }
            int channel = local->Create();
            // The session's send codec: SILK, voice detection on.
            CodecInst silk;
            codec_->GetCodec(22, silk);
            codec_->SetSendCodec(channel, silk);
            codec_->SetVADStatus(channel, true, kVadAggressiveHigh, false);
            if (setting == VoiceSetting::kVoiceEnhancement) {
                processing_->SetNsStatus(true, kNsHighSuppression);
                rtpRtcp_->SetFECStatus(channel, true, 127);
                processing_->SetEcStatus(true, kEcAecm);
            }
            auto remote = std::make_unique<RemoteAudioChannel>(base_, network_, codec_, rtpRtcp_, transport_.get(),
                                                               session, 0, true, channel);
            remote->Create();
            remote->StartRecv();
            local->StartSend();
            locals_.push_back(std::move(local));
            remotes_.push_back(std::move(remote));
        }
    }
    ~VoiceSettingRig() {
        for (auto& r : remotes_) r->Delete();
        for (auto& l : locals_) l->Delete();
        transport_.reset();
        base_->Terminate();
        VoiceEngine::Delete(engine_);
        VoiceEngine::SetManualTicks(false);
    }
    // Whether the engine runs what the setting switches on.
    bool SettingOn(VoiceSetting setting) {
        bool ns = false, agc = false, ec = false, fec = false, vad = false, dtxOff = true;
        NsModes nsMode;
        AgcModes agcMode;
        EcModes ecMode;
        VadModes vadMode;
        int red = 0;
        processing_->GetNsStatus(ns, nsMode);
        processing_->GetAgcStatus(agc, agcMode);
        processing_->GetEcStatus(ec, ecMode);
        int channel = locals_.front()->VoiceChannel();
        rtpRtcp_->GetFECStatus(channel, fec, red);
        codec_->GetVADStatus(channel, vad, vadMode, dtxOff);
        bool common = ns && vad && !dtxOff;
        switch (setting) {
            case VoiceSetting::kTwoPerson:
                return common && processing_->IsHighPassFilterEnabled() && !agc && !ec && !fec;
            case VoiceSetting::kMultiParty:
                return common && agc && ec && fec;
            case VoiceSetting::kVoiceEnhancement:
                return common && processing_->IsHighPassFilterEnabled() && ec && fec;
        }
        return false;
    }

    // 20 ms of every channel, both ways.
    void Run20ms() {
        engine_->Process10ms();
        engine_->Process10ms();
        for (const auto& d : datagrams_) transport_->OnIncomingRTPPacket(d.data(), d.size());
        datagrams_.clear();
    }

private:
    VoiceEngine* engine_;
    VoEBase* base_;
    VoENetwork* network_;
    VoECodec* codec_;
    VoERTP_RTCP* rtpRtcp_;
    VoEAudioProcessing* processing_;
    std::unique_ptr<FXExternalTransport> transport_;
    std::vector<std::unique_ptr<LocalAudioChannel>> locals_;
    std::vector<std::unique_ptr<RemoteAudioChannel>> remotes_;
    std::vector<std::vector<std::uint8_t>> datagrams_;
};

void RunVoiceSetting(benchmark::State& state, VoiceSetting setting) {
    auto channels = static_cast<int>(state.range(0));
    VoiceSettingRig rig(setting, channels);
    if (!rig.SettingOn(setting)) {
        state.SkipWithError("the setting is not on");
        return;
    }
    for (int i = 0; i < 50; ++i) rig.Run20ms();  // past the start-up: playout running, processing settled
    for (auto _ : state) rig.Run20ms();
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(state.iterations()) * 0.02 * channels, benchmark::Counter::kIsRate);
}

void BM_VoiceTwoPerson(benchmark::State& state) {
    RunVoiceSetting(state, VoiceSetting::kTwoPerson);
}
BENCHMARK(BM_VoiceTwoPerson)->Arg(1)->Arg(16);

void BM_VoiceMultiParty(benchmark::State& state) {
    RunVoiceSetting(state, VoiceSetting::kMultiParty);
}
BENCHMARK(BM_VoiceMultiParty)->Arg(1)->Arg(16);

void BM_VoiceEnhancement(benchmark::State& state) {
    RunVoiceSetting(state, VoiceSetting::kVoiceEnhancement);
}
BENCHMARK(BM_VoiceEnhancement)->Arg(1)->Arg(16);

}  // namespace

BENCHMARK_MAIN();
