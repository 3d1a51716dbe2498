// The sample back end answers the application's requests as a server would,
// through the application's own server client over 127.0.0.1.
#include "tools/SampleBackend.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

#include "common/Classes.h"
#include "common/HomeNotice.h"
#include "common/LogInResult.h"
#include "common/ServerConfig.h"
#include "common/Teacher.h"
#include "common/ZorvoAPIClient.h"
#include "platform/AppHome.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/Dates.h"
#include "platform/HttpClient.h"
#include "platform/Image.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "support/Eventually.h"
#include "support/PeerProcess.h"
#include "support/PlatformFixture.h"
#include "tools/SamplePictures.h"

namespace {

using platform::Json;

// Each test gets its own SampleBackend, loaded from samplePath() and started on port 0 so the
// system picks a free port; the server base URL then points the client at it. Tests talk to it
// through send, login and get, which each spin the run loop until a handler reports that the
// exchange has ended.
class SampleBackendTest : public testsupport::PlatformTest {
protected:
    // Virtual so SampleBackendPartsTest can make SetUp load a copied sample with extra part files
    // beside it; SetUp calls it once, before start.
    virtual std::string samplePath() { return SampleBackend::defaultSamplePath(); }
    // Order matters: load must succeed before start, and setServerBaseURL needs baseURL(), which
    // is only known once start(0) has bound a port.
    void SetUp() override {
        PlatformTest::SetUp();
        std::string error;
        ASSERT_TRUE(backend.load(samplePath(), &error)) << error;
        ASSERT_TRUE(backend.start(0));
        setServerBaseURL(backend.baseURL());
    }
    // Undoes SetUp in reverse: the client is reset and released before backend.stop(), and the
    // base URL is cleared so the next test cannot reach a stopped back end's address.
    void TearDown() override {
        client->reset();
        client.reset();
        backend.stop();
        setServerBaseURL("");
        PlatformTest::TearDown();
    }

    // Sends `request` (with a photo when given) and returns the parsed reply.
    Json send(const Json& request, std::shared_ptr<platform::Image> photo = nullptr) {
        // On failure only done is set, so reply stays an empty Json and the callers' checks of
        // RETURN_CODE and RESULT fail instead of hanging.
        Json reply;
        bool done = false;
        auto succeed = [&](const Json& r) {
            reply = r;
            done = true;
        };
        auto failed = [&](const std::shared_ptr<ZorvoAPIResult>&) { done = true; };
        std::string text = platform::toJsonText(request);
        // With a photo, the request goes through the parent-profile upload call; otherwise it goes
        // through the login call, which takes the requestType separately. Both carry the whole
        // request as JSON text, so any request type can be sent either way.
        if (photo)
            client->modifyParentInfoWithSucceedBlock(succeed, failed, text, photo);
        else
            client->loginWithSucceedBlock(succeed, failed, platform::jString(request, "requestType"), text);
        // The handlers capture reply and done by reference, so send must not return before
        // runUntil sees done; a timeout fails the test here and returns whatever reply holds.
        EXPECT_TRUE(runUntil([&] { return done; }));
        return reply;
    }

    // Builds a PARENTLOGIN with the password run through md5Hex, so tests pass the plain password
    // and the back end compares the hashed form it expects on the wire.
    Json login(const std::string& phone, const std::string& password) {
        return send({{"requestType", "PARENTLOGIN"},
                     {"mobilePhone", phone},
                     {"loginPwd", platform::md5Hex(password, true)},
                     {"clientType", "IOS"},
                     {"versionCode", "23"}});
    }

    // In these tests "00" is success and "01" a refusal; "40" and "99" appear for an unknown class
    // and an unknown request type.
    static std::string code(const Json& reply) { return platform::jString(reply, "RETURN_CODE"); }

    // A GET of `url`; status 0 when the exchange failed.
    platform::HttpResponse get(const std::string& url) {
        platform::HttpResponse got;
        bool done = false;
        auto request = platform::HttpRequest::make(url);
        request->setMethod("GET");
        request->setCompletionHandler([&](const platform::HttpResponse& r) {
            got = r;
            done = true;
        });
        // A failed exchange only ends the wait, so got keeps its default-constructed fields.
        request->setFailureHandler([&](const platform::HttpError&) { done = true; });
        request->start();
        EXPECT_TRUE(runUntil([&] { return done; }));
        return got;
    }

    SampleBackend backend;
    // Created with the fixture, so the client exists before SetUp sets the base URL; TearDown
    // releases it.
    std::shared_ptr<ZorvoAPIClient> client = std::make_shared<ZorvoAPIClient>();
};

// A port in use is refused, never shared: a leftover back end would
// otherwise answer half the requests.
TEST_F(SampleBackendTest, APortInUseIsRefused) {
    // A second back end loaded with the same sample tries the first one's port and must get false
    // from start.
    SampleBackend second;
    ASSERT_TRUE(second.load(SampleBackend::defaultSamplePath()));
    EXPECT_FALSE(second.start(backend.port()));
}

// The program on ports the system gives: once both listen it writes them
// to its port file, whole ("PORT NAVI_PORT"), serves the sample school on
// the first and the messaging navigation on the second, and ends cleanly on
// SIGTERM.
TEST_F(SampleBackendTest, TheProgramOnFreePortsWritesThemToItsPortFile) {
    // home_ comes from PlatformTest; the port file is placed there so the test can read it while
    // the program runs.
    std::string portFile = home_ + "/ports";
    testsupport::PeerProcess program;
    ASSERT_TRUE(
        program.startProgram({ZORVO_BACKEND_PROGRAM, "--port", "0", "--navi-port", "0", "--port-file", portFile}));
    std::optional<std::string> text;
    // Polls until the file can be read or the program has ended (wait(0) then yields a value); the
    // later ASSERT on text tells the two apart.
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            text = platform::fs_util::readFile(portFile);
            return text || program.wait(0);
        },
        30));
    ASSERT_TRUE(text) << "the back end ended without writing its ports";
    int port = 0, naviPort = 0;
    ASSERT_EQ(std::sscanf(text->c_str(), "%d %d", &port, &naviPort), 2) << *text;
    // The whole file must be exactly the two ports and a newline, e.g. "51234 51235\n", so a
    // partly written or padded file fails even when sscanf could read two numbers.
    EXPECT_EQ(*text, std::to_string(port) + " " + std::to_string(naviPort) + "\n");
    EXPECT_GT(port, 0);
    EXPECT_GT(naviPort, 0);
    EXPECT_NE(port, naviPort);

    // The requests now go to the program's own port under "/portalis/", not to the fixture's back
    // end; the program, started without a sample path, is expected to accept the fixture's default
    // account.
    std::string server = "http://127.0.0.1:" + std::to_string(port) + "/portalis/";
    setServerBaseURL(server);
    EXPECT_EQ(code(login(backend.phone(), backend.password())), "00");
    platform::HttpResponse navi = get("http://127.0.0.1:" + std::to_string(naviPort) + "/navi.xml");
    EXPECT_EQ(navi.status, 200);
    EXPECT_NE(navi.body.find("<server>127.0.0.1:"), std::string::npos) << navi.body;

    // SIGTERM must end the program within the wait, with exit status 0.
    EXPECT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(30), std::optional<int>(0));
}

// The default account's family: two children whose classes and teachers differ, and the first
// child comes with home notices and ads.
TEST_F(SampleBackendTest, SampleParentLogsInToASchoolWithTwoChildrenInDifferentClasses) {
    auto result = LogInResult::loginResultWithDict(login(backend.phone(), backend.password()));
    ASSERT_TRUE(result->result);
    EXPECT_EQ(result->returnCode, "00");
    auto& content = *result->result;
    ASSERT_TRUE(content.parent);
    EXPECT_EQ(content.parent->mobilePhone, backend.phone());
    EXPECT_FALSE(content.parent->parentCode.empty());
    ASSERT_EQ(content.students.size(), 2u);
    auto& a = *content.students[0];
    auto& b = *content.students[1];
    ASSERT_TRUE(a.classes && b.classes && a.teacher && b.teacher && a.school);
    EXPECT_NE(a.classes->classCode, b.classes->classCode);
    EXPECT_NE(a.teacher->tchCode, b.teacher->tchCode);
    EXPECT_FALSE(a.homeNotices.empty());
    EXPECT_FALSE(a.ads.empty());
}

// The second sample family: its own account and password, one child in a
// kindergarten (the weekly plan and the educational log are hers).
TEST_F(SampleBackendTest, TheKindergartenFamilyLogsInWithItsOwnAccount) {
    // The second account has its own phone, parent code PN0002 and one child whose school type is
    // "K". A wrong password for it gives "01", and the first account still logs in with its two
    // children, so the two accounts stay apart.
    auto result = LogInResult::loginResultWithDict(login("13800138001", "123456"));
    ASSERT_TRUE(result->result);
    auto& content = *result->result;
    ASSERT_TRUE(content.parent);
    EXPECT_EQ(content.parent->parentCode, "PN0002");
    ASSERT_EQ(content.students.size(), 1u);
    ASSERT_TRUE(content.students[0]->school);
    EXPECT_EQ(content.students[0]->school->schType, "K");
    EXPECT_EQ(code(login("13800138001", "wrong")), "01");
    EXPECT_EQ(LogInResult::loginResultWithDict(login(backend.phone(), backend.password()))->result->students.size(),
              2u);
}

// A class reads as the grade followed by the class's own name; the Home
// notice strip (the login's notices of a child) and the notice list
// ("GETNOTICES") agree for every child of the school.
TEST_F(SampleBackendTest, ClassNamesAndNoticeStripsAgreeWithTheNoticeList) {
    auto result = LogInResult::loginResultWithDict(login(backend.phone(), backend.password()));
    ASSERT_TRUE(result->result);
    for (auto& child : result->result->students) {
        ASSERT_TRUE(child->classes && child->school);
        // The nickname must not already contain the grade name, otherwise joining grade and
        // nickname would show the grade twice.
        EXPECT_EQ(child->classes->nickname.find(child->classes->gradeName), std::string::npos)
            << child->classes->gradeName << child->classes->nickname;
        // For each child, GETNOTICES for that child's school must list the same notice codes, in
        // the same order, as the login's notice strip for that child, and must not be empty.
        auto list = send({{"requestType", "GETNOTICES"},
                          {"schoolCode", child->school->schCode},
                          {"parentCode", result->result->parent->parentCode}});
        std::vector<std::string> listed, strip;
        for (auto& n : platform::jArray(list, "RESULT")) listed.push_back(platform::jString(n, "noticeCode"));
        for (auto& n : child->homeNotices) strip.push_back(n.noticeCode);
        EXPECT_FALSE(listed.empty()) << child->stuName;
        EXPECT_EQ(strip, listed) << child->stuName;
    }
}

// A wrong password and an unknown phone are answered alike, with the same code and message and no
// RESULT, so the reply does not tell which one was wrong.
TEST_F(SampleBackendTest, LoginRefusesAWrongPasswordOrAnUnknownPhone) {
    for (auto [phone, password] :
         {std::pair{backend.phone(), std::string("wrong")}, {"13000000000", backend.password()}}) {
        Json reply = login(phone, password);
        EXPECT_EQ(code(reply), "01") << phone;
        EXPECT_EQ(platform::jString(reply, "RETURN_MSG"), "用户名或密码错误");
        EXPECT_FALSE(reply.contains("RESULT"));
    }
}

// The change needs the current password; a wrong one is refused with its own message. After a
// successful change, the old password gives "01" and the new one gives "00". Each test loads its
// own back end, so the change does not reach other tests.
TEST_F(SampleBackendTest, ChangedPasswordIsWhatTheNextLoginAccepts) {
    auto change = [&](const std::string& oldPwd, const std::string& newPwd) {
        return send({{"requestType", "UPDATEPASSWORD"},
                     {"versionCode", "5"},
                     {"mobilePhone", backend.phone()},
                     {"oldPassword", platform::md5Hex(oldPwd, true)},
                     {"newPassword", platform::md5Hex(newPwd, true)},
                     {"parentCode", "PN0001"}});
    };
    EXPECT_EQ(platform::jString(change("not-it", "654321"), "RETURN_MSG"), "原密码错误");
    EXPECT_EQ(platform::jString(change(backend.password(), "654321"), "RETURN_MSG"), "操作成功");
    EXPECT_EQ(code(login(backend.phone(), backend.password())), "01");
    EXPECT_EQ(code(login(backend.phone(), "654321")), "00");
}

// A reset needs both the sessionId from SENDSECURITYCODE and the back end's verify code: an empty
// session or a wrong code each gives "01" and leaves the password unchanged, which the failed
// login before the real reset confirms.
TEST_F(SampleBackendTest, PasswordResetNeedsTheSessionAndTheSmsCode) {
    Json codeReply = send({{"requestType", "SENDSECURITYCODE"}, {"mobilePhone", backend.phone()}});
    std::string session = platform::jString(codeReply, "sessionId");
    ASSERT_FALSE(session.empty());
    auto reset = [&](const std::string& sessionId, const std::string& verifyCode) {
        return send({{"requestType", "FINDPASSWORD"},
                     {"mobilePhone", backend.phone()},
                     {"newPassword", platform::md5Hex("abc999", true)},
                     {"sessionId", sessionId},
                     {"verifyCode", verifyCode},
                     {"parentCode", ""}});
    };
    EXPECT_EQ(code(reset("", backend.verifyCode())), "01");
    EXPECT_EQ(code(reset(session, "000000")), "01");
    EXPECT_EQ(code(login(backend.phone(), "abc999")), "01");
    EXPECT_EQ(code(reset(session, backend.verifyCode())), "00");
    EXPECT_EQ(code(login(backend.phone(), "abc999")), "00");
}

// Registration runs as code request, code check, then MEMBERREGISTER. A second registration with
// the same phone is refused, and the new parent logs in with the given name and no children.
TEST_F(SampleBackendTest, RegisteredParentLogsInWithoutChildren) {
    std::string session = platform::jString(
        send({{"requestType", "SENDSECURITYCODECHECK"}, {"mobilePhone", "13912345678"}}), "sessionId");
    EXPECT_EQ(code(send({{"requestType", "CHECKVERIFYCODE"},
                         {"verifyCode", backend.verifyCode()},
                         {"mobilePhone", "13912345678"},
                         {"sessionId", session}})),
              "00");
    Json reg = {{"requestType", "MEMBERREGISTER"},
                {"memberName", "新家长"},
                {"mobilePhone", "13912345678"},
                {"password", platform::md5Hex("pw1", true)},
                {"clientType", "IOS"}};
    EXPECT_EQ(code(send(reg)), "00");
    EXPECT_EQ(code(send(reg)), "01") << "a phone registers once";
    auto result = LogInResult::loginResultWithDict(login("13912345678", "pw1"));
    ASSERT_TRUE(result->result && result->result->parent);
    EXPECT_EQ(result->result->parent->parentName, "新家长");
    EXPECT_TRUE(result->result->students.empty());
}

TEST_F(SampleBackendTest, ProfileSaveStoresThePhotoAndChangesTheNextLogin) {
    // An 8x8 picture with every RGB byte at 200: 8 × 8 × 3 = 192 bytes.
    std::vector<std::uint8_t> rgb(8 * 8 * 3, 200);
    Json reply = send({{"requestType", "MAINTAINPARENT"},
                       {"parentCode", "PN0001"},
                       {"mobilePhone", backend.phone()},
                       {"relation", "妈妈"},
                       {"parentName", "王丽"},
                       {"email", "111"},
                       {"address", "111"},
                       {"birthday", "111"},
                       {"idiograph", "111"}},
                      platform::Image::fromRgb(8, 8, rgb));
    ASSERT_EQ(code(reply), "00");
    std::string photo = platform::jString(platform::jObject(reply, "RESULT"), "returnNotify");
    ASSERT_FALSE(photo.empty());

    auto result = LogInResult::loginResultWithDict(login(backend.phone(), backend.password()));
    ASSERT_TRUE(result->result && result->result->parent);
    EXPECT_EQ(result->result->parent->parentName, "王丽");
    EXPECT_EQ(result->result->parent->relation, "妈妈");
    // "111" was sent as the email, yet the next login reads it back empty; the test expects the
    // save not to carry the email through.
    EXPECT_EQ(result->result->parent->email, "");
    EXPECT_EQ(result->result->parent->headPhoto, photo);

    // The stored photo is served as a JPEG.
    platform::HttpResponse got = get(serverBaseURL() + photo);
    EXPECT_EQ(got.status, 200);
    EXPECT_TRUE(platform::Image::decodeJpeg(got.body));
}

// Each case checks samplePictureKind for the path, then fetches the picture and checks its size,
// its byte count and its contrast.
TEST_F(SampleBackendTest, ThePicturesOfTheSampleAreDrawingsOfTheirKind) {
    // Every picture a sample reply names is served, drawn (not one flat
    // colour), at its kind's size.
    struct Case {
        const char* path;
        SamplePictureKind kind;
        int width, height;
    } cases[] = {
        {"upload/banner/1.jpg", SamplePictureKind::Banner, 640, 256},
        {"upload/class/C0301.jpg", SamplePictureKind::Banner, 640, 256},  // the class circle's cover
        {"upload/head/S0001.jpg", SamplePictureKind::Portrait, 96, 96},
        {"upload/head/S0003.jpg", SamplePictureKind::Portrait, 96, 96},  // the kindergarten child
        {"upload/head/TR0001.jpg", SamplePictureKind::Portrait, 96, 96},
        {"upload/love/LA01.jpg", SamplePictureKind::Portrait, 96, 96},
        {"upload/shop/g001.jpg", SamplePictureKind::Goods, 200, 200},
        {"upload/shop/g002.jpg", SamplePictureKind::Goods, 200, 200},
        {"upload/shop/cat01.jpg", SamplePictureKind::Badge, 96, 96},
        {"upload/logo/SCH01.jpg", SamplePictureKind::Badge, 96, 96},
        {"upload/post/1.jpg", SamplePictureKind::Scene, 240, 180},
        {"upload/love/t1.jpg", SamplePictureKind::Scene, 240, 180},
        {"upload/splendor/E01.jpg", SamplePictureKind::Scene, 240, 180},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(samplePictureKind(c.path), c.kind) << c.path;
        platform::HttpResponse got = get(serverBaseURL() + c.path);
        ASSERT_EQ(got.status, 200) << c.path;
        auto picture = platform::Image::decodeJpeg(got.body);
        ASSERT_TRUE(picture) << c.path;
        EXPECT_EQ(picture->pixelWidth(), c.width) << c.path;
        EXPECT_EQ(picture->pixelHeight(), c.height) << c.path;
        EXPECT_LT(got.body.size(), 40000u) << c.path;  // small
        // Drawn: light and dark parts far apart, not a flat colour.
        int lightest = 0, darkest = 255 * 3;
        const auto& rgb = picture->rgb();
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
            const int sum = rgb[i] + rgb[i + 1] + rgb[i + 2];
            lightest = std::max(lightest, sum);
            darkest = std::min(darkest, sum);
        }
        EXPECT_GT(lightest - darkest, 120) << c.path;
    }
    // The same path and colour draw the same picture; two posts differ.
    EXPECT_EQ(drawSamplePicture("upload/post/1.jpg", "#FF6F61")->rgb(),
              drawSamplePicture("upload/post/1.jpg", "#FF6F61")->rgb());
    EXPECT_NE(drawSamplePicture("upload/post/1.jpg", "#FF6F61")->rgb(),
              drawSamplePicture("upload/post/2.jpg", "#FF6F61")->rgb());
    // An unreadable colour draws in grey rather than failing.
    EXPECT_TRUE(drawSamplePicture("upload/post/x.jpg", "red"));
}

// Saving S0002, the second child, changes only kids[1]; kids[0] keeps sex "B" and birthday
// 2009-03-15 from the sample. An unknown student code is refused with "01".
TEST_F(SampleBackendTest, ChildSaveChangesTheChildOnly) {
    Json reply = send(
        {{"requestType", "MAINTAINSTUDENT"}, {"studentCode", "S0002"}, {"studentSex", "B"}, {"birthday", "2012-09-01"}},
        platform::Image::fromRgb(4, 4, std::vector<std::uint8_t>(48, 9)));
    ASSERT_EQ(code(reply), "00");
    EXPECT_EQ(code(send({{"requestType", "MAINTAINSTUDENT"}, {"studentCode", "S9999"}})), "01");
    auto result = LogInResult::loginResultWithDict(login(backend.phone(), backend.password()));
    ASSERT_TRUE(result->result);
    auto& kids = result->result->students;
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[1]->sex, "B");
    EXPECT_EQ(kids[1]->birthday, "2012-09-01");
    EXPECT_EQ(kids[1]->headImg, platform::jString(platform::jObject(reply, "RESULT"), "returnNotify"));
    EXPECT_EQ(kids[0]->sex, "B");
    EXPECT_EQ(kids[0]->birthday, "2009-03-15");
}

// Every request the application sends gets a JSON envelope, never an HTML error page
// (a leave request without dates or reason is refused like any bad request).
TEST_F(SampleBackendTest, EveryRequestTypeAnswersAnEnvelope) {
    // Each type is sent with the same class and parent codes; the expected code is "00" or "01" by
    // type and "99" for an unknown type. Every reply must carry a non-empty RETURN_MSG.
    const struct {
        const char* type;
        const char* code;
    } cases[] = {
        {"CHECKVERSION", "01"},      {"FINDMERCHANTBANNERS", "00"}, {"UPDATECLIENT", "00"},
        {"BEATLIVENESSP", "00"},     {"GETNOTICES", "00"},          {"GETTEACHERCONTACT", "00"},
        {"FINDCLASSNOTICE", "00"},   {"EXAMRESULES", "00"},         {"ADDLEAVE", "01"},
        {"GETTEACHPLAN", "00"},      {"FINDQUESTIONNAIRES", "00"},  {"FINDPAYPROJECTDETAILS", "01"},
        {"FINDPAYPRJSTUCODE", "01"}, {"NOSUCHREQUEST", "99"},
    };
    for (auto& c : cases) {
        Json reply = send({{"requestType", c.type}, {"classCode", "C0105"}, {"parentCode", "PN0001"}});
        EXPECT_EQ(code(reply), c.code) << c.type;
        EXPECT_FALSE(platform::jString(reply, "RETURN_MSG").empty()) << c.type;
    }
    // Contacts are per class: C0301 (not the C0105 used above) must list the expected teacher
    // first.
    Json contacts = send({{"requestType", "GETTEACHERCONTACT"}, {"classCode", "C0301"}, {"parentCode", "PN0001"}});
    EXPECT_EQ(platform::jString(platform::jArray(platform::jObject(contacts, "RESULT"), "teachers")[0], "tchName"),
              "王芳");
}

// loadText must refuse, with a non-empty error, an empty text, an array, an account without
// fields, an account with only a phone, and non-JSON; load of a missing file fails too.
TEST(SampleBackendLoad, RefusesAMissingOrMalformedSample) {
    const char* cases[] = {"", "[]", "{\"account\": {}}", "{\"account\": {\"mobilePhone\": \"1\"}}", "not json"};
    for (const char* text : cases) {
        SampleBackend backend;
        std::string error;
        EXPECT_FALSE(backend.loadText(text, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
    SampleBackend backend;
    EXPECT_FALSE(backend.load("/nonexistent/school.json"));
}

}  // namespace

namespace {

// The class features answer from the sample and remember what the parent did.
TEST_F(SampleBackendTest, ClassCirclePagesAndChangesAreWhatTheNextPageShows) {
    // Pages the class circle of C0301 from the epoch onwards. pageNumber is passed as Json, so the
    // test can send it both as the string "1" and as the numbers 2 and 3; with 10 posts on page 1,
    // 2 on page 2 and none on page 3, the class starts with 12 posts.
    auto posts = [&](const Json& pageNumber) {
        Json reply = send({{"requestType", "FINDCLASSPOST"},
                           {"classCode", "C0301"},
                           {"parentCode", "PN0001"},
                           {"lastTime", "1970-01-01 00:00:00"},
                           {"pageNumber", pageNumber}});
        EXPECT_EQ(platform::jString(reply, "RETURN_MSG"), "操作成功");
        return platform::jArray(platform::jObject(reply, "RESULT"), "classPost");
    };
    Json first = posts("1");
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(posts(2).size(), 2u);
    EXPECT_EQ(posts(3).size(), 0u);
    const std::string postCode = platform::jString(first[0], "classPostCode");
    // The praise count before ADDPRAISE, so the check after it can expect exactly one more.
    const std::int64_t zan = platform::jInt(first[0], "zan");

    EXPECT_EQ(code(send({{"requestType", "ADDPRAISE"},
                         {"classPostCode", postCode},
                         {"praiseType", "P"},
                         {"praiserCode", "PN0001"},
                         {"parentCode", "PN0001"}})),
              "00");
    EXPECT_EQ(platform::jString(send({{"requestType", "POSTCOMMENT"},
                                      {"versionCode", "5"},
                                      {"postCode", postCode},
                                      {"postType", "C"},
                                      {"authorCode", "PN0001"},
                                      {"authorType", "P"},
                                      {"content", "谢谢老师"},
                                      {"isanon", "N"},
                                      {"parentCode", "PN0001"}}),
                                "RETURN_MSG"),
              "操作成功");
    // Page 1 is fetched again to see both changes: zan is up by one, and postComment starts with
    // the parent code, the parent's name, an empty field and the content, each followed by "-+-".
    Json again = posts("1")[0];
    EXPECT_EQ(platform::jInt(again, "zan"), zan + 1);
    EXPECT_EQ(platform::jString(again, "postComment").rfind("PN0001-+-李建国-+--+-谢谢老师-+-", 0), 0u);

    // A new post comes first; only its author may delete it.
    Json published = send({{"requestType", "PUBLISHCLASSPOST"},
                           {"classCode", "C0301"},
                           {"versionCode", "5"},
                           {"authorCode", "PN0001"},
                           {"authorType", "P"},
                           {"content", "新动态"},
                           {"parentCode", "PN0001"}});
    // PUBLISHCLASSPOST returns the new post's code, and the new post heads page 1.
    const std::string mine = platform::jString(published, "postCode");
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(platform::jString(posts("1")[0], "content"), "新动态");
    // postCode is the post that headed page 1 before publishing, which PN0001 did not publish, so
    // deleting it as PN0001 is refused; deleting PN0001's own new post succeeds.
    EXPECT_EQ(code(send({{"requestType", "DELETECLASSPOST"},
                         {"postCode", postCode},
                         {"authorCode", "PN0001"},
                         {"authorType", "P"},
                         {"parentCode", "PN0001"}})),
              "01");
    EXPECT_EQ(code(send({{"requestType", "DELETECLASSPOST"},
                         {"postCode", mine},
                         {"authorCode", "PN0001"},
                         {"authorType", "P"},
                         {"parentCode", "PN0001"}})),
              "00");
    // With the new post deleted, the post that headed page 1 before is first again.
    EXPECT_EQ(platform::jString(posts("1")[0], "classPostCode"), postCode);
}

TEST_F(SampleBackendTest, HomeworkLeaveAndPunchesAnswerForTheChild) {
    Json hw = send({{"requestType", "HOMEWORKDAYO"},
                    {"schoolCode", "SCH01"},
                    {"classCode", "C0301"},
                    {"date", "2026-12-12"},
                    {"parentCode", "PN0001"}});
    EXPECT_NE(platform::jString(platform::jObject(hw, "RESULT"), "content").find("=+="), std::string::npos);
    // HOMEWORKDAYO content holds parts joined by "=+="; an unknown class gives "40".
    EXPECT_EQ(code(send({{"requestType", "HOMEWORKDAYO"}, {"schoolCode", "SCH01"}, {"classCode", "C9999"}})), "40");

    // Dates come from the platform clock, so the leave window, the new leave and the punches
    // follow the day the test runs.
    const std::string today = platform::formatDate(platform::clock().now(), "yyyy-MM-dd");
    auto leaves = [&](const std::string& from, const std::string& to) {
        return platform::jArray(platform::jObject(send({{"requestType", "FINDLEAVELISTBYSTUDENT"},
                                                        {"stuCode", "S0001"},
                                                        {"startDate", from},
                                                        {"endDate", to},
                                                        {"pageNumber", "1"}}),
                                                  "RESULT"),
                                "list");
    };
    // The window reaches 31 days back; the sample must already hold at least three leaves in it.
    const std::string monthAgo = platform::formatDate(platform::clock().now() - 31 * 86400.0, "yyyy-MM-dd");
    std::size_t before = leaves(monthAgo, today).size();
    EXPECT_GE(before, 3u);
    // An end date before the start date is refused with "01".
    Json refused = send({{"requestType", "ADDLEAVE"},
                         {"stuCode", "S0001"},
                         {"startDate", today},
                         {"endDate", "2000-01-01"},
                         {"parentCode", "PN0001"},
                         {"classCode", "C0301"},
                         {"schCode", "SCH01"},
                         {"note", "x"}});
    EXPECT_EQ(code(refused), "01");
    EXPECT_EQ(code(send({{"requestType", "ADDLEAVE"},
                         {"stuCode", "S0001"},
                         {"startDate", today},
                         {"endDate", today},
                         {"parentCode", "PN0001"},
                         {"classCode", "C0301"},
                         {"schCode", "SCH01"},
                         {"note", "家中有事"}})),
              "00");
    // The leave added for today is listed first in today's window, with state "I", and its detail
    // returns the note and the class teacher's name.
    Json now = leaves(today, today);
    ASSERT_FALSE(now.empty());
    EXPECT_EQ(platform::jString(now[0], "state"), "I");
    Json detail = send({{"requestType", "FINDLEAVEDETAIL"}, {"leaveCode", platform::jString(now[0], "leaveCode")}});
    EXPECT_EQ(platform::jString(platform::jObject(detail, "RESULT"), "note"), "家中有事");
    EXPECT_EQ(platform::jString(platform::jObject(detail, "RESULT"), "tchName"), "王芳");

    // The punches for any date come back as two times on that date; the first is 07:42:18.
    Json punches = send({{"requestType", "FINDDAYMJK"}, {"stuCode", "S0001"}, {"date", today}});
    Json times = platform::jArray(platform::jObject(punches, "RESULT"), "dateTime");
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(platform::asString(times[0]), today + " 07:42:18");
}

// A profile of the class's people: the second line's parts, the signature,
// and an album made of the pictures of the person's posts, which follows them.
TEST_F(SampleBackendTest, ProfilesOfTheClassPeopleCarryThePicturesOfTheirPosts) {
    // objType is sent empty, so the back end has to find the person from objCode alone; an unknown
    // code gives "01".
    auto profile = [&](const std::string& code) {
        return send({{"requestType", "FINDBODYINFO"}, {"objCode", code}, {"objType", ""}, {"parentCode", "PN0001"}});
    };
    Json teacher = profile("TR0001");
    ASSERT_EQ(code(teacher), "00");
    const Json& result = platform::jObject(teacher, "RESULT");
    EXPECT_EQ(platform::jString(result, "relObj"), "语文");
    EXPECT_EQ(platform::jString(platform::jObject(result, "obj"), "idiograph"), "用心教好每一个孩子");
    // The teacher's album begins with the pictures of the teacher's posts in order, each followed
    // by a comma; only the start of the list is compared.
    EXPECT_EQ(platform::jString(result, "images").rfind("upload/post/1.jpg,upload/post/2.jpg,upload/post/3.jpg,", 0),
              0u);

    Json parent = profile("PN0002");
    EXPECT_EQ(platform::jString(platform::jObject(parent, "RESULT"), "relObj"), "陈小华");
    EXPECT_EQ(platform::jString(platform::jObject(platform::jObject(parent, "RESULT"), "obj"), "relation"), "妈妈");
    // A parent with no posts has an empty album.
    EXPECT_EQ(platform::jString(platform::jObject(parent, "RESULT"), "images"), "");
    EXPECT_EQ(code(profile("XX0000")), "01");

    // Deleting CP0001 as its author TR0001 succeeds, after which the album starts at
    // upload/post/5.jpg, so a deleted post's pictures leave the album.
    ASSERT_EQ(code(send({{"requestType", "DELETECLASSPOST"},
                         {"postCode", "CP0001"},
                         {"authorCode", "TR0001"},
                         {"authorType", "T"},
                         {"parentCode", "TR0001"}})),
              "00");
    EXPECT_EQ(
        platform::jString(platform::jObject(profile("TR0001"), "RESULT"), "images").rfind("upload/post/5.jpg,", 0), 0u);
}

}  // namespace

namespace {

// A feature's sample part beside the school adds its replies without
// dropping the school's, later files win; a broken part names its file.
class SampleBackendPartsTest : public SampleBackendTest {
protected:
    // The process id in the name keeps two runs of the test binary from sharing one folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sample-parts-" + std::to_string(::getpid()));
    void write(const char* name, const char* text) { std::ofstream(folder / name) << text; }
    // Runs from SetUp, before load: it copies the default sample as school.json and writes two
    // part files beside it. other.json is unparseable but does not match the school part names,
    // and SetUp's load must still succeed.
    std::string samplePath() override {
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(SampleBackend::defaultSamplePath(), folder / "school.json",
                                   std::filesystem::copy_options::overwrite_existing);
        // Both parts define PARTTWO with different messages; the test expects "b" from
        // school-b.json, the file that comes later.
        write("school-b.json", R"({"replies": {"PARTTWO": {"RETURN_CODE": "00", "RETURN_MSG": "b"}}})");
        write("school-a.json", R"({"replies": {"PARTTWO": {"RETURN_CODE": "01", "RETURN_MSG": "a"},
                                               "PARTONE": {"RETURN_CODE": "00", "RETURN_MSG": "a"}}})");
        write("other.json", "not json");
        return (folder / "school.json").string();
    }
    // The base TearDown stops the back end before the folder it loaded from is removed.
    void TearDown() override {
        SampleBackendTest::TearDown();
        std::filesystem::remove_all(folder);
    }
};

// PARTONE exists only in school-a.json, PARTTWO takes school-b.json's reply, and FINDCLASSNOTICE
// still answers from school.json, so the parts add replies without dropping the school's.
TEST_F(SampleBackendPartsTest, MergesTheFeaturePartsBesideTheSchool) {
    EXPECT_EQ(platform::jString(send({{"requestType", "PARTONE"}}), "RETURN_MSG"), "a");
    EXPECT_EQ(platform::jString(send({{"requestType", "PARTTWO"}}), "RETURN_MSG"), "b");
    EXPECT_EQ(code(send({{"requestType", "FINDCLASSNOTICE"}, {"classCode", "C0105"}})), "00");

    // A broken school-c.json added now makes a fresh load fail with an error that names it; the
    // back end already running is a separate instance and keeps serving.
    write("school-c.json", "[1, 2");
    SampleBackend broken;
    std::string error;
    EXPECT_FALSE(broken.load((folder / "school.json").string(), &error));
    EXPECT_NE(error.find("school-c.json"), std::string::npos) << error;
}

}  // namespace
