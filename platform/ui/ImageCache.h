// The image cache: an image view shows a picture from an address, with a
// placeholder until the picture has arrived.
//
// setImage() shows the placeholder at once and remembers the address on
// the view (ImageView::imageURL, what a test reads). A picture already in
// memory is shown at once; otherwise it is fetched over HTTP
// (platform/URLLoading.h), decoded as JPEG and kept in memory, and shown if
// the view still asks for that address (a reused view that moved on to
// another address keeps its new one). A body that is not a picture, or a
// failed fetch, leaves the placeholder. The completion, when given, gets the
// picture or null.
//
// Thread contract: main thread only; fetches answer on the main loop.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/Image.h"
#include "platform/ui/ImageView.h"

namespace platform {

class ImageCache {
public:
    using Completion = std::function<void(const std::shared_ptr<Image>& image)>;

    static ImageCache& shared();

    void setImage(const std::shared_ptr<ImageView>& view, const std::string& url, const std::string& placeholder,
                  Completion completion = {});
    // The picture of `url` when it is in memory, else null.
    std::shared_ptr<Image> cachedImage(const std::string& url) const;
    void storeImage(const std::string& url, std::shared_ptr<Image> image);
    // Forgets every picture (a memory warning; between tests).
    void clear();

private:
    ImageCache() = default;
    std::map<std::string, std::shared_ptr<Image>> images_;
};

}  // namespace platform
