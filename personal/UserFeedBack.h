// One feedback of the parent with the service's reply (UserFeedBack, an
// element of "feedbacks" in the "FINDFEEDBACKS" reply) and its row in the
// feedback list (UserFeedBackCell): the feedback text, the reply in grey
// below it when there is one, and the day it was written, in one bubble.
//
// Thread contract: plain records and a view, built and read on the main
// thread.
#pragma once

#include <memory>
#include <string>

#include "common/ModelFields.h"
#include "platform/Geometry.h"
#include "platform/JsonFwd.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class UserFeedBack {
public:
    // Every field is the text under its key (a missing or null one is "");
    // the line breaks of "content" and "rcontent" are removed, then the
    // drawn sizes are measured.
    static std::shared_ptr<UserFeedBack> userFeedBackWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<UserFeedBack> fields();

    // titleSize: `content` in the system font 14, wrapped by characters at
    // the screen's width - 50; contentSize: `rcontent` the same way, (0, 0)
    // when there is no reply.
    void computeSize();
    // The day the feedback was written: the first ten characters of
    // `createTime` (all of it when shorter).
    std::string day() const;
    // The extra height of the bubble over its texts: 24 without a reply, 32 with one.
    double textGap() const { return contentSize.width == 0 ? 24 : 32; }
    // The bubble's height, and the row's (15 points more).
    double bubbleHeight() const { return titleSize.height + textGap() + contentSize.height + 15; }
    double rowHeight() const { return bubbleHeight() + 15; }

    std::string content;
    std::string createTime;
    std::string objType;
    std::string userCode;
    std::string objCode;
    std::string authorName;
    std::string isAccept;
    std::string feedbackId;
    std::string isValid;
    std::string rcontent;
    platform::Size titleSize;
    platform::Size contentSize;
};

class UserFeedBackCell : public platform::TableViewCell {
public:
    UserFeedBackCell(platform::CellStyle style, std::string reuseIdentifier);

    std::shared_ptr<UserFeedBack> feedBack;
    std::shared_ptr<platform::ImageView> bgView;
    std::shared_ptr<platform::Label> titleLabel, detailLabel, timeLabel;

    // Shows `item` and lays the bubble out for it.
    void setFeedBack(std::shared_ptr<UserFeedBack> item);
};
