/*
 * Posts a JSON packet with JPEG pictures as a multipart form and routes the outcome to a delegate.
 * addPostHttpRequest builds and starts the request and keeps it, with a weak delegate, in a
 * mutex-guarded list. The completion and failure handlers find the request by its raw pointer and
 * take it out, so each request reports at most once, and a delegate that is already gone hears
 * nothing. UPLOADMEMBERPIC fills the class-post operation's values.
 */
#include "common/WebServiceManager.h"

#include "common/ServerConfig.h"
#include "common/ServerOperations.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"

WebServiceManager& WebServiceManager::getInstance() {
    // Created once and never deleted, so the handlers that capture this stay valid for the life of
    // the process.
    static auto* manager = new WebServiceManager();
    return *manager;
}

void WebServiceManager::UPLOADMEMBERPIC(const std::string& postCode, const Images& userPic,
                                        std::shared_ptr<WebServiceManagerDelegate> delegate,
                                        const platform::Json& userInfo) {
    addPostHttpRequest(requestOf(op::ADDCLASSPOSTPIC{.VERSIONCODE = version_, .postCode = postCode}), userPic,
                       std::move(delegate), "", userInfo);
}

std::shared_ptr<platform::HttpRequest> WebServiceManager::addPostHttpRequest(
    const platform::Json& dictionary, const Images& fileArray, std::shared_ptr<WebServiceManagerDelegate> delegate,
    const std::string& url, const platform::Json& userInfo) {
    auto request = platform::HttpRequest::make(serverBaseURL() + "inface" + url);
    request->setMethod("POST");
    // Multipart form data; the client writes the content type with its
    // boundary (a bare "multipart/form-data;" would leave the body unreadable).
    request->setMultipart(true);
    request->setUseCookies(true);
    request->setTimeout(5.0);
    request->addPostValue("PACKET", platform::toJsonText(dictionary));
    for (const auto& image : fileArray) {
        if (!image) continue;
        // Each picture is compressed at quality 0.1. A null picture, or one that yields no bytes,
        // is skipped. Every part is named from the current second, so pictures sent in the same
        // second share a file name.
        std::string jpeg = image->jpegData(0.1);
        if (jpeg.empty()) continue;
        request->addFile({"photoContent", platform::formatDate(platform::clock().now(), "yyyyMMddHHmmss") + ".jpg",
                          "image/jpeg", std::move(jpeg)});
    }
    // Without a delegate, the request is built but neither started nor kept.
    if (!delegate) return request;

    platform::HttpRequest* key = request.get();
    request->setCompletionHandler([this, key, userInfo](const platform::HttpResponse& response) {
        // The handler holds only the raw pointer, because the list owns the request and an owning
        // capture would tie the request to its own handler.
        auto d = take(key);
        if (!d) return;
        // A body that is not JSON reaches the delegate as a null Json and is not reported as a
        // failure.
        platform::Json reply = platform::parseJson(response.body).value_or(platform::Json());
        d->webServiceManagerSucess(reply, userInfo);
    });
    request->setFailureHandler([this, key, userInfo](const platform::HttpError& error) {
        if (auto d = take(key)) d->webServiceManagerError(error, userInfo);
    });
    {
        platform::MutexLock g(mutex_);
        requests_.push_back({request, delegate});
    }
    // Posted before the request starts, so it runs before its outcome.
    std::weak_ptr<WebServiceManagerDelegate> weak = delegate;
    platform::postToMain([weak, userInfo] {
        if (auto d = weak.lock()) d->webServiceManagerStart(userInfo);
    });
    request->start();
    return request;
}

std::shared_ptr<WebServiceManagerDelegate> WebServiceManager::take(const platform::HttpRequest* request) {
    platform::MutexLock g(mutex_);
    for (auto it = requests_.begin(); it != requests_.end(); ++it) {
        if (it->request.get() == request) {
            auto delegate = it->delegate.lock();
            requests_.erase(it);
            return delegate;
        }
    }
    return nullptr;
}

std::size_t WebServiceManager::pendingCount() {
    platform::MutexLock g(mutex_);
    return requests_.size();
}
