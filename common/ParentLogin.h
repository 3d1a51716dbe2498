// The login: every login (the login screen, the automatic login at start-up,
// the Home tab's re-login, registration) is sent and judged here, by one
// rule. sendParentLogin sends "PARENTLOGIN" with, in this order,
// "requestType", "mobilePhone", "loginPwd" (the upper-case MD5 of the
// password), "clientType" "IOS" and "versionCode" "23", under the shared key
// "httpLogInFormat". The parent is signed in when "RETURN_MSG" is "操作成功":
// that is the reply whose "RESULT" is read (LogInResult), so a signed-in
// reply always carries the parent and the children; any other reply is
// refused with its message. A success whose "RESULT" names no parent (no
// "parent" object with a "parentCode") is refused too, with "登录失败": it
// would sign in as an empty account.
//
// rememberSignedInParent() keeps what a successful login on the login or
// registration screen keeps: the automatic-login keys "qdm_p_autouserPhone",
// "qdm_p_autouserPsw" (as typed) and "qdm_p_isQuit" false in the user
// defaults, and the delegate's `passWord` (the MD5 sent) and `tel`.
//
// Main thread; the handler runs once, on the main loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/ServerRequests.h"

class LogInResult;

// `reply.succeeded()` when signed in; `login` is the decoded reply (null
// after a network failure), kept by callers also when refused.
using ParentLoginDone = std::function<void(const ServerReply& reply, const std::shared_ptr<LogInResult>& login)>;

void sendParentLogin(const std::string& mobilePhone, const std::string& passwordDigest, ParentLoginDone done);

// The judgement of a login reply (also for tests).
ServerReply judgedParentLogin(const platform::Json& reply, std::shared_ptr<LogInResult>* login);

void rememberSignedInParent(const std::string& mobilePhone, const std::string& password,
                            const std::string& passwordDigest);
