/*
 * Decodes the list replies of the school-life operations. Each reads the array under "RESULT" and
 * builds one model per object with the type's dictionary factory.
 */
#include "schoollife/SchoolLifeOperations.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

namespace schoollifereply {

std::vector<std::shared_ptr<SchoolMien>> miens(const platform::Json& reply) {
    return decodeObjects(platform::jArray(reply, "RESULT"), SchoolMien::schoolMienWithDict);
}

std::vector<std::shared_ptr<SchoolPost>> posts(const platform::Json& reply) {
    return decodeObjects(platform::jArray(reply, "RESULT"), SchoolPost::schoolPostWithDict);
}

}  // namespace schoollifereply
