// AppDataCenter: a login-state holder (logged-in flag, the user list and the
// login id of a login dictionary). The signed-in state the screens use lives
// in SignedInSession; this holder is kept for code that still asks for it.
//
// Thread contract: one instance per process, created on first use from any
// thread; its fields are read and written on the main thread.
#pragma once

#include <string>

#include "platform/Json.h"

class AppDataCenter {
public:
    static AppDataCenter& sharedManager();

    AppDataCenter(const AppDataCenter&) = delete;
    AppDataCenter& operator=(const AppDataCenter&) = delete;

    // Logged in; the user list becomes the array under "result" and the
    // login id the text under "login" → "loginId" (empty when missing).
    void setUserDict(const platform::Json& dict);
    void logOut();

    const platform::Json& getUserArray() const { return userArray; }

    bool isLogin = false;
    platform::Json userArray = platform::Json::array();
    std::string loginIDStr;

private:
    AppDataCenter() = default;
};
