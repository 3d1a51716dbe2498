// WebServiceManager: a second upload component beside ZorvoAPIClient (no
// screen uses it). It posts a class-post picture upload ("ADDCLASSPOSTPIC")
// as multipart form data to the JSON endpoint and reports start, reply and
// failure to the delegate given with each request.
//
// Thread contract: call it on the main thread; delegates are called there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/Image.h"
#include "platform/JsonFwd.h"
#include "platform/ThreadSafety.h"

class WebServiceManagerDelegate {
public:
    virtual ~WebServiceManagerDelegate() = default;
    virtual void webServiceManagerStart(const platform::Json& userInfo) {}
    // `reply`: the reply body parsed as JSON (null when it is not JSON).
    virtual void webServiceManagerSucess(const platform::Json& reply, const platform::Json& userInfo) {}
    virtual void webServiceManagerError(const platform::HttpError& error, const platform::Json& userInfo) {}
};

class WebServiceManager {
public:
    using Images = std::vector<std::shared_ptr<platform::Image>>;

    static constexpr const char* kVersion = "5";

    static WebServiceManager& getInstance();

    // Uploads the pictures of the class post `postCode`.
    void UPLOADMEMBERPIC(const std::string& postCode, const Images& userPic,
                         std::shared_ptr<WebServiceManagerDelegate> delegate, const platform::Json& userInfo);

    // Writes `dictionary` as JSON into "PACKET" and posts it with the pictures
    // (JPEG 0.1, parts "photoContent") to the JSON endpoint followed by `url`.
    // The request is started and remembered only when a delegate is given.
    // Returns the request (started or not).
    std::shared_ptr<platform::HttpRequest> addPostHttpRequest(const platform::Json& dictionary, const Images& fileArray,
                                                              std::shared_ptr<WebServiceManagerDelegate> delegate,
                                                              const std::string& url, const platform::Json& userInfo);

    // Requests started and not yet finished or failed.
    std::size_t pendingCount() EXCLUDES(mutex_);

private:
    WebServiceManager() = default;

    struct Entry {
        std::shared_ptr<platform::HttpRequest> request;
        std::weak_ptr<WebServiceManagerDelegate> delegate;
    };
    // Removes the request and returns its delegate (nothing when unknown).
    std::shared_ptr<WebServiceManagerDelegate> take(const platform::HttpRequest* request) EXCLUDES(mutex_);

    platform::Mutex mutex_;
    std::vector<Entry> requests_ GUARDED_BY(mutex_);
    std::string version_ = kVersion;
};
