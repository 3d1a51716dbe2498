#include "common/SchoolPost.h"

using platform::jString;

std::shared_ptr<SchoolPost> SchoolPost::schoolPostWithDict(const platform::Json& dict) {
    auto p = std::make_shared<SchoolPost>();
    p->content = jString(dict, "content");
    p->createTime = jString(dict, "createTime");
    p->title = jString(dict, "title");
    p->postType = jString(dict, "postType");
    p->tchCode = jString(dict, "tchCode");
    p->authorName = jString(dict, "authorName");
    p->schPostCode = jString(dict, "schPostCode");
    p->schCode = jString(dict, "schCode");
    p->isvalid = jString(dict, "isvalid");
    p->schPostId = jString(dict, "schPostId");
    p->postComment = jString(dict, "postComment");
    p->noticeType = jString(dict, "noticeType");
    p->prjCode = jString(dict, "prjCode");
    p->image = jString(dict, "image");
    return p;
}
