/*
 * Thumbnail encoding for sending and decoding for receiving. Decode results are kept in a
 * process-wide least-recently-used table keyed by the JPEG's SHA-1 and the bound.
 * receivedThumbnail looks a key up, decodes on a miss without holding the lock, and then keeps the
 * result. Refusals (null) are remembered too, so a bad picture is not decoded again while its
 * entry stays.
 */
#include "messaging/lib/detail/ContentJson.h"

#include <list>
#include <map>

#include "messaging/lib/TKUtilities.h"
#include "messaging/lib/detail/Base64.h"
#include "platform/Crypto.h"
#include "platform/ThreadSafety.h"

namespace tkdetail {

namespace {

// The latest thumbnails' answers (a picture or none), the most recently
// used first.
class ThumbnailAnswers {
public:
    // 8 << 20 = 8,388,608 bytes of decoded pixels.
    static constexpr std::size_t kPixelBudget = 8u << 20;
    static constexpr std::size_t kMostAnswers = 1024;

    // A remembered refusal is also a hit: it returns true with image set to null. A hit moves the
    // key to the front of recent_.
    bool find(const std::string& key, std::shared_ptr<const platform::Image>& image) EXCLUDES(mutex_) {
        platform::MutexLock g(mutex_);
        auto it = answers_.find(key);
        if (it == answers_.end()) return false;
        // splice relinks the node, so the iterator stored in Answer stays valid.
        recent_.splice(recent_.begin(), recent_, it->second.used);
        image = it->second.image;
        return true;
    }
    void keep(const std::string& key, std::shared_ptr<const platform::Image> image) EXCLUDES(mutex_) {
        platform::MutexLock g(mutex_);
        // The first answer kept wins. A later one is dropped without refreshing recency.
        if (answers_.count(key)) return;  // another thread decoded it too
        recent_.push_front(key);
        // A null answer costs no bytes but still counts toward the 1,024 answers.
        bytes_ += image ? image->pixelBytes() : 0;
        answers_[key] = Answer{std::move(image), recent_.begin()};
        // Evicts from the oldest end until both limits hold. A picture larger than the whole
        // budget is evicted as well, even the one just added, so it is never kept.
        while ((bytes_ > kPixelBudget || answers_.size() > kMostAnswers) && !recent_.empty()) {
            auto oldest = answers_.find(recent_.back());
            bytes_ -= oldest->second.image ? oldest->second.image->pixelBytes() : 0;
            answers_.erase(oldest);
            recent_.pop_back();
        }
    }
    void clear() EXCLUDES(mutex_) {
        platform::MutexLock g(mutex_);
        answers_.clear();
        recent_.clear();
        bytes_ = 0;
    }

private:
    // used points at this key's node in recent_, so a hit or an eviction needs no search of the
    // list.
    struct Answer {
        std::shared_ptr<const platform::Image> image;
        std::list<std::string>::iterator used;
    };
    platform::Mutex mutex_;
    std::map<std::string, Answer> answers_ GUARDED_BY(mutex_);
    std::list<std::string> recent_ GUARDED_BY(mutex_);
    std::size_t bytes_ GUARDED_BY(mutex_) = 0;
};

ThumbnailAnswers& thumbnailAnswers() {
    // Never destroyed: messages may be read while the process exits.
    static ThumbnailAnswers* answers = new ThumbnailAnswers();
    return *answers;
}

std::shared_ptr<const platform::Image> decodeThumbnail(std::string_view jpeg, platform::Size bound) {
    // 4096 × 4096 = 16,777,216 pixels.
    constexpr long long kMaxPixels = 4096LL * 4096;
    auto size = platform::Image::jpegPixelSize(jpeg);
    // The dimensions are read from the JPEG header before any decoding. The product is taken in
    // long long so that large sides cannot overflow.
    if (!size || static_cast<long long>(size->first) * size->second > kMaxPixels) return nullptr;
    std::shared_ptr<const platform::Image> decoded = platform::Image::decodeJpeg(jpeg, bound);
    // This case is reached when the decoder returns a picture larger than the bound.
    if (decoded && (decoded->size().width > bound.width || decoded->size().height > bound.height))
        decoded = TKUtilities::imageByScalingAndCropSize(decoded, bound);
    return decoded;
}

}  // namespace

std::string thumbnailText(const std::shared_ptr<const platform::Image>& thumbnail) {
    if (!thumbnail) return {};
    // Quality 0.3 JPEG. A null thumbnail gives empty text rather than base64 of nothing.
    return base64Encode(thumbnail->jpegData(0.3));
}

std::shared_ptr<const platform::Image> receivedThumbnail(std::string_view jpeg, platform::Size bound) {
    // The same bytes asked for at two bounds make two separate entries. For example, the key is a
    // 40-digit hex digest followed by " 60x60".
    const std::string key =
        platform::sha1Hex(jpeg) + " " + std::to_string(bound.width) + "x" + std::to_string(bound.height);
    std::shared_ptr<const platform::Image> image;
    if (thumbnailAnswers().find(key, image)) return image;
    // The decode runs outside the lock, so two threads missing together may both decode. keep then
    // stores only the first answer.
    image = decodeThumbnail(jpeg, bound);
    thumbnailAnswers().keep(key, image);
    return image;
}

void forgetReceivedThumbnails() {
    thumbnailAnswers().clear();
}

}  // namespace tkdetail
