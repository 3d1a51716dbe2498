// One member's class-circle posts ("他的班级圈"): the twin of the class
// circle feed for the posts of one parent or teacher ("FINDMYCLASSPOST"),
// with the same rows, comment bar, praise, comments, deleting and pictures,
// but no header row, no "发表", no saving of pictures and no last-refresh
// time; a comment is sent as typed. Its requests are its own: it never
// takes over the feed's, which may be lower on the same stack.
//
// Created with its default constructor; the opener sets memberCode (the
// member's code), type ("P" or "T") and parent (the signed-in parent) and
// pushes it. Main thread only.
#pragma once

#include <string>

#include "classlife/ClassFieldController.h"

namespace route::param {
struct UserInfoFieldController;
}  // namespace route::param

class UserInfoFieldController : public ClassFieldController {
public:
    static constexpr const char* kMemberEmptyText = "ta的班级圈还没有任何内容哦～";

    // Made by the route table: parameters "parentCode" (the member) and
    // "type"; the context's parent is the signed-in parent.
    static std::shared_ptr<UserInfoFieldController> withRoute(const RouteContext& context,
                                                              const route::param::UserInfoFieldController& parameters);

    std::string memberCode;  // whose posts these are
    std::string type;

    void viewDidLoad() override;
    void back();
    // A tap on a post's author photo does nothing here.
    void pressHeadPhotoView(ClassFieldCell&) override {}

protected:
    bool isClassFeed() const override { return false; }
    ServerRequest<std::shared_ptr<ClassFieldInfo>> pageRequest(const platform::Json& pageNumber) const override;
    const char* emptyText() const override { return kMemberEmptyText; }
    std::string screenTitle() const override { return "他的班级圈"; }
    std::string actorCode() const override;
    bool checksBlankComments() const override { return false; }
};
