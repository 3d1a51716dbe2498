// Every application-server operation of the class features, in one place:
// each operation's request type, its in-flight key and its success rule,
// and one builder per operation that writes the request's fields in order
// (texts unless said otherwise). A value that is missing is sent as the
// empty text: no field is ever left out.
//
// send() posts a request through the one server client and answers once,
// on the main loop, with the parsed reply judged by the operation's rule.
//
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/Json.h"

class ClassLifeRequests {
public:
    enum class Success { ReturnCode00, ReturnMsgSucceeded };

    struct Operation {
        const char* requestType;
        const char* key;  // the upload's own key for picture uploads
        Success success;
        bool upload = false;  // pictures to the "upload" endpoint
    };

    struct Reply {
        enum class Outcome { Success, Refused, NetworkFailure };
        Outcome outcome = Outcome::NetworkFailure;
        platform::Json json;  // the parsed reply (null after a failure or a body that is no JSON)
        std::string message;  // its "RETURN_MSG"
        bool succeeded() const { return outcome == Outcome::Success; }
        bool networkFailure() const { return outcome == Outcome::NetworkFailure; }
    };
    using Done = std::function<void(const Reply&)>;

    static const Operation FINDCLASSPOST, FINDMYCLASSPOST, POSTCOMMENT, ADDPRAISE, DELETECLASSPOST;
    static const Operation HOMEWORKDAYO, HOMEWORKDAYO_OF_A_DAY, ADDLEAVE, FINDLEAVELISTBYSTUDENT, FINDLEAVEDETAIL;
    static const Operation FINDDAYMJK, PUBLISHCLASSPOST, ADDCLASSPOSTPIC;

    // The text "操作成功" that some operations are judged on.
    static constexpr const char* kSucceeded = "操作成功";

    static void send(const Operation& op, const platform::Json& request, Done done,
                     const std::vector<std::shared_ptr<platform::Image>>& pictures = {});
    // The JSON text that goes on the wire.
    static std::string text(const platform::Json& request);

    // --- the requests, fields in wire order
    // "pageNumber": PagedListBase::pageValue() ("1" as text, then numbers).
    static platform::Json findClassPost(const std::string& classCode, const std::string& parentCode,
                                        const platform::Json& pageNumber);
    static platform::Json findMyClassPost(const std::string& authorCode, const std::string& authorType,
                                          const platform::Json& pageNumber, const std::string& parentCode);
    static platform::Json postComment(const std::string& postCode, const std::string& parentCode,
                                      const std::string& content, bool anonymous);
    static platform::Json addPraise(const std::string& classPostCode, const std::string& parentCode);
    static platform::Json deleteClassPost(const std::string& postCode, const std::string& parentCode);
    static platform::Json homeworkDay(const std::string& schoolCode, const std::string& classCode,
                                      const std::string& date, const std::string& parentCode);
    static platform::Json addLeave(const std::string& stuCode, const std::string& startDate, const std::string& endDate,
                                   const std::string& parentCode, const std::string& classCode,
                                   const std::string& schCode, const std::string& note);
    static platform::Json findLeaveList(const std::string& stuCode, const std::string& startDate,
                                        const std::string& endDate, const platform::Json& pageNumber);
    static platform::Json findLeaveDetail(const std::string& leaveCode);
    static platform::Json findDayPunches(const std::string& stuCode, const std::string& date);
    static platform::Json publishClassPost(const std::string& classCode, const std::string& authorCode,
                                           const std::string& content);
    static platform::Json addClassPostPictures(const std::string& postCode, const std::string& parentCode);
};
