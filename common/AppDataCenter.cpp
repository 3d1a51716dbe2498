/*
 * Holds one process-wide login record: setUserDict fills it from a login dictionary and logOut
 * resets it.
 */
#include "common/AppDataCenter.h"

AppDataCenter& AppDataCenter::sharedManager() {
    // A function-local static is created once, on first call, and C++ makes that first creation
    // thread-safe.
    static AppDataCenter instance;
    return instance;
}

void AppDataCenter::setUserDict(const platform::Json& dict) {
    isLogin = true;
    userArray = platform::jArray(dict, "result");
    loginIDStr = platform::jString(platform::jObject(dict, "login"), "loginId");
}

void AppDataCenter::logOut() {
    isLogin = false;
    userArray = platform::Json::array();
    loginIDStr.clear();
}
