// Readers of replies that carry one value rather than a model, for
// operations to declare as their reply (common/ServerOperations.h).
//
// Thread-safe: pure functions.
#pragma once

#include <optional>
#include <string>

#include "platform/JsonFwd.h"

namespace replyread {

// "RESULT" as text ("" when absent).
std::string resultText(const platform::Json& reply);

}  // namespace replyread
