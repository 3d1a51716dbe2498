// Small helpers shared by the entry files (TkEntries.cpp, TkSocialEntries.cpp).
#pragma once

#include "protocol-stack/tksdk/TokaloClient.h"

namespace tksdk::detail {

// The process's client, or null before InitClient.
inline TokaloClient* Client() {
    return TokaloClient::Instance();
}

// A C text argument as the log shows it.
inline const char* Show(const char* text) {
    return text ? text : "(null)";
}

}  // namespace tksdk::detail
