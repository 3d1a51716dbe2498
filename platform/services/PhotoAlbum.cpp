#include "platform/services/PhotoAlbum.h"

#include "platform/RunLoop.h"

namespace platform {

PhotoAlbum& PhotoAlbum::shared() {
    static PhotoAlbum* album = new PhotoAlbum();
    return *album;
}

void PhotoAlbum::saveImage(const std::shared_ptr<Image>& image, Completion completion) {
    std::optional<std::string> error = std::move(nextError_);
    nextError_.reset();
    if (!image && !error) error = "The picture could not be read.";
    if (!error) saved_.push_back(image);
    if (completion) postToMain([completion, error] { completion(error); });
}

void PhotoAlbum::reset() {
    saved_.clear();
    nextError_.reset();
}

}  // namespace platform
