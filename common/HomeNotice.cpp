#include "common/HomeNotice.h"

#include "common/ModelDecoding.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"

using platform::jString;

std::shared_ptr<HomeNotice> HomeNotice::homeNoticeWithDict(const platform::Json& dict) {
    auto n = std::make_shared<HomeNotice>();
    n->createTime = jString(dict, "createTime");
    n->noticeCode = jString(dict, "noticeCode");
    n->type = jString(dict, "type");
    n->schCode = jString(dict, "schCode");
    n->isvalid = jString(dict, "isvalid");
    n->content = jString(dict, "content");
    n->noticeId = jString(dict, "noticeId");
    n->title = jString(dict, "title");
    n->tchCode = jString(dict, "tchCode");
    n->objCode = jString(dict, "objCode");
    n->classCode = jString(dict, "classCode");
    n->writer = jString(dict, "writer");
    n->noticeType = jString(dict, "noticeType");
    n->computeSize();
    return n;
}

void HomeNotice::computeSize() {
    const double w = platform::Screen::bounds().width();
    titleSize =
        platform::measureText(title, platform::Font::system(15), {w - 70, 10000}, platform::LineBreakMode::CharWrap);
    contentSize =
        platform::measureText(content, platform::Font::system(14), {w - 50, 10000}, platform::LineBreakMode::CharWrap);
}

std::shared_ptr<HomeNoticeResult> HomeNoticeResult::homeNoticeResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<HomeNoticeResult>();
    r->returnCode = jString(dict, "RETURN_CODE");
    r->returnMsg = jString(dict, "RETURN_MSG");
    if (r->returnCode == "00") {
        r->notices = decodeObjects(platform::jArray(dict, "RESULT"), HomeNotice::homeNoticeWithDict);
    }
    return r;
}
