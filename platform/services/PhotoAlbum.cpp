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
    // The description reaches the user as it is (the phone speaks the app's
    // language): a picture that never loaded fails as any failed write.
    if (!image && !error) error = "图片保存失败";
    if (!error) saved_.push_back(image);
    if (completion) postToMain([completion, error] { completion(error); });
}

void PhotoAlbum::reset() {
    saved_.clear();
    nextError_.reset();
}

}  // namespace platform
