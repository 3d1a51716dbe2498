// The "PARENTLOGIN" request every login sends (the login screen, the
// automatic login at start-up, the re-logins): its JSON text with, in this
// order, "requestType", "mobilePhone", "loginPwd" (the upper-case MD5 of the
// password), "clientType" "IOS" and "versionCode" "23". Thread-safe.
#pragma once

#include <string>

std::string parentLoginPacket(const std::string& mobilePhone, const std::string& passwordDigest);
