// The web and picture file cache against a real web server on 127.0.0.1:
// the files it writes, expiry on the manual clock, one background fetch per
// address, and what it refuses to store.
#include "common/CustomURLCache.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "common/Util.h"
#include "platform/AppHome.h"
#include "platform/PropertyList.h"
#include "support/PlatformFixture.h"

using namespace platform;
namespace fs = platform::fs_util;

namespace {

// A web server that counts the GETs of each path and answers per path.
class PageServer {
public:
    // Registers the catch-all handler before binding, binds to a free loopback port, then listens
    // on its own thread; the yield loop keeps the constructor from returning before the server
    // runs, so a test's first fetch is not refused.
    PageServer() {
        // The handler runs on server threads while page() and hits() run on the test thread, so
        // all three take mutex_. The hit is counted before the page look-up, so requests answered
        // 404 are counted too.
        server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            ++hits_[req.path];
            auto it = pages_.find(req.path);
            if (it == pages_.end()) {
                res.status = 404;
                res.set_content("<html>missing</html>", "text/html");
                return;
            }
            res.status = it->second.status;
            res.set_content(it->second.body, it->second.type);
        });
        // One request per connection: stopping never waits out an idle
        // kept-alive connection (five seconds a test).
        server_.set_keep_alive_max_count(1);
        // bind_to_any_port picks the port and returns it; url() builds every address from it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    // stop() must come first: listen_after_bind() returns only once the server is stopped, so
    // joining before stopping would block.
    ~PageServer() {
        server_.stop();
        thread_.join();
    }
    // A later call for the same path replaces the page, which lets a test change the body between
    // two fetches. The default type carries a charset, which the cache stores split into MIME type
    // and encoding name.
    void page(const std::string& path, std::string body, int status = 200,
              std::string type = "text/html; charset=utf-8") {
        std::lock_guard lock(mutex_);
        pages_[path] = {status, std::move(body), std::move(type)};
    }
    // operator[] makes a path that was never requested read as 0.
    int hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    struct Page {
        int status;
        std::string body, type;
    };
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, Page> pages_;
    std::map<std::string, int> hits_;
};

class CustomURLCacheTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The last argument is the lifetime of a stored page in seconds: 86400 is one day, the
        // bound the expiry test steps across.
        cache_ = CustomURLCache::initWithMemoryCapacity(20971520, 209715200, std::nullopt, 86400);
    }
    // Both names restate the cache's file naming so tests can check the files directly: the body
    // goes under the MD5 of the address, and its info goes under the MD5 of the address plus
    // "-otherInfo".
    std::string bodyPath(const std::string& url) { return AppHome::caches() + "/URLCACHE/" + Util::md5Hash(url); }
    std::string infoPath(const std::string& url) {
        return AppHome::caches() + "/URLCACHE/" + Util::md5Hash(url + "-otherInfo");
    }
    // Runs the main loop until the background fetch of `url` has ended.
    bool fetched(const std::string& url) {
        // Returns whether runUntil saw the fetch end; callers assert on it before checking files
        // or hit counts.
        return runUntil([&] { return !cache_->isFetching(url); });
    }

    // Declared before cache_, so it is destroyed after it: the server outlives the cache object.
    PageServer server_;
    std::shared_ptr<CustomURLCache> cache_;
};

TEST_F(CustomURLCacheTest, AMissFetchesInTheBackgroundAndTheNextLookUpIsAnsweredFromTheFiles) {
    server_.page("/p/notice.html", "<html>公告</html>");
    std::string url = server_.url("/p/notice.html");
    // Taken before the look-up; the clock is manual, so this is the time the cache stamps into the
    // info file.
    double firstLookUp = now();

    EXPECT_EQ(cache_->cachedResponseForRequest(URLRequest{url}), nullptr);
    EXPECT_TRUE(cache_->isFetching(url));
    // A second look-up while the fetch runs starts no other fetch.
    EXPECT_EQ(cache_->cachedResponseForRequest(URLRequest{url}), nullptr);
    ASSERT_TRUE(fetched(url));
    // Two misses during one fetch give one request.
    EXPECT_EQ(server_.hits("/p/notice.html"), 1);

    EXPECT_EQ(cache_->cacheRequestFileName(url), Util::md5Hash(url));
    EXPECT_EQ(fs::readFile(bodyPath(url)), "<html>公告</html>");
    auto info = dictionaryFromPropertyList(fs::readFile(infoPath(url)).value_or(""));
    ASSERT_TRUE(info);
    char stamp[64];
    // %f prints six decimals, e.g. 1.5 becomes "1.500000", which is the form the info file is
    // expected to hold.
    std::snprintf(stamp, sizeof stamp, "%f", firstLookUp);
    EXPECT_EQ(*info, (StringDictionary{{"time", stamp}, {"MIMEType", "text/html"}, {"textEncodingName", "utf-8"}}));

    // Exactly one lifetime later the page is still answered: an age of 86400 is not too old, while
    // the 86401.5 reached below is.
    advance(86400);
    auto cached = cache_->cachedResponseForRequest(URLRequest{url});
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->data, "<html>公告</html>");
    EXPECT_EQ(cached->response.url, url);
    EXPECT_EQ(cached->response.mimeType, "text/html");
    EXPECT_EQ(cached->response.textEncodingName, "utf-8");
    // The length counts the bytes of the UTF-8 body, not its characters.
    EXPECT_EQ(cached->response.expectedContentLength, static_cast<std::int64_t>(cached->data.size()));
    EXPECT_FALSE(cache_->isFetching(url));

    // A second more and the files are too old: deleted, and a new fetch starts.
    advance(1.5);
    // Changed before the look-up so that the new fetch brings back the new body.
    server_.page("/p/notice.html", "<html>新公告</html>");
    EXPECT_EQ(cache_->cachedResponseForRequest(URLRequest{url}), nullptr);
    EXPECT_TRUE(cache_->isFetching(url));
    ASSERT_TRUE(fetched(url));
    EXPECT_EQ(server_.hits("/p/notice.html"), 2);
    EXPECT_EQ(fs::readFile(bodyPath(url)), "<html>新公告</html>");

    // The files outlive the cache object: a new cache answers from them.
    auto next = CustomURLCache::initWithMemoryCapacity(20971520, 209715200, std::nullopt, 86400);
    ASSERT_TRUE(next->cachedResponseForRequest(URLRequest{url}));
}

TEST_F(CustomURLCacheTest, WithoutACacheTimeStoredPagesNeverExpire) {
    // A zero lifetime turns expiry off, so the look-up 400 days later is still answered.
    cache_->cacheTime = 0;
    server_.page("/logo.jpg", "JPEGDATA", 200, "image/jpeg");
    std::string url = server_.url("/logo.jpg");
    cache_->cachedResponseForRequest(URLRequest{url});
    ASSERT_TRUE(fetched(url));
    advance(86400.0 * 400);
    auto cached = cache_->cachedResponseForRequest(URLRequest{url});
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->response.mimeType, "image/jpeg");
    // image/jpeg carries no charset, so the encoding name is empty.
    EXPECT_EQ(cached->response.textEncodingName, "");
}

TEST_F(CustomURLCacheTest, ErrorPagesAndFailedFetchesAreNotKeptAndAreTriedAgain) {
    // With status 500 the fetch ends, but neither file is written.
    server_.page("/broken.html", "<html>500</html>", 500);
    std::string url = server_.url("/broken.html");
    EXPECT_EQ(cache_->cachedResponseForRequest(URLRequest{url}), nullptr);
    ASSERT_TRUE(fetched(url));
    EXPECT_FALSE(fs::exists(bodyPath(url)));
    EXPECT_FALSE(fs::exists(infoPath(url)));

    // The server recovers: the next look-up fetches again and stores the page.
    server_.page("/broken.html", "<html>ok</html>");
    EXPECT_EQ(cache_->cachedResponseForRequest(URLRequest{url}), nullptr);
    ASSERT_TRUE(fetched(url));
    EXPECT_EQ(server_.hits("/broken.html"), 2);
    EXPECT_EQ(fs::readFile(bodyPath(url)), "<html>ok</html>");

    // An unreachable address leaves no mark behind either.
    std::string dead = "http://127.0.0.1:1/x.html";
    cache_->cachedResponseForRequest(URLRequest{dead});
    ASSERT_TRUE(fetched(dead));
    EXPECT_FALSE(fs::exists(bodyPath(dead)));
}

TEST_F(CustomURLCacheTest, OtherMethodsGoToTheBaseCacheAndRemovalDeletesTheFiles) {
    server_.page("/a.html", "A");
    std::string url = server_.url("/a.html");
    // A non-GET request is stored through the base cache: it is kept in no file and starts no
    // fetch.
    URLRequest post{url, "POST"};
    auto stored = std::make_shared<CachedURLResponse>();
    stored->data = "posted";
    cache_->storeCachedResponse(stored, post);
    EXPECT_EQ(cache_->cachedResponseForRequest(post), stored);
    EXPECT_FALSE(cache_->isFetching(url));
    EXPECT_FALSE(fs::exists(bodyPath(url)));

    cache_->cachedResponseForRequest(URLRequest{url});
    ASSERT_TRUE(fetched(url));
    ASSERT_TRUE(fs::exists(bodyPath(url)));
    cache_->removeCachedResponseForRequest(URLRequest{url});
    EXPECT_FALSE(fs::exists(bodyPath(url)));
    EXPECT_FALSE(fs::exists(infoPath(url)));
    // Removing the GET entry also empties the POST look-up for the same address.
    EXPECT_EQ(cache_->cachedResponseForRequest(post), nullptr);

    cache_->cachedResponseForRequest(URLRequest{url});
    ASSERT_TRUE(fetched(url));
    cache_->removeAllCachedResponses();
    // Removing everything deletes the URLCACHE directory itself, not only its files.
    EXPECT_FALSE(fs::exists(AppHome::caches() + "/URLCACHE"));
}

TEST(PropertyListTest, DictionariesOfTextsRoundTrip) {
    // Markup characters and an empty value must survive the round trip; text that is not a
    // property list gives nullopt.
    StringDictionary dict{{"time", "1.500000"}, {"MIMEType", "text/html"}, {"odd", "<a&b>"}, {"empty", ""}};
    EXPECT_EQ(dictionaryFromPropertyList(propertyListFromDictionary(dict)), dict);
    EXPECT_EQ(dictionaryFromPropertyList("not a list"), std::nullopt);
}

}  // namespace
