#include "common/Classes.h"

using platform::jString;

std::shared_ptr<Classes> Classes::classesWithDict(const platform::Json& dict) {
    auto c = std::make_shared<Classes>();
    c->createTime = jString(dict, "createTime");
    c->gradeName = jString(dict, "gradeName");
    c->tchCode = jString(dict, "tchCode");
    c->customPhoto = jString(dict, "customPhoto");
    c->nickname = jString(dict, "nickname");
    c->classCode = jString(dict, "classCode");
    c->schCode = jString(dict, "schCode");
    c->enrolYear = jString(dict, "enrolYear");
    return c;
}
