// Stand-in for the saved-photos album: a picture written to it is recorded,
// and the writer hears, on the main loop, that the write ended, with the
// error's description when it failed. A test reads what was saved and can
// make the next write fail.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Image.h"

namespace platform {

class PhotoAlbum {
public:
    // The error's description, or nothing when the picture was written.
    using Completion = std::function<void(const std::optional<std::string>& error)>;

    static PhotoAlbum& shared();

    // Writes `image` to the album; a null image (a picture that could not be
    // loaded) fails with "图片保存失败". `completion` runs on the main loop
    // afterwards.
    void saveImage(const std::shared_ptr<Image>& image, Completion completion);

    // The pictures written so far, oldest first.
    const std::vector<std::shared_ptr<Image>>& savedImages() const { return saved_; }
    // Tests: the next write fails with `description`.
    void failNextSave(std::string description) { nextError_ = std::move(description); }
    void reset();

private:
    PhotoAlbum() = default;
    std::vector<std::shared_ptr<Image>> saved_;
    std::optional<std::string> nextError_;
};

}  // namespace platform
