/*
 * Reads a reply's "RESULT" as text through the tolerant string accessor.
 */
#include "common/ReplyReaders.h"

#include "platform/Json.h"

namespace replyread {

std::string resultText(const platform::Json& reply) {
    return platform::jString(reply, "RESULT");
}

}  // namespace replyread
