// Whether a text taken from outside (a scanned code) may be opened as a web
// page: an absolute "http" or "https" address (scheme in any case) with a
// host, and no blanks or control characters. Everything else, "tel:",
// "javascript:", "file:", custom schemes and plain words included, is not.
// Thread-safe: a pure function.
#pragma once

#include <string>

bool isWebAddress(const std::string& text);
