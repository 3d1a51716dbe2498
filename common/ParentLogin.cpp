/*
 * Sends the parent login, judges its reply by one rule and keeps what a successful sign-in keeps.
 * sendParentLogin posts the request and hands the raw reply to judgedParentLogin, which takes the
 * general verdict for the operation. It then turns a success into a refusal when the decoded
 * LogInResult has no result or the reply names no parent code, and returns the verdict together
 * with the decoded model.
 */
#include "common/ParentLogin.h"

#include "common/AppConstants.h"
#include "common/LogInResult.h"
#include "common/ServerOperations.h"
#include "common/ServerReplies.h"
#include "common/SignedInSession.h"
#include "platform/Json.h"
#include "platform/UserDefaults.h"

namespace {
// What a success that carries no parent says instead of its own message.
constexpr const char* kLoginWithoutParent = "登录失败";
}  // namespace

ServerReply judgedParentLogin(const platform::Json& json, std::shared_ptr<LogInResult>* login) {
    // The general verdict comes first; the login-specific checks below can only turn a success
    // into a refusal, never the reverse.
    ServerReply reply = ServerRequests::judged(op::PARENTLOGIN::operation, json);
    // Decoded even when refused, because callers keep the decoded login in that case too.
    auto decoded = LogInResult::loginResultWithDict(json);
    // The declared rule is the message, which is also what decodes the parent.
    if (reply.succeeded() && !decoded->result) reply.outcome = ServerReply::Outcome::Refused;
    // A success that names no parent would sign in as an empty account.
    if (reply.succeeded()) {
        // Whether jObject gives a non-object or an empty object for a missing "RESULT" or
        // "parent", the parentCode test below refuses it.
        const platform::Json& parent = platform::jObject(platform::jObject(json, "RESULT"), "parent");
        if (!parent.is_object() || platform::jString(parent, "parentCode").empty()) {
            reply.outcome = ServerReply::Outcome::Refused;
            reply.message = kLoginWithoutParent;
        }
    }
    // The out-parameter is optional, so the verdict can be taken without the model.
    if (login) *login = std::move(decoded);
    return reply;
}

void sendParentLogin(const std::string& mobilePhone, const std::string& passwordDigest, ParentLoginDone done) {
    serverreplies::sendRaw(op::PARENTLOGIN{.mobilePhone = mobilePhone,
                                           .loginPwd = passwordDigest,
                                           .clientType = appconst::kClientType,
                                           .versionCode = appconst::kVersionCode},
                           [done = std::move(done)](const RawServerReply& answer) {
                               // With no JSON to judge, the handler gets the network failure and a
                               // null login.
                               if (answer.networkFailure()) return done(answer, nullptr);
                               std::shared_ptr<LogInResult> login;
                               ServerReply reply = judgedParentLogin(answer.json, &login);
                               done(reply, login);
                           });
}

void rememberSignedInParent(const std::string& mobilePhone, const std::string& password,
                            const std::string& passwordDigest) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString("qdm_p_autouserPhone", mobilePhone);
    // This key holds the password as typed; the session below gets the digest that was sent.
    defaults.setString("qdm_p_autouserPsw", password);
    defaults.setBool("qdm_p_isQuit", false);
    defaults.synchronize();
    auto app = SignedInSession::shared();
    app->passWord = passwordDigest;
    app->tel = mobilePhone;
}
