// The spare upload component against a real server on 127.0.0.1.
#include "common/WebServiceManager.h"

#include <gtest/gtest.h>

#include "common/ServerConfig.h"
#include "platform/Dates.h"
#include "support/AppServerPeer.h"
#include "support/PlatformFixture.h"

namespace {

using platform::Json;
using testsupport::AppServerPeer;
using testsupport::PeerReply;

// Records each callback's name in call order, plus the reply and info from the last success or
// error. The info passed to start is not kept, so userInfo always comes from the final callback.
struct RecordingDelegate : WebServiceManagerDelegate {
    std::vector<std::string> calls;
    Json reply;
    Json userInfo;
    void webServiceManagerStart(const Json& info) override { calls.push_back("start"); }
    void webServiceManagerSucess(const Json& r, const Json& info) override {
        calls.push_back("success");
        reply = r;
        userInfo = info;
    }
    void webServiceManagerError(const platform::HttpError&, const Json& info) override {
        calls.push_back("error");
        userInfo = info;
    }
};

class WebServiceManagerTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_TRUE(peer_.start());
        setServerBaseURL(peer_.baseURL());
    }
    void TearDown() override {
        peer_.stop();
        setServerBaseURL("");
        PlatformTest::TearDown();
    }
    AppServerPeer peer_;
};

// Two copies of one picture go as two parts under the same field name, each named after the
// current time to the second with ".jpg" added. The user info passed in comes back unchanged to
// the success callback, and pendingCount drops back to 0 once the reply has been handled.
TEST_F(WebServiceManagerTest, UploadsClassPostPicturesAsMultipartAndTellsTheDelegate) {
    peer_.setReply("ADDCLASSPOSTPIC", PeerReply::json({{"RETURN_CODE", "00"}}));
    auto delegate = std::make_shared<RecordingDelegate>();
    // A 4×4 RGB image needs 4·4·3 = 48 bytes, all set to 200.
    auto pic = platform::Image::fromRgb(4, 4, std::vector<std::uint8_t>(48, 200));
    WebServiceManager::getInstance().UPLOADMEMBERPIC("P7", {pic, pic}, delegate, Json{{"row", 2}});
    ASSERT_TRUE(runUntil([&] { return delegate->calls.size() == 2; }));

    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"start", "success"}));
    EXPECT_EQ(delegate->reply, (Json{{"RETURN_CODE", "00"}}));
    EXPECT_EQ(delegate->userInfo, (Json{{"row", 2}}));
    EXPECT_EQ(WebServiceManager::getInstance().pendingCount(), 0u);
    auto seen = peer_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/portalis/inface");
    EXPECT_TRUE(seen[0].multipart);
    // The packet is compared byte for byte, so its field order is part of what is checked.
    EXPECT_EQ(seen[0].packet, R"({"requestType":"ADDCLASSPOSTPIC","VERSIONCODE":"5","postCode":"P7"})");
    ASSERT_EQ(seen[0].files.size(), 2u);
    for (const auto& part : seen[0].files) {
        EXPECT_EQ(part.name, "photoContent");
        EXPECT_EQ(part.fileName, platform::formatDate(now(), "yyyyMMddHHmmss") + ".jpg");
        EXPECT_EQ(part.contentType, "image/jpeg");
        EXPECT_TRUE(platform::Image::decodeJpeg(part.data));
    }
}

// A call with no delegate sends nothing, which is why only the P2 request reaches the peer. A
// closed connection gives start and then error, and the error still carries the info passed in.
TEST_F(WebServiceManagerTest, FailureReachesTheDelegateAndNoDelegateSendsNothing) {
    peer_.setReply("ADDCLASSPOSTPIC", PeerReply::close());
    WebServiceManager::getInstance().UPLOADMEMBERPIC("P1", {}, nullptr, Json());
    auto delegate = std::make_shared<RecordingDelegate>();
    WebServiceManager::getInstance().UPLOADMEMBERPIC("P2", {}, delegate, Json("info"));
    ASSERT_TRUE(runUntil([&] { return delegate->calls.size() == 2; }));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"start", "error"}));
    EXPECT_EQ(delegate->userInfo, Json("info"));
    auto seen = peer_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(platform::jString(*seen[0].json, "postCode"), "P2");
}

}  // namespace
