/*
 * Forwards a media session's device queries and settings to the voice engine's hardware, volume
 * and processing interfaces and to the video engine's capture and render interfaces, turning each
 * result into 0 or -1 and treating a null interface as failure. It also runs a camera preview with
 * no video channel: SetCaptureDevice stores a device list index, StartCaptureDetect resolves it to
 * a unique id, allocates the device, starts capture and renders into a window, and
 * StopCaptureDetect tears that down. The chosen mic and speaker indexes and the preview capture id
 * stay here for the session to read back.
 */
#include "velk4ios/DeviceControl.h"

#include <cstring>

#include "velk4ios/Trace.h"

// Any pointer may be null; each method checks the one it uses.
DeviceControl::DeviceControl(VoEHardware* hardware, VoEVolumeControl* volume, VoEAudioProcessing* processing,
                             ViECapture* capture, ViERender* render)
    : hardware_(hardware), volume_(volume), processing_(processing), capture_(capture), render_(render) {}

// Never fails: with no hardware interface or an engine error, count is set to 0 and 0 is returned,
// so callers see an empty list rather than an error.
int DeviceControl::GetMicDeviceNum(int& count) {
    Trace::Into("GetMicDeviceNum");
    if (!hardware_ || hardware_->GetNumOfRecordingDevices(count) != 0) count = 0;
    return 0;
}

// name and id must each hold 128 bytes, as the engine writes into them; index is passed on
// unchecked.
int DeviceControl::GetMicDevice(int index, char name[128], char id[128]) {
    Trace::Into("GetMicDevice");
    return hardware_ && hardware_->GetRecordingDeviceName(index, name, id) == 0 ? 0 : -1;
}

// The index is recorded only after the engine accepted it (both stereo channels), so
// micDeviceIndex keeps the last device that was really set.
int DeviceControl::SetMicDevice(int index) {
    Trace::Into("SetMicDevice");
    if (!hardware_ || hardware_->SetRecordingDevice(index, kStereoBoth) != 0) return -1;
    micDevice_ = index;
    return 0;
}

// Same contract as GetMicDeviceNum: 0 devices on any failure, and always returns 0.
int DeviceControl::GetSpeakerDeviceNum(int& count) {
    Trace::Into("GetSpeakerDeviceNum");
    if (!hardware_ || hardware_->GetNumOfPlayoutDevices(count) != 0) count = 0;
    return 0;
}

int DeviceControl::GetSpeakerDevice(int index, char name[128], char id[128]) {
    Trace::Into("GetSpeakerDevice");
    return hardware_ && hardware_->GetPlayoutDeviceName(index, name, id) == 0 ? 0 : -1;
}

// As with the mic, speakerDevice_ changes only when the engine accepted the index.
int DeviceControl::SetSpeakerDevice(int index) {
    Trace::Into("SetSpeakerDevice");
    if (!hardware_ || hardware_->SetPlayoutDevice(index) != 0) return -1;
    speakerDevice_ = index;
    return 0;
}

int DeviceControl::SetMicVolume(unsigned int volume) {
    Trace::Into("SetMicVolume");
    return volume_ && volume_->SetMicVolume(volume) == 0 ? 0 : -1;
}

int DeviceControl::GetMicVolume(unsigned int& volume) {
    Trace::Into("GetMicVolume");
    return volume_ && volume_->GetMicVolume(volume) == 0 ? 0 : -1;
}

// Returns 0 whether or not the engine accepted the volume, and also when there is no volume
// interface.
int DeviceControl::SetSpeakerVolume(unsigned int volume) {
    Trace::Into("SetSpeakerVolume");
    if (volume_) volume_->SetSpeakerVolume(volume);
    return 0;
}

int DeviceControl::GetSpeakerVolume(unsigned int& volume) {
    Trace::Into("GetSpeakerVolume");
    return volume_ && volume_->GetSpeakerVolume(volume) == 0 ? 0 : -1;
}

// Switches AGC in fixed digital mode, then writes a fixed config: target 3 dBOv, 9 dB compression
// gain, limiter on. The config is written when disabling too, and its result is what gets
// returned.
int DeviceControl::EnableAgc(int enable) {
    if (!processing_ || processing_->SetAgcStatus(enable != 0, kAgcFixedDigital) != 0) return -1;
    AgcConfig config;
    config.targetLeveldBOv = 3;
    config.digitalCompressionGaindB = 9;
    config.limiterEnable = true;
    return processing_->SetAgcConfig(config) == 0 ? 0 : -1;
}

// The mode the engine reports is read but not passed back; enabled becomes 1 or 0.
int DeviceControl::GetAgcEnable(int& enabled) {
    bool on = false;
    AgcModes mode;
    if (!processing_ || processing_->GetAgcStatus(on, mode) != 0) return -1;
    enabled = on;
    return 0;
}

// Without a processing interface, turning echo control off counts as done and turning it on fails.
// Turning it off ignores the engine's result; turning it on selects AECM in speakerphone mode and
// fails if either call fails.
int DeviceControl::EnableEc(int enable) {
    if (!processing_) return enable ? -1 : 0;
    if (!enable) {
        processing_->SetEcStatus(false, kEcAecm);
        return 0;
    }
    if (processing_->SetEcStatus(true, kEcAecm) != 0) return -1;
    return processing_->SetAecmMode(kAecmSpeakerphone, false) == 0 ? 0 : -1;
}

int DeviceControl::GetEcEnable(int& enabled) {
    bool on = false;
    EcModes mode;
    if (!processing_ || processing_->GetEcStatus(on, mode) != 0) return -1;
    enabled = on;
    return 0;
}

// Uses moderate suppression, unlike the very high level a local audio channel sets when it is
// created.
int DeviceControl::EnableNs(int enable) {
    return processing_ && processing_->SetNsStatus(enable != 0, kNsModerateSuppression) == 0 ? 0 : -1;
}

int DeviceControl::GetNsEnable(int& enabled) {
    bool on = false;
    NsModes mode;
    if (!processing_ || processing_->GetNsStatus(on, mode) != 0) return -1;
    enabled = on;
    return 0;
}

int DeviceControl::SetLoudspeakerStatus(int enable) {
    return hardware_ && hardware_->SetLoudspeakerStatus(enable != 0) == 0 ? 0 : -1;
}

int DeviceControl::GetLoudspeakerStatus(int& enabled) {
    bool on = false;
    if (!hardware_ || hardware_->GetLoudspeakerStatus(on) != 0) return -1;
    enabled = on;
    return 0;
}

// No capture interface reads as 0 devices, not as an error.
int DeviceControl::GetCaptureDeviceNum(int& count) {
    count = capture_ ? capture_->NumberOfCaptureDevices() : 0;
    return 0;
}

// A negative index or non-positive size is refused before the engine is called, since the casts
// would turn it into a huge unsigned value.
int DeviceControl::GetCaptureDevice(int index, char* name, int nameSize, char* uniqueId, int idSize) {
    if (!capture_ || index < 0 || nameSize <= 0 || idSize <= 0 ||
        capture_->GetCaptureDevice(static_cast<unsigned>(index), name, static_cast<unsigned>(nameSize), uniqueId,
                                   static_cast<unsigned>(idSize)) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s  _vieCapture->GetCaptureDevice() fail", "GetCaptureDevice");
        return -1;
    }
    return 0;
}

// Only stores the list index; it is not checked here and takes effect at the next
// StartCaptureDetect.
int DeviceControl::SetCaptureDevice(int index) {
    captureListIndex_ = index;
    return 0;
}

// A preview already running is stopped first, so at most one capture device is held. If a step
// after allocation fails, previewCaptureId_ stays set and StopCaptureDetect, called directly or by
// the next start, releases it.
int DeviceControl::StartCaptureDetect(void* window) {
    const char* name = "StartCaptureDetect";
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s into", name);
    if (!capture_ || !render_) return -1;
    if (previewCaptureId_ != -1) StopCaptureDetect();
    // Zeroed so uniqueId is a terminated string before strlen measures it.
    char device[256] = {}, uniqueId[256] = {};
    if (capture_->GetCaptureDevice(static_cast<unsigned>(captureListIndex_), device, 256, uniqueId, 256) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s  _vieCapture->GetCaptureDevice() fail", name);
        return -1;
    }
    // On failure the id goes back to -1, so no later stop works on a capture that was never
    // allocated.
    if (capture_->AllocateCaptureDevice(uniqueId, static_cast<unsigned>(std::strlen(uniqueId)), previewCaptureId_) ==
        -1) {
        previewCaptureId_ = -1;
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s  _vieCapture->AllocateCaptureDevice() fail", name);
        return -1;
    }
    if (capture_->StartCapture(previewCaptureId_, CaptureCapability()) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s  _vieCapture->StartCapture() fail,_capture_id=%d", name,
                   previewCaptureId_);
        return -1;
    }
    // Renders into the whole window: left and top 0, right and bottom 1, z-order 0.
    if (render_->AddRenderer(previewCaptureId_, window, 0, 0.0f, 0.0f, 1.0f, 1.0f) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s  _vieRender->AddRenderer() fail,render_id=%d,render=%0x",
                   name, previewCaptureId_, static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window)));
        return -1;
    }
    if (render_->StartRender(previewCaptureId_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _vieRender->StartRender() fail,render_id=%d", name,
                   previewCaptureId_);
        return -1;
    }
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s out", name);
    return 0;
}

// Runs all four teardown steps even when one fails, logging each failure, so a partly started
// preview is still taken down; always returns 0 and leaves no preview id.
int DeviceControl::StopCaptureDetect() {
    const char* name = "StopCaptureDetect";
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s into", name);
    if (!capture_ || !render_) return 0;
    int id = previewCaptureId_;
    if (capture_->StopCapture(id) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _vieCapture->StopCapture() fail,_capture_id=%d", name, id);
    }
    if (render_->StopRender(id) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _vieRender->StopRender() fail,render_id=%d", name, id);
    }
    if (render_->RemoveRenderer(id) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _vieRender->RemoveRenderer() fail,render_id=%d", name, id);
    }
    if (capture_->ReleaseCaptureDevice(id) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _vieCapture->ReleaseCaptureDevice() fail,_capture_id=%d",
                   name, id);
    }
    previewCaptureId_ = -1;
    return 0;
}
