#include "platform/ui/ImageCache.h"

#include "platform/URLLoading.h"

namespace platform {

ImageCache& ImageCache::shared() {
    static ImageCache* cache = new ImageCache();
    return *cache;
}

void ImageCache::setImage(const std::shared_ptr<ImageView>& view, const std::string& url,
                          const std::string& placeholder, Completion completion) {
    if (view) {
        view->imageURL = url;
        view->image = Image::named(placeholder);
    }
    if (auto hit = cachedImage(url)) {
        if (view) view->image = hit;
        if (completion) completion(hit);
        return;
    }
    if (!isValidURL(url)) {
        if (completion) completion(nullptr);
        return;
    }
    std::weak_ptr<ImageView> weak = view;
    loadURL(URLRequest{url},
            [weak, url, completion](const URLResponse* response, const std::string* data, const URLError*) {
                std::shared_ptr<Image> image;
                if (response && data && response->statusCode < 400) image = Image::decodeJpeg(*data);
                if (image) {
                    ImageCache::shared().storeImage(url, image);
                    auto view = weak.lock();
                    if (view && view->imageURL == url) view->image = image;
                }
                if (completion) completion(image);
            });
}

std::shared_ptr<Image> ImageCache::cachedImage(const std::string& url) const {
    auto it = images_.find(url);
    return it == images_.end() ? nullptr : it->second;
}

void ImageCache::storeImage(const std::string& url, std::shared_ptr<Image> image) {
    if (image) images_[url] = std::move(image);
}

void ImageCache::clear() {
    images_.clear();
}

}  // namespace platform
