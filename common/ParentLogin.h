// The "PARENTLOGIN" request every login sends (the login screen, the
// automatic login at start-up, the re-logins, registration): its JSON text
// with, in this order, "requestType", "mobilePhone", "loginPwd" (the
// upper-case MD5 of the password), "clientType" "IOS" and "versionCode"
// "23". Thread-safe.
//
// rememberSignedInParent() keeps what a successful login on the login or
// registration screen keeps: the automatic-login keys "qdm_p_autouserPhone",
// "qdm_p_autouserPsw" (as typed) and "qdm_p_isQuit" false in the user
// defaults, and the delegate's `passWord` (the MD5 sent) and `tel`. Main
// thread.
#pragma once

#include <string>

std::string parentLoginPacket(const std::string& mobilePhone, const std::string& passwordDigest);

void rememberSignedInParent(const std::string& mobilePhone, const std::string& password,
                            const std::string& passwordDigest);
