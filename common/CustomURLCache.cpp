/*
 * A GET file cache for web views. A GET look-up checks the body file, then uses the description
 * file to decide whether the entry is still fresh. A stale or unreadable entry is deleted; on a
 * miss one background fetch starts, marked in the shared marks so repeats join it instead of
 * refetching. When the fetch ends it stores a 2xx answer, clears the mark and hands its result to
 * every joined waiter. Other methods go straight to the base cache.
 */
#include "common/CustomURLCache.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/Util.h"
#include "platform/AppHome.h"
#include "platform/Clock.h"
#include "platform/PropertyList.h"

namespace fs = platform::fs_util;

namespace {

// The whole seconds of a stored "time" text (as the number it reads, 0 when it is none).
std::int64_t wholeSeconds(const std::string& text) {
    // strtod reads the leading number and stops at the first character it cannot use; a text with
    // no number gives 0.
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value)) return 0;
    // The fraction is dropped: "12.75" gives 12.
    return static_cast<std::int64_t>(value);
}

std::string lookup(const platform::StringDictionary& dict, const std::string& key) {
    // First matching key wins; a missing key gives "".
    for (auto& [k, v] : dict)
        if (k == key) return v;
    return {};
}

}  // namespace

std::shared_ptr<CustomURLCache> CustomURLCache::initWithMemoryCapacity(std::uint64_t memoryCapacity,
                                                                       std::uint64_t diskCapacity,
                                                                       const std::optional<std::string>& diskPath,
                                                                       std::int64_t cacheTime) {
    return std::make_shared<CustomURLCache>(memoryCapacity, diskCapacity, diskPath, cacheTime);
}

CustomURLCache::CustomURLCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity,
                               const std::optional<std::string>& diskPath, std::int64_t cacheTime)
    : URLCache(memoryCapacity, diskCapacity, diskPath),
      cacheTime(cacheTime),
      diskPath(diskPath ? *diskPath : platform::AppHome::caches()) {}

std::shared_ptr<platform::CachedURLResponse> CustomURLCache::cachedResponseForRequest(
    const platform::URLRequest& request) {
    if (request.method == "GET") return dataFromRequest(request);
    return URLCache::cachedResponseForRequest(request);
}

std::shared_ptr<platform::CachedURLResponse> CustomURLCache::dataFromRequest(const platform::URLRequest& request) {
    const std::string& url = request.url;
    // Both file names depend only on the address, so the same URL always maps to the same pair of
    // files.
    std::string bodyPath = cacheFilePath(cacheRequestFileName(url));
    std::string infoPath = cacheFilePath(cacheRequestOtherInfoFileName(url));
    double now = platform::clock().now();

    if (fs::exists(bodyPath)) {
        platform::StringDictionary info;
        if (auto text = fs::readFile(infoPath))
            if (auto dict = platform::dictionaryFromPropertyList(*text)) info = std::move(*dict);
        // Stored at second 1000 with cacheTime 600, the entry serves until now reaches 1600
        // inclusive; a missing description reads as time 0 and so counts as stale whenever
        // cacheTime is positive.
        bool valid = cacheTime <= 0 || now <= static_cast<double>(cacheTime + wholeSeconds(lookup(info, "time")));
        if (valid) {
            if (auto body = fs::readFile(bodyPath)) {
                auto cached = std::make_shared<platform::CachedURLResponse>();
                cached->response.url = url;
                cached->response.mimeType = lookup(info, "MIMEType");
                cached->response.textEncodingName = lookup(info, "textEncodingName");
                cached->response.expectedContentLength = static_cast<std::int64_t>(body->size());
                cached->data = std::move(*body);
                return cached;
            }
        }
        // Reached when the entry is stale or its body cannot be read; deleting both files makes
        // the next look-up a clean miss.
        fs::removeAll(bodyPath);
        fs::removeAll(infoPath);
    }

    {
        platform::MutexLock lock(responseDictionary_->mutex);
        // insert fails when this address is already being fetched, so a second miss starts no new
        // fetch.
        if (!responseDictionary_->urls.insert(url).second) return nullptr;
    }
    // A weak reference lets the fetch finish harmlessly after the cache and its marks are gone.
    std::weak_ptr<Marks> marks = responseDictionary_;
    char stamp[64];
    // "%f" writes the time with six decimals; wholeSeconds reads back its whole seconds.
    std::snprintf(stamp, sizeof stamp, "%f", now);
    std::string time = stamp;
    platform::loadURL(
        request, [marks, url, bodyPath, infoPath, time](const platform::URLResponse* response, const std::string* data,
                                                        const platform::URLError* error) {
            // Only a 2xx answer with a body is stored; anything else is still passed to the
            // waiters below.
            bool stored = response && data && response->statusCode >= 200 && response->statusCode < 300;
            if (stored) {
                // A missing MIME type or encoding is written as the empty text.
                platform::StringDictionary info{
                    {"time", time}, {"MIMEType", response->mimeType}, {"textEncodingName", response->textEncodingName}};
                // The description goes first, so once the body file exists, which is what counts
                // as a hit, its description is already there.
                fs::writeFileAtomically(infoPath, platform::propertyListFromDictionary(info));
                fs::writeFileAtomically(bodyPath, *data);
            }
            // Waiters are taken out under the lock and called after it is released, so an answer
            // may call back into the cache without holding it.
            std::vector<FetchAnswer> joined;
            if (auto m = marks.lock()) {
                platform::MutexLock lock(m->mutex);
                m->urls.erase(url);
                if (auto it = m->joined.find(url); it != m->joined.end()) {
                    joined = std::move(it->second);
                    m->joined.erase(it);
                }
            }
            for (auto& answer : joined) answer(response, data, error);
        });
    // A miss answers nothing; the caller is expected to join the fetch.
    return nullptr;
}

void CustomURLCache::removeCachedResponseForRequest(const platform::URLRequest& request) {
    URLCache::removeCachedResponseForRequest(request);
    // Both files go as well, so a removed entry is not served from disk again.
    fs::removeAll(cacheFilePath(cacheRequestFileName(request.url)));
    fs::removeAll(cacheFilePath(cacheRequestOtherInfoFileName(request.url)));
}

void CustomURLCache::removeAllCachedResponses() {
    URLCache::removeAllCachedResponses();
    deleteCacheFolder();
}

void CustomURLCache::deleteCacheFolder() {
    fs::removeAll(fs::join(diskPath, cacheFolder()));
}

std::string CustomURLCache::cacheFilePath(const std::string& fileName) {
    std::string folder = diskPath + "/" + cacheFolder();
    // Creates the folder on first use, so every path this returns can be written at once.
    if (!fs::isDirectory(folder)) fs::createDirectories(folder);
    return folder + "/" + fileName;
}

std::string CustomURLCache::cacheRequestFileName(const std::string& url) {
    return Util::md5Hash(url);
}

std::string CustomURLCache::cacheRequestOtherInfoFileName(const std::string& url) {
    // The suffix gives the description its own name beside the body of the same address.
    return Util::md5Hash(url + "-otherInfo");
}

bool CustomURLCache::joinFetch(const platform::URLRequest& request, FetchAnswer answer) {
    if (request.method != "GET") return false;
    platform::MutexLock lock(responseDictionary_->mutex);
    // False when no fetch is under way, so the caller must fetch the page itself.
    if (!responseDictionary_->urls.count(request.url)) return false;
    responseDictionary_->joined[request.url].push_back(std::move(answer));
    return true;
}

bool CustomURLCache::isFetching(const std::string& url) const {
    platform::MutexLock lock(responseDictionary_->mutex);
    return responseDictionary_->urls.count(url) > 0;
}
