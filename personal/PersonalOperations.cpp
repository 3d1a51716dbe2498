/*
 * Turns the personal screens' server replies into values: the profile reads four texts from the
 * reply's "RESULT" object and its nested "obj", and the two list readers pass each object of a
 * "RESULT" array to the model's dictionary constructor through decodeObjects.
 */
#include "personal/PersonalOperations.h"

#include "common/ModelDecoding.h"
#include "personal/UserFeedBack.h"
#include "platform/Json.h"

using platform::Json;

namespace personalreply {

Profile profile(const Json& reply) {
    const Json& result = platform::jObject(reply, "RESULT");
    const Json& person = platform::jObject(result, "obj");
    return {platform::jString(result, "images"), platform::jString(result, "relObj"),
            platform::jString(person, "idiograph"), platform::jString(person, "relation")};
}

std::vector<std::shared_ptr<DiscoverEntry>> explores(const Json& reply) {
    return decodeObjects(platform::jArray(reply, "RESULT"), DiscoverEntry::entryWithDict);
}

std::vector<std::shared_ptr<UserFeedBack>> feedbacks(const Json& reply) {
    return decodeObjects(platform::jArray(platform::jObject(reply, "RESULT"), "feedbacks"),
                         UserFeedBack::userFeedBackWithDict);
}

}  // namespace personalreply
