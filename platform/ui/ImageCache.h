// The image cache: an image view shows a picture from an address, with a
// placeholder until the picture has arrived.
//
// setImage() shows the placeholder at once and remembers the address on
// the view (ImageView::imageURL, what a test reads). A picture already in
// memory is shown at once; otherwise it is fetched over HTTP as a download
// (platform/HttpClient.h), decoded as JPEG off the main loop, one picture
// at a time on the cache's own background queue (so one decode's memory at
// most; the bodies waiting for it stay in the downloads' budget of bodies
// held, so they hold back further pictures, not the application's
// requests), kept in memory and shown, back on the main loop, if the view
// still asks for that address (a reused view that moved on to another
// address keeps its new one). The screen keeps answering meanwhile, with
// the placeholder shown. A body that is not a picture or one that
// Image::decodeJpeg refuses, or a failed fetch, leaves the placeholder. The
// completion, when given, gets the picture or null.
//
// A picture is decoded no larger than the view shows it (its frame in
// pixels; the screen when the view has no size yet): a camera original of
// 8000 x 8000 in a 90-point cell keeps 180 x 180 pixels. A view larger than
// the kept copy fetches the picture again and shows the small copy until
// then. Views asking for an address while it is being fetched join that
// fetch (one request, decoded large enough for the largest of them), and
// so do those asking while it decodes, unless they need it larger than it
// is being decoded: they fetch it again. The
// cache keeps at most byteBudget() bytes of pixels and forgets the
// least recently used pictures first.
//
// Thread contract: main thread only; fetches and decodes answer on the main
// loop.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/Image.h"
#include "platform/ui/ImageView.h"

namespace platform {

class ImageCache {
public:
    using Completion = std::function<void(const std::shared_ptr<Image>& image)>;

    static ImageCache& shared();

    void setImage(const std::shared_ptr<ImageView>& view, const std::string& url, const std::string& placeholder,
                  Completion completion = {});
    // The picture of `url` when it is in memory, else null (the most recently
    // used then).
    std::shared_ptr<Image> cachedImage(const std::string& url);
    void storeImage(const std::string& url, std::shared_ptr<Image> image);
    // Forgets every picture (a memory warning; between tests).
    void clear();

    static constexpr std::size_t kDefaultByteBudget = 32u << 20;
    std::size_t byteBudget() const { return budget_; }
    // A smaller budget forgets pictures at once.
    void setByteBudget(std::size_t bytes);
    std::size_t bytesKept() const { return kept_; }
    // Decodes the picture in the local file `path` whole, on the cache's
    // decoding queue (the file is read there too), and gives it to `done` on
    // the main loop, or null for a file that is missing or not a picture.
    // The cache does not keep it.
    static void decodeFile(const std::string& path, Completion done);
    // Tests: waits until the decodes queued so far have finished (their
    // answers are then posted to the main loop).
    static void waitForDecoding();

private:
    ImageCache() = default;
    void trim();

    // A fetch in flight and the views and completions waiting for it.
    struct Waiter {
        std::weak_ptr<ImageView> view;
        Size need;
        Completion completion;
    };
    struct Fetch {
        std::vector<Waiter> waiters;
        // Set once the body has arrived: the pixels it is decoded for.
        bool decoding = false;
        Size decodingFor;
    };
    void answer(const std::string& url, const std::shared_ptr<Fetch>& fetch, HttpResponse& response);
    void finish(const std::string& url, const std::shared_ptr<Fetch>& fetch, std::shared_ptr<Image> image);

    struct Entry {
        std::shared_ptr<Image> image;
        std::list<std::string>::iterator used;  // its place in `recent_`
    };
    std::map<std::string, Entry> images_;
    std::list<std::string> recent_;  // the most recently used first
    std::map<std::string, std::shared_ptr<Fetch>> fetching_;
    std::size_t budget_ = kDefaultByteBudget;
    std::size_t kept_ = 0;
};

}  // namespace platform
