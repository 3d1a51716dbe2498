// TKIMClient image messages and media downloads against the TMTP and storage
// peers on 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKJSONConverter.h"
#include "platform/AppHome.h"
#include "platform/Json.h"
#include "protocol-stack/Sockets/UpDown.h"
#include "support/IMClientFixture.h"

using namespace imtest;

namespace {
// Yields an empty string when the file cannot be read, so a missing file shows up as a failed
// decode or a mismatched body rather than an exception.
std::string readFile(const std::string& path) {
    return platform::fs_util::readFile(path).value_or("");
}

// Each test starts with the base set-up, then the storage peer serving uploads, then a connection
// as "tok-a", so uploads made right after sendMessage find an endpoint and a logged-in user.
class IMClientMediaTest : public IMClientTest {
protected:
    void SetUp() override {
        IMClientTest::SetUp();
        serveUploads();
        connect("tok-a");
    }

    // Keeps only POST requests, so downloads (GETs) made by the same test do not count as uploads.
    std::vector<testsupport::HttpRequest> uploads() {
        std::vector<testsupport::HttpRequest> out;
        for (auto& r : storage_.requests())
            if (r.method == "POST") out.push_back(r);
        return out;
    }
};
}  // namespace

// The local copy under TKImageCache keeps the full 1200 pixel width, while the upload is scaled to
// fit 960 x 960: 1200 x 600 times 0.8 gives 960 x 480.
TEST_F(IMClientMediaTest, AnImageIsStoredKeptLocallyUploadedAndThenSentWithItsAddress) {
    auto image = TKImageMessage::messageWithImage(picture(1200, 600));
    auto m = client().sendMessage(1, "bob", image, rec_, std::string("img"));
    ASSERT_TRUE(m);
    ASSERT_GT(m->messageId, 0);
    std::string local = documents_ + "/alice/TKImageCache/Image_" + std::to_string(m->messageId);
    auto full = platform::Image::decodeJpeg(readFile(local));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->pixelWidth(), 1200);

    // The send callback arrives only after the upload and the message frame, so the test waits for
    // it before checking the upload progress and the storage peer's requests.
    ASSERT_TRUE(eventually([&] { return !rec_->read(&Recorder::sends).empty(); }));
    auto sends = rec_->read(&Recorder::sends);
    EXPECT_EQ(sends[0].status, 0);
    EXPECT_EQ(sends[0].messageId, m->messageId);
    EXPECT_EQ(sends[0].object, "img");
    EXPECT_GT(rec_->read(&Recorder::uploadProgress), 0);

    // Exactly one POST carries both the "up-token" form field and the scaled JPEG as "file".
    auto posts = uploads();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(testsupport::StoragePeer::formField(posts[0], "token"), "up-token");
    auto uploaded = platform::Image::decodeJpeg(testsupport::StoragePeer::formField(posts[0], "file"));
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->pixelWidth(), 960);  // scaled to fit 960 x 960
    EXPECT_EQ(uploaded->pixelHeight(), 480);

    // The stored and the sent bodies carry the address.
    auto stored = client().getLatestMessages(1, "bob", 1);
    ASSERT_TRUE(stored && stored->size() == 1);
    EXPECT_EQ((*stored)[0]->sentStatus, TKSentStatusSent);
    auto storedImage = std::dynamic_pointer_cast<TKImageMessage>((*stored)[0]->content);
    ASSERT_TRUE(storedImage);
    // After the upload the stored row's content is rewritten with the storage address, and the row
    // is marked sent.
    EXPECT_EQ(storedImage->imageUrl.value_or(""), storageUrl("/img/1"));
    // Bob's mailbox holds the frame as "TK:ImgMsg", with the same address under the JSON key
    // "imageUri".
    auto mail = tmtp_.mailbox("bob");
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].objectname(), "TK:ImgMsg");
    auto body = TKJSONConverter::jsonObject(mail[0].content());
    ASSERT_TRUE(body);
    EXPECT_EQ(platform::jString(*body, "imageUri"), storageUrl("/img/1"));
}

// With the storage peer answering 500, the upload error carries that status and the message id,
// the row ends with send_status 20, and no frame goes out on "ppMsgP".
TEST_F(IMClientMediaTest, AFailedUploadMarksTheMessageFailedAndSendsNothing) {
    storage_.setUploadStatus(500, "Server Error");
    auto m =
        client().sendMessage(1, "bob", TKImageMessage::messageWithImage(picture(64, 64)), rec_, std::string("img"));
    ASSERT_TRUE(m);
    ASSERT_TRUE(eventually([&] { return !rec_->read(&Recorder::uploadErrors).empty(); }));
    auto errors = rec_->read(&Recorder::uploadErrors);
    EXPECT_EQ(errors[0].status, 500);
    EXPECT_EQ(errors[0].messageId, m->messageId);
    EXPECT_EQ(rows("send_status"), std::vector<std::string>{"20"});
    EXPECT_TRUE(rec_->read(&Recorder::sends).empty());
    EXPECT_EQ(framesOnTopic("ppMsgP"), 0);
}

// The encoded slash in "a%2Fb.jpg" becomes "a_b.jpg" and the query is dropped, so the file lands
// under Cache/private/bob/image; the second call finds it there and makes no new request.
TEST_F(IMClientMediaTest, ADownloadIsCachedAndASecondOneMakesNoRequest) {
    storage_.putObject("/media/a%2Fb.jpg?x=1", "JPEG-BYTES");
    std::string url = storageUrl("/media/a%2Fb.jpg?x=1");
    client().downloadMedia(1, "bob", 1, url, rec_, {});
    ASSERT_TRUE(eventually([&] { return rec_->read(&Recorder::downloads).size() == 1; }));
    std::string path = documents_ + "/alice/Cache/private/bob/image/a_b.jpg";
    EXPECT_EQ(rec_->read(&Recorder::downloads)[0], "ok:" + path);
    EXPECT_EQ(readFile(path), "JPEG-BYTES");
    auto requests = storage_.requests().size();

    client().downloadMedia(1, "bob", 1, url, rec_, {});
    ASSERT_TRUE(eventually([&] { return rec_->read(&Recorder::downloads).size() == 2; }));
    EXPECT_EQ(rec_->read(&Recorder::downloads)[1], "ok:" + path);
    EXPECT_EQ(storage_.requests().size(), requests);
}

// A missing object reports 404 and an empty target reports 10002; the results are sorted because
// the two downloads may finish in either order.
TEST_F(IMClientMediaTest, DownloadFailuresAreReportedAndLeaveNoFile) {
    client().downloadMedia(1, "bob", 1, storageUrl("/missing.jpg"), rec_, {});
    client().downloadMedia(1, "", 1, storageUrl("/x.jpg"), rec_, {});
    ASSERT_TRUE(eventually([&] { return rec_->read(&Recorder::downloads).size() == 2; }));
    auto downloads = rec_->read(&Recorder::downloads);
    std::sort(downloads.begin(), downloads.end());
    EXPECT_EQ(downloads, (std::vector<std::string>{"error:10002", "error:404"}));
    EXPECT_FALSE(platform::fs_util::exists(documents_ + "/alice/Cache/private/bob/image/missing.jpg"));
}

// The application quits while a download waits on a host that never
// answers: the client's shutdown ends the download (reported once, a
// failure) and joins its thread within its time, not at the socket's 60 s
// time-out.
TEST_F(IMClientMediaTest, QuittingDuringADownloadEndsItAndJoinsItsThread) {
    // Binding to port 0 lets the kernel pick a free loopback port, which getsockname then reads
    // back; the socket listens but never accepts or answers, so the download hangs until shut
    // down.
    int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &n), 0);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/media/slow.jpg";
    client().downloadMedia(1, "bob", 1, url, rec_, {});
    // Waits until the transfer is running, so that shutdown has a live download to end rather than
    // one not yet started.
    ASSERT_TRUE(eventually([] { return RunningTransfers() == 1; }));
    auto start = std::chrono::steady_clock::now();
    client().shutdown(5);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_EQ(RunningTransfers(), 0);
    ASSERT_TRUE(eventually([&] { return rec_->read(&Recorder::downloads).size() == 1; }));
    EXPECT_EQ(rec_->read(&Recorder::downloads)[0].rfind("error:", 0), 0u) << rec_->read(&Recorder::downloads)[0];
    ::close(silent);
}

// Hostile target ids and a URL whose last segment decodes to "../../../escaped" must still
// download successfully, into paths that start at the cache root.
TEST_F(IMClientMediaTest, PathsMadeFromNetworkValuesStayInsideTheCacheFolder) {
    storage_.putObject("/x/..%2F..%2F..%2Fescaped", "A");
    storage_.putObject("/..", "B");
    const std::pair<std::string, std::string> cases[] = {
        {"../../../evil", "/x/..%2F..%2F..%2Fescaped"},
        {"..", "/x/..%2F..%2F..%2Fescaped"},
    };
    for (auto& [target, path] : cases) client().downloadMedia(1, target, 1, storageUrl(path), rec_, {});
    ASSERT_TRUE(eventually([&] { return rec_->read(&Recorder::downloads).size() == 2; }));
    std::string root = documents_ + "/alice/Cache/private/";
    // Each path is checked for a "/../" segment anywhere and for a trailing "/..", either of which
    // could climb out of the root.
    for (auto& d : rec_->read(&Recorder::downloads)) {
        ASSERT_EQ(d.rfind("ok:", 0), 0u) << d;
        std::string p = d.substr(3);
        EXPECT_EQ(p.rfind(root, 0), 0u) << p;
        EXPECT_EQ(p.find("/../"), std::string::npos) << p;
        EXPECT_NE(p.substr(p.size() - 3), "/..") << p;
    }
    // Neither name may appear next to the user's folder.
    EXPECT_FALSE(platform::fs_util::exists(documents_ + "/evil"));
    EXPECT_FALSE(platform::fs_util::exists(documents_ + "/escaped"));
}
