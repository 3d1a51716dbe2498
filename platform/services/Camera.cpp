/*
 * Keeps running captures as numbered entries and hands each delivered frame to them in start
 * order. Starting or stopping a capture updates the Answerable waiting state, and an answer's JPEG
 * file is decoded and delivered as a frame.
 */
#include "platform/services/Camera.h"

#include <algorithm>

#include "platform/AppHome.h"

namespace platform {

Camera& Camera::shared() {
    static Camera instance;
    return instance;
}

Camera::Capture Camera::startCapture(FrameBlock block) {
    // Handles count up from 1 and are not reused, even after reset().
    Capture id = next_++;
    captures_.push_back({id, std::make_shared<FrameBlock>(std::move(block))});
    setWaiting(true);
    return id;
}

void Camera::stopCapture(Capture capture) {
    std::erase_if(captures_, [&](const Entry& e) { return e.id == capture; });
    setWaiting(!captures_.empty());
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
    setWaiting(false);
    available_ = true;
    torchOn = false;
}

std::string Camera::question() const {
    return "camera: answer with a picture file (JPEG) held before the lens";
}

std::string Camera::answer(const std::string& path) {
    if (!fs_util::exists(path)) return "no such file: " + path;
    auto data = fs_util::readFile(path);
    auto frame = data ? Image::decodeJpeg(*data) : nullptr;
    // Empty return means delivered; any other text is the message for the answerer.
    if (!frame) return (data ? Image::refusal(*data) : std::string("not a JPEG picture")) + ": " + path;
    deliverFrame(frame);
    return "";
}

}  // namespace platform
