// The media layer's speed: media frames written and read per second, the
// transport's send path (map lookup and framing) per packet, and one voice
// channel of the engine coding 20 ms frames both ways, reported as a
// real-time factor ("audio_s_per_s": seconds of audio handled per second of
// one core; 50 channels need at least 50).
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

#include "velk4ios/FXExternalTransport.h"
#include "velk4ios/MediaFrame.h"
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
    std::vector<std::int16_t> pcm(320);
    std::int16_t out[320];
    std::uint8_t packet[1500];
    std::size_t t = 0;
    for (auto _ : state) {
        for (auto& s : pcm) s = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * double(t++) / 16000));
        int n = encoder->Encode(pcm.data(), packet, sizeof packet);
        benchmark::DoNotOptimize(decoder->Decode(packet, static_cast<std::size_t>(n), out, 320));
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(state.iterations()) * 0.02, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SilkCodecOnly);

// Packets the engine sends, kept to be handed back after the tick.
class Loopback final : public Transport {
public:
    int SendPacket(int, const void* data, std::size_t length) override {
        const auto* p = static_cast<const std::uint8_t*>(data);
        rtp.emplace_back(p, p + length);
        return static_cast<int>(length);
    }
    int SendRTCPPacket(int, const void* data, std::size_t length) override {
        const auto* p = static_cast<const std::uint8_t*>(data);
        rtcp.emplace_back(p, p + length);
        return static_cast<int>(length);
    }
    std::deque<std::vector<std::uint8_t>> rtp, rtcp;
};

void BM_VoiceChannelRealTime(benchmark::State& state) {
    // One engine channel as in a call: SILK, the capture processing the
    // channel switches on, RTP out, RTP back in through the jitter buffer,
    // decoding, receive processing, mixing and playout.
    VoiceEngine::SetManualTicks(true);
    VoiceEngine* engine = VoiceEngine::Create();
    VoEBase* base = VoEBase::GetInterface(engine);
    VoECodec* codec = VoECodec::GetInterface(engine);
    VoENetwork* network = VoENetwork::GetInterface(engine);
    VoEAudioProcessing* processing = VoEAudioProcessing::GetInterface(engine);
    base->Init();
    auto device = std::make_shared<SyntheticAudioDevice>(16000);
    device->SetTone(440, 8000);
    engine->SetAudioDevice(device);
    Loopback loopback;
    int channel = base->CreateChannel();
    network->RegisterExternalTransport(channel, loopback);
    CodecInst silk;
    codec->GetCodec(22, silk);
    codec->SetSendCodec(channel, silk);
    processing->SetNsStatus(true, kNsVeryHighSuppression);
    processing->EnableHighPassFilter(true);
    processing->SetRxNsStatus(channel, true, kNsVeryHighSuppression);
    base->StartSend(channel);
    base->StartReceive(channel);
    base->StartPlayout(channel);
    for (auto _ : state) {
        engine->Process10ms();
        engine->Process10ms();
        while (!loopback.rtp.empty()) {
            network->ReceivedRTPPacket(channel, loopback.rtp.front().data(), loopback.rtp.front().size());
            loopback.rtp.pop_front();
        }
        loopback.rtcp.clear();
        state.PauseTiming();
        device->ClearHistory();  // the synthetic device keeps what it plays
        state.ResumeTiming();
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(state.iterations()) * 0.02, benchmark::Counter::kIsRate);
    base->Terminate();
    VoiceEngine::Delete(engine);
    VoiceEngine::SetManualTicks(false);
}
BENCHMARK(BM_VoiceChannelRealTime);

}  // namespace

BENCHMARK_MAIN();
