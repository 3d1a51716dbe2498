#include "common/Teacher.h"

using platform::jString;

std::shared_ptr<Teacher> Teacher::teacherWithDict(const platform::Json& dict) {
    auto t = std::make_shared<Teacher>();
    t->tchCode = jString(dict, "tchCode");
    t->tchName = jString(dict, "tchName");
    t->mobilePhone = jString(dict, "mobilePhone");
    t->token = jString(dict, "token");
    t->headPhoto = jString(dict, "headPhoto");
    t->sbjName = jString(dict, "sbjName");
    t->sex = jString(dict, "sex");
    t->isShow = jString(dict, "isShow");
    return t;
}
