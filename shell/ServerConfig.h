/*
 * Supplies the server's base URL, fixed in code, as a string.
 */
#pragma once
#include <string>
inline std::string serverBaseURL() {
    return "http://127.0.0.1:8080/portalis/";
}
