/*
 * Builds the parent login request as JSON text from the phone number and the caller's password
 * digest, adding the request type and the client type and version from the app constants.
 */
#include "shell/ParentLogin.h"

#include "platform/Json.h"
#include "shell/AppConstants.h"

std::string parentLoginPacket(const std::string& mobilePhone, const std::string& passwordDigest) {
    platform::Json request = platform::Json::object();
    request["requestType"] = "PARENTLOGIN";
    request["mobilePhone"] = mobilePhone;
    request["loginPwd"] = passwordDigest;
    request["clientType"] = appconst::kClientType;
    request["versionCode"] = appconst::kVersionCode;
    return request.dump();
}
