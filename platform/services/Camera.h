// Stand-in for the device camera: whether the device has one, whether the
// torch is on, and a capture that hands each frame to the code that started
// it. A test plays the world in front of the lens with deliverFrame(); every
// running capture receives the frame at once, in the order the captures
// were started.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Image.h"
#include "platform/ui/Answerable.h"

namespace platform {

// While a capture runs, the camera waits for an answer: the path of a JPEG
// file, whose picture is handed to the captures as the next frame.
class Camera : public Answerable {
public:
    using FrameBlock = std::function<void(const std::shared_ptr<Image>&)>;
    using Capture = std::uint64_t;

    static Camera& shared();

    // Whether the device has a camera (true unless a test says otherwise).
    bool isAvailable() const { return available_; }
    void setAvailable(bool available) { available_ = available; }

    bool torchOn = false;

    // Starts delivering frames to `block`; the returned handle stops it.
    Capture startCapture(FrameBlock block);
    void stopCapture(Capture capture);
    bool isCapturing() const { return !captures_.empty(); }
    std::size_t captureCount() const { return captures_.size(); }

    // A frame in front of the lens, handed to every running capture.
    void deliverFrame(const std::shared_ptr<Image>& frame);

    void reset();

    std::string question() const override;
    std::string answer(const std::string& path) override;

private:
    struct Entry {
        Capture id;
        std::shared_ptr<FrameBlock> block;
    };
    std::vector<Entry> captures_;
    Capture next_ = 1;
    bool available_ = true;
};

}  // namespace platform
