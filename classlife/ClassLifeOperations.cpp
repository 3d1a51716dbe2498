/*
 * Reads the replies that need no model of their own. Each function takes the parsed reply, picks
 * one string or the "RESULT" object out of it, and hands that to the matching model decoder or to
 * Schedule. The class circle page is passed whole to ClassFieldInfo.
 */
#include "classlife/ClassLifeOperations.h"

#include "classlife/ClassFieldInfo.h"
#include "platform/Json.h"

using platform::Json;

namespace classlifereply {

std::shared_ptr<ClassFieldInfo> classFieldInfo(const Json& reply) {
    return ClassFieldInfo::classFieldInfoWithDict(reply);
}

std::string postCode(const Json& reply) {
    return platform::jString(reply, "postCode");
}

std::shared_ptr<Questionnaire> questionnaire(const Json& reply) {
    return Questionnaire::questionnaireWithDict(platform::jObject(reply, "RESULT"));
}

ExamDetail examDetail(const Json& reply) {
    return ExamDetail::fromResult(platform::jObject(reply, "RESULT"));
}

// The braces fill Schedule in declaration order, so year, term and curriculum must stay in that
// order in the struct.
Schedule schedule(const Json& reply) {
    const Json& result = platform::jObject(reply, "RESULT");
    return {platform::jString(result, "year"), platform::jString(result, "term"),
            platform::jString(result, "curriculum")};
}

}  // namespace classlifereply
