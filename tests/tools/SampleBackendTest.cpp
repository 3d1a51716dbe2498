// The sample back end answers the application's requests as a server would,
// through the application's own server client over 127.0.0.1.
#include "tools/SampleBackend.h"

#include <gtest/gtest.h>

#include "classlife/Classes.h"
#include "personal/Teacher.h"
#include "platform/Crypto.h"
#include "platform/HttpClient.h"
#include "platform/Image.h"
#include "platform/RunLoop.h"
#include "shell/LogInResult.h"
#include "shell/ServerConfig.h"
#include "shell/ZorvoAPIClient.h"
#include "support/PlatformFixture.h"

namespace {

using platform::Json;

class SampleBackendTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        std::string error;
        ASSERT_TRUE(backend.load(SampleBackend::defaultSamplePath(), &error)) << error;
        ASSERT_TRUE(backend.start(0));
        setServerBaseURL(backend.baseURL());
    }
    void TearDown() override {
        client->reset();
        client.reset();
        backend.stop();
        setServerBaseURL("");
        PlatformTest::TearDown();
    }

    // Sends `request` (with a photo when given) and returns the parsed reply.
    Json send(const Json& request, std::shared_ptr<platform::Image> photo = nullptr) {
        Json reply;
        bool done = false;
        auto succeed = [&](const Json& r) {
            reply = r;
            done = true;
        };
        auto failed = [&](const std::shared_ptr<ZorvoAPIResult>&) { done = true; };
        std::string text = platform::toJsonText(request);
        if (photo)
            client->modifyParentInfoWithSucceedBlock(succeed, failed, text, photo);
        else
            client->loginWithSucceedBlock(succeed, failed, platform::jString(request, "requestType"), text);
        EXPECT_TRUE(runUntil([&] { return done; }));
        return reply;
    }

    Json login(const std::string& phone, const std::string& password) {
        return send({{"requestType", "PARENTLOGIN"},
                     {"mobilePhone", phone},
                     {"loginPwd", platform::md5Hex(password, true)},
                     {"clientType", "IOS"},
                     {"versionCode", "23"}});
    }

    static std::string code(const Json& reply) { return platform::jString(reply, "RETURN_CODE"); }

    SampleBackend backend;
    std::shared_ptr<ZorvoAPIClient> client = std::make_shared<ZorvoAPIClient>();
};

// A port in use is refused, never shared: a leftover back end would
// otherwise answer half the requests.
TEST_F(SampleBackendTest, APortInUseIsRefused) {
    SampleBackend second;
    ASSERT_TRUE(second.load(SampleBackend::defaultSamplePath()));
    EXPECT_FALSE(second.start(backend.port()));
}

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

TEST_F(SampleBackendTest, LoginRefusesAWrongPasswordOrAnUnknownPhone) {
    for (auto [phone, password] :
         {std::pair{backend.phone(), std::string("wrong")}, {"13000000000", backend.password()}}) {
        Json reply = login(phone, password);
        EXPECT_EQ(code(reply), "01") << phone;
        EXPECT_EQ(platform::jString(reply, "RETURN_MSG"), "用户名或密码错误");
        EXPECT_FALSE(reply.contains("RESULT"));
    }
}

TEST_F(SampleBackendTest, ChangedPasswordIsWhatTheNextLoginAccepts) {
    auto change = [&](const std::string& oldPwd, const std::string& newPwd) {
        return send({{"requestType", "UPDATEPASSWORD"},
                     {"versionCode", "5"},
                     {"mobilePhone", backend.phone()},
                     {"oldPassword", platform::md5Hex(oldPwd, true)},
                     {"newPassword", platform::md5Hex(newPwd, true)},
                     {"parentCode", "P0001"}});
    };
    EXPECT_EQ(platform::jString(change("not-it", "654321"), "RETURN_MSG"), "原密码错误");
    EXPECT_EQ(platform::jString(change(backend.password(), "654321"), "RETURN_MSG"), "操作成功");
    EXPECT_EQ(code(login(backend.phone(), backend.password())), "01");
    EXPECT_EQ(code(login(backend.phone(), "654321")), "00");
}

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
    std::vector<std::uint8_t> rgb(8 * 8 * 3, 200);
    Json reply = send({{"requestType", "MAINTAINPARENT"},
                       {"parentCode", "P0001"},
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
    EXPECT_EQ(result->result->parent->email, "");
    EXPECT_EQ(result->result->parent->headPhoto, photo);

    // The stored photo is served as a JPEG.
    platform::HttpResponse got;
    bool done = false;
    auto get = platform::HttpRequest::make(serverBaseURL() + photo);
    get->setMethod("GET");
    get->setCompletionHandler([&](const platform::HttpResponse& r) {
        got = r;
        done = true;
    });
    get->setFailureHandler([&](const platform::HttpError&) { done = true; });
    get->start();
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_EQ(got.status, 200);
    EXPECT_TRUE(platform::Image::decodeJpeg(got.body));
}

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

// Every request the application sends gets a JSON envelope, never an HTML error page.
TEST_F(SampleBackendTest, EveryRequestTypeAnswersAnEnvelope) {
    const struct {
        const char* type;
        const char* code;
    } cases[] = {
        {"CHECKVERSION", "01"},      {"FINDMERCHANTBANNERS", "00"}, {"UPDATECLIENT", "00"},
        {"BEATLIVENESSP", "00"},     {"GETNOTICES", "00"},          {"GETTEACHERCONTACT", "00"},
        {"FINDCLASSNOTICE", "00"},   {"EXAMRESULES", "01"},         {"ADDLEAVE", "00"},
        {"GETTEACHPLAN", "01"},      {"FINDQUESTIONNAIRES", "00"},  {"FINDPAYPROJECTDETAILS", "01"},
        {"FINDPAYPRJSTUCODE", "01"}, {"NOSUCHREQUEST", "99"},
    };
    for (auto& c : cases) {
        Json reply = send({{"requestType", c.type}, {"classCode", "C0105"}, {"parentCode", "P0001"}});
        EXPECT_EQ(code(reply), c.code) << c.type;
        EXPECT_FALSE(platform::jString(reply, "RETURN_MSG").empty()) << c.type;
    }
    Json contacts = send({{"requestType", "GETTEACHERCONTACT"}, {"classCode", "C0301"}, {"parentCode", "P0001"}});
    EXPECT_EQ(platform::jString(platform::jArray(platform::jObject(contacts, "RESULT"), "teachers")[0], "tchName"),
              "王芳");
}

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
