#include "common/ClassNotice.h"

using platform::jString;

std::shared_ptr<ClassNotice> ClassNotice::classNoticeWithDict(const platform::Json& dict) {
    auto n = std::make_shared<ClassNotice>();
    n->content = jString(dict, "content");
    n->createTime = jString(dict, "createTime");
    n->noticeId = platform::jInt(dict, "noticeId");
    n->title = jString(dict, "title");
    n->tchCode = jString(dict, "tchCode");
    n->noticeCode = jString(dict, "noticeCode");
    n->classCode = jString(dict, "classCode");
    n->type = jString(dict, "type");
    n->isvalid = jString(dict, "isvalid");
    n->authorName = jString(dict, "authorName");
    n->objCode = jString(dict, "objCode");
    return n;
}
