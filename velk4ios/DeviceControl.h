// The audio devices, volumes and audio processing switches of a media
// session, and a camera preview that needs no video channel. The session's
// device, volume, processing, loudspeaker and capture operations forward
// here.
//
// Thread contract: the session's thread only.
#pragma once

#include "velk4ios/engine/VideoEngine.h"
#include "velk4ios/engine/VoiceEngine.h"

class DeviceControl {
public:
    DeviceControl(VoEHardware* hardware, VoEVolumeControl* volume, VoEAudioProcessing* processing, ViECapture* capture,
                  ViERender* render);

    int GetMicDeviceNum(int& count);
    int GetMicDevice(int index, char name[128], char id[128]);
    int SetMicDevice(int index);
    int GetSpeakerDeviceNum(int& count);
    int GetSpeakerDevice(int index, char name[128], char id[128]);
    int SetSpeakerDevice(int index);
    int SetMicVolume(unsigned int volume);
    int GetMicVolume(unsigned int& volume);
    int SetSpeakerVolume(unsigned int volume);
    int GetSpeakerVolume(unsigned int& volume);
    int EnableAgc(int enable);
    int GetAgcEnable(int& enabled);
    int EnableEc(int enable);
    int GetEcEnable(int& enabled);
    int EnableNs(int enable);
    int GetNsEnable(int& enabled);
    int SetLoudspeakerStatus(int enable);
    int GetLoudspeakerStatus(int& enabled);
    int GetCaptureDeviceNum(int& count);
    int GetCaptureDevice(int index, char* name, int nameSize, char* uniqueId, int idSize);
    int SetCaptureDevice(int index);
    int StartCaptureDetect(void* window);
    int StopCaptureDetect();

    int micDeviceIndex() const { return micDevice_; }
    int speakerDeviceIndex() const { return speakerDevice_; }
    int previewCaptureId() const { return previewCaptureId_; }

private:
    VoEHardware* hardware_;
    VoEVolumeControl* volume_;
    VoEAudioProcessing* processing_;
    int micDevice_ = 0;
    int speakerDevice_ = 0;
    ViECapture* capture_;
    ViERender* render_;
    int captureListIndex_ = 0;
    int previewCaptureId_ = -1;
};
