#include "common/SchoolMien.h"

using platform::jString;

std::shared_ptr<SchoolMien> SchoolMien::schoolMienWithDict(const platform::Json& dict) {
    auto m = std::make_shared<SchoolMien>();
    m->schMienId = jString(dict, "schMienId");
    m->content = jString(dict, "content");
    m->createTime = jString(dict, "createTime");
    m->title = jString(dict, "title");
    m->tchCode = jString(dict, "tchCode");
    m->schMienCode = jString(dict, "schMienCode");
    m->image = jString(dict, "image");
    m->digest = jString(dict, "digest");
    m->schCode = jString(dict, "schCode");
    m->isvalid = jString(dict, "isvalid");
    return m;
}
