// The media layer's flat C API. It drives one process-wide media session:
// VELK_Engine_Init creates it (MediaSession for two-person calls,
// MediaSessionMulti for multi-party ones), the channel, codec, transport,
// mute and loudspeaker functions forward to it, VELK_Engine_Uninit destroys
// it. Every function returns 0 for success and -1 for failure; without a
// session every function but VELK_Engine_Init and VELK_Engine_Uninit
// returns -1.
//
// Transport modes: 0 our UDP transport with the two-person frame (the
// application's calls), 1 the same behind the relay header, 2 every framed
// datagram to `sendData`, 3 raw RTP and RTCP to the four per-stream
// callbacks.
//
// Thread contract: the functions may be called from any thread; they are
// serialised by one lock, so a start and a tear-down never overlap. The
// no-data and trace callbacks run on the media layer's threads and must not
// call these functions; VELK_Transport_Callback and
// VELK_Transport_OriginalCallback are called by the transport on the
// engines' threads.
#pragma once

#include <cstdint>

extern "C" {

typedef int (*VELK_SendCallback)(const void* data, int length);
typedef void (*VELK_TraceCallback)(int level, const char* message, int length);
typedef void (*VELK_NoDataCallback)(void);

struct VELK_InitParam {
    std::uint8_t multi;
    std::int32_t transportMode;
    VELK_SendCallback SendAudioRtpData;
    VELK_SendCallback SendAudioRtcpData;
    VELK_SendCallback SendVideoRtpData;
    VELK_SendCallback SendVideoRtcpData;
    VELK_SendCallback sendData;
    std::int32_t traceFilter;
    VELK_TraceCallback traceCallback;
};

std::int32_t VELK_Engine_Init(const VELK_InitParam* param);
std::int32_t VELK_Engine_Uninit(void);
std::int32_t VELK_Audio_SetMute(int mute);
std::int32_t VELK_Audio_SetLoudspeakerStatus(int on);
std::int32_t VELK_Audio_CreateLocal(int sessionId);
std::int32_t VELK_Audio_CreateRemote(int sessionId);
std::int32_t VELK_Audio_DeleteLocal(int sessionId);
std::int32_t VELK_Audio_DeleteRemote(int sessionId);
std::int32_t VELK_Audio_StartSendLocal(int sessionId);
std::int32_t VELK_Audio_StopSendLocal(int sessionId);
std::int32_t VELK_Audio_StartRecvRemote(int sessionId);
std::int32_t VELK_Audio_StopRecvRemote(int sessionId);
std::int32_t VELK_Transport_Start(const char* localIP, std::uint16_t localPort, const char* remoteIP,
                                  std::uint16_t remotePort, VELK_NoDataCallback noData, const std::uint8_t* credKey);
// The local port of the started transport: the one given, or the one the
// system chose for port 0. 0 without a started transport.
std::uint16_t VELK_Transport_LocalPort();
// The datagrams the started transport took from the remote address and port
// it sends to, and those it dropped because they came from anywhere else;
// -1 and both 0 without a started transport. Either pointer may be null.
std::int32_t VELK_Transport_Datagrams(std::uint64_t* accepted, std::uint64_t* rejected);
std::int32_t VELK_Audio_SetSendCodec(int codecIndex);
std::int32_t VELK_Transport_Callback(int audio, int rtcp, const void* data, int length);
std::int32_t VELK_Transport_OriginalCallback(int audio, int rtcp, const void* data, int length);
}

class IMediaSession;
// The process-wide session, for tests and tools that need its engines
// (null when none). Use only while no VELK_ call runs.
IMediaSession* VELK_CurrentSessionForTesting();
