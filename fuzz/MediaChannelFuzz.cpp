// Fuzzes what a remote sender can put on the wire of a call: the input is a
// run of datagrams (each a 2-byte big-endian length and its bytes) that the
// media transport receives from the relay and hands to a real voice engine,
// whose receiving channel decodes and plays them on its 10 ms ticks.
#include <cstddef>
#include <cstdint>

#include "velk4ios/FXExternalTransport.h"
#include "velk4ios/MediaSession.h"
#include "velk4ios/engine/VoiceEngine.h"

namespace {

struct Call {
    Call() {
        VoiceEngine::SetManualTicks(true);
        session.Init(nullptr, 0);
        session.CreateLocalAudioChannel(1, 0, 1);
        session.SetSendCodec(22);
        // The far end is the discard port: what the engine sends goes nowhere.
        session.StartTransport(0, "127.0.0.1", 0, "127.0.0.1", 9, nullptr, nullptr);
        session.CreateRemoteAudioChannel(1, 0, 1);
        session.StartRecvRemoteAudio(1);
    }
    MediaSession session;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Call* call = new Call;
    FXExternalTransport* transport = call->session.transport();
    if (!transport) return 0;
    std::size_t at = 0;
    int datagrams = 0;
    while (at + 2 <= size && datagrams < 64) {
        std::size_t length = (std::size_t{data[at]} << 8) | data[at + 1];
        at += 2;
        if (length > size - at) length = size - at;
        transport->IncomingRTPPacket(data + at, length, "127.0.0.1", 9);
        at += length;
        ++datagrams;
        call->session.voiceEngine()->Process10ms();
    }
    call->session.voiceEngine()->Process10ms();
    return 0;
}
