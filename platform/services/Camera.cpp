#include "platform/services/Camera.h"

#include <algorithm>

namespace platform {

Camera& Camera::shared() {
    static Camera instance;
    return instance;
}

Camera::Capture Camera::startCapture(FrameBlock block) {
    Capture id = next_++;
    captures_.push_back({id, std::make_shared<FrameBlock>(std::move(block))});
    return id;
}

void Camera::stopCapture(Capture capture) {
    std::erase_if(captures_, [&](const Entry& e) { return e.id == capture; });
}

void Camera::deliverFrame(const std::shared_ptr<Image>& frame) {
    // A receiver may stop its capture (or another) while it handles the frame.
    auto copy = captures_;
    for (auto& e : copy) {
        bool running = std::any_of(captures_.begin(), captures_.end(), [&](const Entry& c) { return c.id == e.id; });
        if (running && *e.block) (*e.block)(frame);
    }
}

void Camera::reset() {
    captures_.clear();
    available_ = true;
    torchOn = false;
}

}  // namespace platform
