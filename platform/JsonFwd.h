// The application's JSON value type, declared only: for headers that pass a
// `platform::Json` by reference without reading it. A file that builds or
// reads one includes platform/Json.h.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace platform {
using Json = nlohmann::ordered_json;
struct JsonKeep;
}  // namespace platform
