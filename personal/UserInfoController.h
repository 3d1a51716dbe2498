// The profile of one person of the class, a teacher or a parent ("详细资料"):
// portrait, name and a second line ("<child>的<relation>" for a parent,
// "<subject or name>老师" for a teacher), the signature and up to three
// pictures of the person's album, loaded once with "FINDBODYINFO". A tap on
// the album row, while the person has pictures, opens that person's
// class-circle posts through the route table.
//
// The person's kind comes from the code: "P" when it contains "PN", "T"
// when it contains "TR" or "TC" ("T" wins when both occur), none otherwise.
// A reply that lacks a value shows that field empty; empty entries of the
// reply's picture list are no pictures.
//
// Created with its default constructor (or by the route table); the opener
// sets userId, userName, userHeadPhoto (a full address) and parent (the
// signed-in parent) before the view loads, and pushes it or presents it in
// a navigation stack of its own (its back picture dismisses it).
//
// Thread contract: main thread only; the reply arrives there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"

class Parent;

namespace route::param {
struct UserInfoController;
}  // namespace route::param

class UserInfoController : public RootViewController,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate {
public:
    static constexpr const char* kAlbumTitle = "个人相册";
    static constexpr const char* kSignatureTitle = "个性签名";
    // The tags of the album row's picture views (kAlbumPictureTag + 0, 1, 2).
    static constexpr int kAlbumPictureTag = 500;

    // Made by the route table: parameters "userId", "userName" and
    // "userHeadPhoto"; the context's parent is the signed-in parent.
    static std::shared_ptr<UserInfoController> withRoute(const RouteContext& context,
                                                         const route::param::UserInfoController& parameters);

    // Set by the opener.
    std::string userId;
    std::string userName;
    std::string userHeadPhoto;
    std::shared_ptr<Parent> parent;

    // From the code and the reply.
    std::string type;  // "P", "T" or empty
    std::string detailText;
    std::string gexingqianming;
    std::vector<std::string> images;  // server-relative picture paths

    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::ImageView> myimgView;
    std::shared_ptr<platform::Label> myparentNameLabel, myparentPhoneLabel;

    void viewDidLoad() override;
    void initData();
    // The left bar item: closes the presentation this screen is part of.
    void back();

    int numberOfSections(platform::TableView&) override { return 2; }
    int numberOfRows(platform::TableView&, int section) override { return section == 0 ? 1 : 2; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    double heightForHeader(platform::TableView&, int section) override { return section == 0 ? 0.01 : 10; }
    double heightForFooter(platform::TableView&, int) override { return 0.01; }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;

private:
    std::shared_ptr<platform::TableViewCell> headCell();
    std::shared_ptr<platform::TableViewCell> headCell_;
};
