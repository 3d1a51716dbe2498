/*
 * Keeps the one process-wide session in gSession, with the transport mode and the application's
 * send callbacks beside it. VELK_Engine_Init sets all three, and the other calls read them. Each
 * exported call takes apiMutex, so calls run one at a time and see the session either whole or
 * absent. The two transport callbacks take only callbackMutex, just long enough to copy one
 * function pointer, and then send outside any lock. In modes 2 and 3, the session's transport
 * reaches the application through those two callbacks, chosen by mode at Init.
 */
#include "velk4ios/VelkApi.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "velk4ios/MediaSession.h"
#include "velk4ios/MediaSessionMulti.h"
#include "velk4ios/Trace.h"

namespace {

// The application's send functions for modes 2 and 3. The field order matches the positional
// initialiser in VELK_Engine_Init, so reordering the fields would route streams to the wrong
// callback.
struct Callbacks {
    VELK_SendCallback audioRtp = nullptr;
    VELK_SendCallback audioRtcp = nullptr;
    VELK_SendCallback videoRtp = nullptr;
    VELK_SendCallback videoRtcp = nullptr;
    VELK_SendCallback single = nullptr;
};

std::mutex& apiMutex() {
    static std::mutex m;
    return m;
}

// Guards only gCallbacks. It is separate from apiMutex, so the engine-thread callbacks never wait
// for an API call in progress, and the application's send function is called only after it is
// released.
std::mutex& callbackMutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<IMediaSession> gSession;
// Set only by an Init that creates the session; a retry after a failed Init keeps the mode and
// callbacks stored by the Init that created it.
int gTransportMode = 0;
Callbacks gCallbacks;

// Formats the version text once, on first use, through call_once into a static buffer that lives
// for the whole process.
const char* banner() {
    static char text[50];
    static std::once_flag once;
    std::call_once(once, [] { std::snprintf(text, sizeof text, "%s build-%s", "1.2.1", "Sep 18 2014"); });
    return text;
}

}  // namespace

IMediaSession* VELK_CurrentSessionForTesting() {
    return gSession.get();
}

extern "C" {

// Returns 0 at once if a session is already initialized. Otherwise it creates the session on the
// first call, with param->multi picking the kind, or reuses the one left by a failed Init. On such
// a retry, the multi flag, mode and callbacks in param are ignored in favour of those stored when
// the session was created.
std::int32_t VELK_Engine_Init(const VELK_InitParam* param) {
    std::lock_guard lock(apiMutex());
    const char* name = "VELK_Engine_Init";
    if (!param) return -1;
    if (gSession && gSession->initialized()) return 0;
    bool retry = gSession != nullptr;
    if (!gSession) {
        if (param->multi) {
            gSession = std::make_unique<MediaSessionMulti>();
        } else {
            gSession = std::make_unique<MediaSession>();
        }
    }
    Trace::Add(kTraceInfo, kTraceVoice, kTraceId, "VELK init version:%s", banner());
    TransportSendCallback callback;
    if (!retry) {
        gTransportMode = param->transportMode;
        std::lock_guard callbacks(callbackMutex());
        // Clearing first leaves every callback null in modes 0 and 1, so a stray transport
        // callback traces a missing pointer instead of sending.
        gCallbacks = Callbacks{};
        if (gTransportMode == 2 || gTransportMode == 3) {
            gCallbacks = Callbacks{param->SendAudioRtpData, param->SendAudioRtcpData, param->SendVideoRtpData,
                                   param->SendVideoRtcpData, param->sendData};
        }
    }
    // Modes 0 and 1 leave callback empty. The lambdas capture nothing and call the exported
    // callbacks, which look up the pointer in gCallbacks at each send.
    if (gTransportMode == 3) {
        callback = [](int audio, int rtcp, const void* data, int length) {
            return VELK_Transport_OriginalCallback(audio, rtcp, data, length);
        };
    } else if (gTransportMode == 2) {
        callback = [](int audio, int rtcp, const void* data, int length) {
            return VELK_Transport_Callback(audio, rtcp, data, length);
        };
    }
    // A session whose Init failed stays until Uninit; each later Init tries
    // again and reports its own result, never a success it did not have.
    if (gSession->Init(callback, gTransportMode) == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s g_MediaSession->Init()  fail", name);
        return -1;
    }
    // The trace settings from param are applied only after a successful session Init; a failed
    // Init leaves them as they were.
    gSession->SetTraceFilter(param->traceFilter);
    if (param->traceCallback) gSession->SetTraceCallback(param->traceCallback);
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s init end", name);
    return 0;
}

// Always returns 0. Destroy runs only on an initialized session; one whose Init failed is just
// freed, and the next Init creates a new session and rereads the mode and callbacks.
std::int32_t VELK_Engine_Uninit(void) {
    std::lock_guard lock(apiMutex());
    Trace::Into("VELK_Engine_Uninit");
    if (!gSession) return 0;
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s destroy media session", "avlib_fini_internal");
    if (gSession->initialized()) gSession->Destroy();
    gSession.reset();
    return 0;
}

std::int32_t VELK_Audio_SetMute(int mute) {
    std::lock_guard lock(apiMutex());
    Trace::Into("VELK_Audio_SetMute");
    return gSession ? gSession->SetMute(mute) : -1;
}

std::int32_t VELK_Audio_SetLoudspeakerStatus(int on) {
    std::lock_guard lock(apiMutex());
    Trace::Into("VELK_Audio_SetLoudspeakerStatus");
    return gSession ? gSession->SetLoudspeakerStatus(on) : -1;
}

std::int32_t VELK_Audio_CreateLocal(int sessionId) {
    std::lock_guard lock(apiMutex());
    const char* name = "VELK_Audio_CreateLocal";
    Trace::Into(name);
    if (!gSession) return -1;
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "create local audio %d , %s", sessionId, name);
    if (gSession->CreateLocalAudioChannel(sessionId, 0, 1) == -1) return -1;
    Trace::Out(name);
    return 0;
}

std::int32_t VELK_Audio_CreateRemote(int sessionId) {
    std::lock_guard lock(apiMutex());
    const char* name = "VELK_Audio_CreateRemote";
    Trace::Into(name);
    if (!gSession) return -1;
    if (gSession->CreateRemoteAudioChannel(sessionId, 0, 1) == -1) return -1;
    Trace::Out(name);
    return 0;
}

std::int32_t VELK_Audio_DeleteLocal(int sessionId) {
    std::lock_guard lock(apiMutex());
    const char* name = "VELK_Audio_DeleteLocal";
    Trace::Into(name);
    if (!gSession) return -1;
    if (gSession->DeleteLocalAudioChannel(sessionId) == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s delete local audio session_id(%d) fail", name, sessionId);
        return -1;
    }
    Trace::Out(name);
    return 0;
}

std::int32_t VELK_Audio_DeleteRemote(int sessionId) {
    std::lock_guard lock(apiMutex());
    const char* name = "VELK_Audio_DeleteRemote";
    Trace::Into(name);
    if (!gSession) return -1;
    if (gSession->DeleteRemoteAudioChannel(sessionId) == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s delete remote audio session_id(%d) fail", name, sessionId);
        return -1;
    }
    Trace::Out(name);
    return 0;
}

// Passes the session's result through unchanged. The exit line is written only on 0, so a failure
// shows in the trace as an entry line without its exit.
std::int32_t VELK_Audio_StartSendLocal(int sessionId) {
    std::lock_guard lock(apiMutex());
    Trace::Into("VELK_Audio_StartSendLocal");
    if (!gSession) return -1;
    int result = gSession->StartSendLocalAudio(sessionId);
    if (result == 0) Trace::Out("VELK_Audio_StartSendLocal");
    return result;
}

std::int32_t VELK_Audio_StopSendLocal(int sessionId) {
    std::lock_guard lock(apiMutex());
    Trace::Into("VELK_Audio_StopSendLocal");
    if (!gSession) return -1;
    int result = gSession->StopSendLocalAudio(sessionId);
    if (result == 0) Trace::Out("VELK_Audio_StopSendLocal");
    return result;
}

std::int32_t VELK_Audio_StartRecvRemote(int sessionId) {
    std::lock_guard lock(apiMutex());
    Trace::Into("VELK_Audio_StartRecvRemote");
    if (!gSession) return -1;
    int result = gSession->StartRecvRemoteAudio(sessionId);
    if (result == 0) Trace::Out("VELK_Audio_StartRecvRemote");
    return result;
}

std::int32_t VELK_Audio_StopRecvRemote(int sessionId) {
    std::lock_guard lock(apiMutex());
    Trace::Into("VELK_Audio_StopRecvRemote");
    if (!gSession) return -1;
    int result = gSession->StopRecvRemoteAudio(sessionId);
    if (result == 0) Trace::Out("VELK_Audio_StopRecvRemote");
    return result;
}

std::int32_t VELK_Transport_Start(const char* localIP, std::uint16_t localPort, const char* remoteIP,
                                  std::uint16_t remotePort, VELK_NoDataCallback noData, const std::uint8_t* credKey) {
    std::lock_guard lock(apiMutex());
    Trace::Into("VELK_Transport_Start");
    if (!gSession) return -1;
    // In modes 2 and 3, datagrams leave through the application's callbacks, so there is no UDP
    // transport to start; after an Init with transportMode 3, for example, this returns -1.
    if (gTransportMode == 2 || gTransportMode == 3) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId,
                   "VELK_Transport_Start is not supported in external tranport mode");
        return -1;
    }
    NoDataCallback callback;
    // A null noData leaves the callback empty; otherwise the C pointer is wrapped so the session
    // can call it like any other callable.
    if (noData) callback = [noData] { noData(); };
    return gSession->StartTransport(gTransportMode, localIP, localPort, remoteIP, remotePort, std::move(callback),
                                    credKey);
}

std::uint16_t VELK_Transport_LocalPort() {
    std::lock_guard lock(apiMutex());
    // Returns 0 both without a session and before the session has a transport.
    if (!gSession || !gSession->transport()) return 0;
    return gSession->transport()->localPort();
}

std::int32_t VELK_Transport_Datagrams(std::uint64_t* accepted, std::uint64_t* rejected) {
    std::lock_guard lock(apiMutex());
    // udp is null without a session, without a transport, or when the transport has no UDP part;
    // both counts then read 0.
    FXUdpTransportImpl* udp = gSession && gSession->transport() ? gSession->transport()->udpTransport() : nullptr;
    if (accepted) *accepted = udp ? udp->AcceptedDatagrams() : 0;
    if (rejected) *rejected = udp ? udp->RejectedDatagrams() : 0;
    return udp ? 0 : -1;
}

std::int32_t VELK_Audio_SetSendCodec(int codecIndex) {
    std::lock_guard lock(apiMutex());
    Trace::Into("VELK_Audio_SetSendCodec");
    return gSession ? gSession->SetSendCodec(codecIndex) : -1;
}

// The audio and rtcp flags are ignored, because in mode 2 every stream goes through the one
// sendData pointer. This runs on the engines' threads without taking apiMutex.
std::int32_t VELK_Transport_Callback(int, int, const void* data, int length) {
    VELK_SendCallback send;
    {
        std::lock_guard lock(callbackMutex());
        send = gCallbacks.single;
    }
    if (!send) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s sendData = NULL", "VELK_Transport_Callback");
        return -1;
    }
    return send(data, length);
}

// audio and rtcp pick one of four pointers; for example, audio 1 with rtcp 0 selects audioRtp. The
// message for a missing pointer is chosen along with it. Because Trace limits repeats by format,
// each of the four messages is limited on its own to about one a second.
std::int32_t VELK_Transport_OriginalCallback(int audio, int rtcp, const void* data, int length) {
    VELK_SendCallback send;
    const char* missing;
    {
        std::lock_guard lock(callbackMutex());
        if (audio) {
            send = rtcp ? gCallbacks.audioRtcp : gCallbacks.audioRtp;
            missing = rtcp ? "%s SendAudioRtcpData = NULL" : "%s SendAudioRtpData = NULL";
        } else {
            send = rtcp ? gCallbacks.videoRtcp : gCallbacks.videoRtp;
            missing = rtcp ? "%s SendVideoRtcpData = NULL" : "%s SendVideoRtpData = NULL";
        }
    }
    if (!send) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, missing, "VELK_Transport_OriginalCallback");
        return -1;
    }
    return send(data, length);
}

}  // extern "C"
