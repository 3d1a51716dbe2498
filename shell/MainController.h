// The main screen after login: four tabs (Home, Message, Discover, Personal),
// each its own navigation stack, above the dock. While a tab shows a pushed
// screen the dock travels inside that tab's root screen (so it leaves with
// it) and the stack covers the whole screen; back at the root, the dock
// returns to the bottom of the main screen. A "NotificationDiscover" (or a
// pending "NEWPARENTING" notification at loading) selects the Discover tab.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/Router.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "platform/ui/NavigationController.h"
#include "shell/DockController.h"

class LogInResult;
class Student;
class Parent;
class Teacher;

// Messaging: at load the screen connects the parent through the chat kit,
// loads the class contacts of every child one request after another and
// turns their teachers and parents into messaging users, and sets the push
// alias and tags. Once connected it is the kit's user, group and friends
// provider and its receive delegate (badge and the Message button's dot).
// The providers answer on any thread from a copy guarded by a lock.
class MainController : public DockController,
                       public platform::NavigationControllerDelegate,
                       public TKIMUserInfoFetcherDelegagte,
                       public TKIMGroupInfoFetcherDelegate,
                       public TKIMFriendsFetcherDelegate,
                       public TKIMReceiveMessageDelegate {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<MainController> withRoute(const RouteContext& context);
    // The user-defaults key of the push tags last subscribed.
    static constexpr const char* kSavedPushTagsKey = "qdm_p_pushTags";

    ~MainController() override;

    // The login reply; set before the screen becomes the window's root.
    std::shared_ptr<LogInResult> loginResult;
    void setLoginResult(std::shared_ptr<LogInResult> result) { loginResult = std::move(result); }

    std::vector<std::shared_ptr<Student>> students;
    std::shared_ptr<Parent> parent;
    std::vector<std::shared_ptr<Teacher>> allTeachers;
    std::vector<std::shared_ptr<Parent>> allParents;
    std::vector<std::string> tags;
    std::int32_t studentCount = 0;

    void viewDidLoad() override;
    // The four screens and their stacks.
    void addSubView();
    // The four dock buttons.
    void addDockItems();
    // "NotificationDiscover": select the Discover tab.
    void receiveNotification();
    // Pops the selected tab's stack.
    void back();

    // ---- messaging and push
    // Connects the parent with the login reply's messaging token; the kit
    // keeps the connection from then on. A token the service refuses is
    // replaced once by the token of a fresh login (the signed-in phone and
    // password digest), and the connect is made again with it.
    void connectTokalo();
    void renewMessagingToken();
    // One step of the contacts chain: the next child's contacts, or, when
    // every child was asked, the gathered people become messaging users.
    void getAllContacts();
    // The children whose contacts could not be had are asked again.
    void askMissingContactsAgain();
    // Alias (the parent's code) and tags (school, class, school type and
    // city codes of every child, then "PAR").
    void setPushAliasAndTags();
    // One group per child's class.
    std::vector<std::shared_ptr<TKGroup>> classGroups() const;
    void getUserInfoWithUserId(const std::string& userId, UserCompletion completion) override;
    void getGroupInfoWithGroupId(const std::string& groupId, GroupCompletion completion) override;
    std::vector<std::shared_ptr<TKUserInfo>> getFriends() override;
    void didReceivedMessage(std::shared_ptr<TKMessage> message, std::int32_t left) override;

    void navigationControllerWillShow(platform::NavigationController& nav,
                                      const std::shared_ptr<platform::ViewController>& screen, bool animated) override;
    void navigationControllerDidShow(platform::NavigationController& nav,
                                     const std::shared_ptr<platform::ViewController>& screen, bool animated) override;

private:
    // Selects dock button `index` as a press would.
    void selectTab(std::size_t index);
    void contactsAnswered(std::size_t child, bool ok);
    void showUnreadMark(bool shown);

    // Children still to ask, and those whose contacts could not be had
    // (asked again at the next successful connect).
    std::vector<std::size_t> contactsQueue_;
    std::vector<std::size_t> contactsMissing_;
    bool contactsRunning_ = false;
    bool tokenRenewed_ = false;
    // How many of allTeachers and allParents are messaging users already.
    std::size_t teachersAdded_ = 0, parentsAdded_ = 0;
    // What the providers answer from other threads.
    mutable std::mutex providerMutex_;
    std::vector<std::shared_ptr<TKUserInfo>> friends_;
    std::vector<std::shared_ptr<TKGroup>> groups_;
};
