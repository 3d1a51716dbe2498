// The fixture of the account screen tests: the application screen fixture
// in the device time zone of the sample school, with a window from the start. No route is
// registered: what an account screen opens of another feature is tested in
// tests/shell/.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/SignedInSession.h"
#include "common/ZorvoAPIClient.h"
#include "platform/Dates.h"
#include "platform/Image.h"
#include "platform/Json.h"
#include "platform/NotificationCenter.h"
#include "platform/services/ImagePicker.h"
#include "support/AppScreenTest.h"

namespace accounttest {

using platform::Json;
using testsupport::PeerReply;

using testsupport::ok;
using testsupport::plainPicture;
using testsupport::refused;

class AccountScreenTest : public testsupport::AppScreenTest {
protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        platform::setTimeZone("Asia/Shanghai");
        window_ = makeWindow();
    }
    // Runs the main loop until the peer has `n` requests and the request
    // under `key` has ended and its blocks have run on the main loop.
    void waitForReplies(std::size_t n, const std::string& key) {
        auto client = ZorvoAPIClient::sharedClient();
        ASSERT_TRUE(runUntil([&] {
            return peer_.requestCount() >= n && client->isFinishedHttpRequestsWithHttpFormat(key);
        })) << ui.dump();
        ui.run();
    }
    // The JSON text of request `i` as the server received it.
    std::string packet(std::size_t i) const {
        auto all = peer_.requests();
        return i < all.size() ? all[i].packet : std::string("(none)");
    }
    // The head photo sent as the only file of `request`, decoded; null when
    // there is none.
    static std::shared_ptr<platform::Image> sentHeadPhoto(const testsupport::PeerRequest& request) {
        EXPECT_EQ(request.files.size(), 1u);
        if (request.files.size() != 1) return nullptr;
        EXPECT_EQ(request.files[0].name, "headPhoto");
        return platform::Image::decodeJpeg(request.files[0].data);
    }
    // Lets a saved form's success notice run its 0.75 s: nothing of `name` is
    // posted while it shows; returns what is posted once it has gone.
    std::vector<platform::Notification> postedWhenTheNoticeGoes(const std::string& name) {
        ui.advance(0.7);
        EXPECT_TRUE(posted(name).empty());
        ui.advance(0.05);
        EXPECT_EQ(ui.hudText(), "");
        return posted(name);
    }
    std::vector<platform::Notification> posted(const std::string& name) const {
        std::vector<platform::Notification> out;
        for (auto& n : platform::NotificationCenter::defaultCenter().posted())
            if (n.name == name) out.push_back(n);
        return out;
    }
};

}  // namespace accounttest
