/*
 * Builds the child header. Every field reached through child, its classes or its school falls back
 * to an empty string when that pointer is null, so a partly filled Student still yields a header.
 */
#include "classlife/ChildHeader.h"

#include "common/Classes.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "platform/Screen.h"
#include "platform/ui/ImageCache.h"

using namespace platform;

std::shared_ptr<UserInfoView> makeChildHeader(const std::shared_ptr<Student>& child) {
    auto header = std::make_shared<UserInfoView>(Rect(0, 0, Screen::bounds().width(), 81));
    header->student = child;
    std::string photo;
    if (child) {
        const std::string grade = child->classes ? child->classes->gradeName : std::string();
        const std::string nickname = child->classes ? child->classes->nickname : std::string();
        header->nameLabel->text = child->stuName + "    " + grade + nickname;
        header->schoolLabel->text = child->school ? child->school->schoolName : std::string();
        photo = child->headImg;
    }
    ImageCache::shared().setImage(
        header->infoView, child ? CustomMethod::sharedMethod().getUrlPathFromStr(photo).value_or("") : "", "家长");
    return header;
}
