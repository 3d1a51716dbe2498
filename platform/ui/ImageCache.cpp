#include "platform/ui/ImageCache.h"

#include <algorithm>

#include "platform/Dispatch.h"
#include "platform/HttpClient.h"
#include "platform/Screen.h"
#include "platform/URLLoading.h"

namespace platform {

namespace {

// The pixels `view` shows a picture in: its frame, or the screen while it
// has no size.
Size neededPixels(const ImageView* view) {
    Size points =
        view && view->frame().width() >= 1 && view->frame().height() >= 1 ? view->frame().size : Screen::bounds().size;
    return {points.width * Screen::scale(), points.height * Screen::scale()};
}

// Whether `image` has the pixels to fill `need`: a picture kept whole always
// has.
bool covers(const Image& image, Size need) {
    return image.scale() >= 1.0 || (image.pixelWidth() + 1 >= need.width && image.pixelHeight() + 1 >= need.height);
}

// The cache's decodes, one at a time. Never destroyed: a decode may still
// run while the process exits.
DispatchQueue& decodingQueue() {
    static DispatchQueue* queue = new DispatchQueue("image decoding", 1);
    return *queue;
}

}  // namespace

void ImageCache::decodeFile(const std::string& path, Completion done) {
    // `done` (which may hold a screen) moves on to the main loop with the
    // answer: its last release never falls to the decoder.
    decodingQueue().async([path, done = std::move(done)]() mutable {
        std::shared_ptr<Image> image = Image::fromFile(path);
        postToMain([done = std::move(done), image = std::move(image)] {
            if (done) done(image);
        });
    });
}

void ImageCache::waitForDecoding() {
    decodingQueue().drain();
}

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
    const Size need = neededPixels(view.get());
    if (auto hit = cachedImage(url)) {
        if (view) view->image = hit;
        if (covers(*hit, need)) {
            if (completion) completion(hit);
            return;
        }
    }
    if (!isValidURL(url)) {
        if (completion) completion(nullptr);
        return;
    }
    Waiter waiter{view, need, std::move(completion)};
    if (auto running = fetching_.find(url); running != fetching_.end()) {
        const Fetch& f = *running->second;
        if (!f.decoding || (need.width <= f.decodingFor.width && need.height <= f.decodingFor.height)) {
            running->second->waiters.push_back(std::move(waiter));
            return;
        }
        // Decoding too small for this view: a fetch of its own replaces it
        // here, and the other still answers its own waiters.
    }
    auto fetch = std::make_shared<Fetch>();
    fetch->waiters.push_back(std::move(waiter));
    fetching_[url] = fetch;
    // A download: its body counts in the downloads' budget until its decode
    // is over (answer), so pictures waiting for the decoder hold back the
    // next pictures' bodies, not the application's requests.
    auto request = HttpRequest::make(url);
    request->setDownload(true);
    request->setCompletionHandler([url, fetch](HttpResponse& response) {
        if (response.status >= 400) {
            ImageCache::shared().finish(url, fetch, nullptr);
            return;
        }
        ImageCache::shared().answer(url, fetch, response);
    });
    request->setFailureHandler([url, fetch](const HttpError&) { ImageCache::shared().finish(url, fetch, nullptr); });
    request->start();
}

void ImageCache::answer(const std::string& url, const std::shared_ptr<Fetch>& fetch, HttpResponse& response) {
    Size need;
    for (const Waiter& w : fetch->waiters) {
        need.width = std::max(need.width, w.need.width);
        need.height = std::max(need.height, w.need.height);
    }
    fetch->decoding = true;
    fetch->decodingFor = need;
    // The body moves to the decoder with its hold: it stays counted in the
    // downloads' budget until its decode is over. The fetch (its waiters'
    // completions hold screens) moves on to the main loop with the answer:
    // its last release never falls to the decoder.
    decodingQueue().async(
        [url, fetch, need, body = std::move(response.body), hold = std::move(response.bodyHold)]() mutable {
            std::shared_ptr<Image> image = Image::decodeJpeg(body, need);
            body = std::string();
            hold.reset();
            postToMain([url = std::move(url), fetch = std::move(fetch), image = std::move(image)]() mutable {
                ImageCache::shared().finish(url, fetch, std::move(image));
            });
        });
}

void ImageCache::finish(const std::string& url, const std::shared_ptr<Fetch>& fetch, std::shared_ptr<Image> image) {
    if (auto it = fetching_.find(url); it != fetching_.end() && it->second == fetch) fetching_.erase(it);
    if (image) {
        // A larger copy another view asked for meanwhile stays.
        auto kept = cachedImage(url);
        if (!kept || kept->pixelBytes() < image->pixelBytes()) storeImage(url, image);
    }
    for (Waiter& w : fetch->waiters) {
        auto view = w.view.lock();
        if (image && view && view->imageURL == url) view->image = image;
        if (w.completion) w.completion(image);
    }
}

std::shared_ptr<Image> ImageCache::cachedImage(const std::string& url) {
    auto it = images_.find(url);
    if (it == images_.end()) return nullptr;
    recent_.splice(recent_.begin(), recent_, it->second.used);
    return it->second.image;
}

void ImageCache::storeImage(const std::string& url, std::shared_ptr<Image> image) {
    if (!image) return;
    auto it = images_.find(url);
    if (it != images_.end()) {
        kept_ -= it->second.image->pixelBytes();
        recent_.erase(it->second.used);
        images_.erase(it);
    }
    // A picture larger than the whole budget is shown but not kept.
    if (image->pixelBytes() > budget_) return;
    recent_.push_front(url);
    kept_ += image->pixelBytes();
    images_[url] = Entry{std::move(image), recent_.begin()};
    trim();
}

void ImageCache::setByteBudget(std::size_t bytes) {
    budget_ = bytes;
    trim();
}

void ImageCache::trim() {
    while (kept_ > budget_ && !recent_.empty()) {
        auto it = images_.find(recent_.back());
        kept_ -= it->second.image->pixelBytes();
        images_.erase(it);
        recent_.pop_back();
    }
}

void ImageCache::clear() {
    // A fetch still running still answers its own waiters; new ones start afresh.
    fetching_.clear();
    images_.clear();
    recent_.clear();
    kept_ = 0;
}

}  // namespace platform
