// The activities' records: Activity, one activity ("splendor") of the
// school, and ActivityResult, the reply of "GETSPLENDORLIST"; CheckEnroll,
// one entry of an activity, and CheckEnrollResult, the reply of
// "GETENROLLLIST" with the parent's vote state of the day.
//
// Thread contract: plain records, built and read on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class Activity {
public:
    // The texts under their keys ("isEnd" and "isStart" as decimal text);
    // haEnroll is 1 while the parent may still enter.
    static std::shared_ptr<Activity> activityWithDict(const platform::Json& dict);
    static FieldTable<Activity> fields();

    std::string counts, createTime, isEnd, splendorTitle, isStart;
    std::int64_t haEnroll = 0;
    std::string creater, type, endTime, schCode, isEnroll, isvalid, splendorDesc, startTime, splendorCode, splendorId,
        splendorImg;
};

class ActivityResult {
public:
    // activities only when "RETURN_CODE" is "00", from "RESULT" → "splendors".
    static std::shared_ptr<ActivityResult> activityResultWithDict(const platform::Json& dict);
    static FieldTable<ActivityResult> fields();

    std::string returnCode;
    std::string returnMsg;
    std::vector<std::shared_ptr<Activity>> activities;
};

class CheckEnroll {
public:
    static std::shared_ptr<CheckEnroll> checkEnrollWithDict(const platform::Json& dict);
    static FieldTable<CheckEnroll> fields();

    std::string createTime, enrollName, enrollImg, splEnrollId, splendorCode, enrollDesc, enrollCode, creater,
        createrType, isvalid;
    std::int64_t counts = 0;
};

class CheckEnrollResult {
public:
    // isVote, voteCode and the entries only when "RETURN_CODE" is "00".
    static std::shared_ptr<CheckEnrollResult> checkEnrollResultWithDict(const platform::Json& dict);
    static FieldTable<CheckEnrollResult> fields();

    std::string returnCode;
    std::string returnMsg;
    std::string isVote;    // "true" while the parent may vote today
    std::string voteCode;  // the entry voted for
    std::vector<std::shared_ptr<CheckEnroll>> checkEnrolls;
};

// One article of the parenting garden ("FINDHOMELAND").
class Home_sch_inactive {
public:
    static std::shared_ptr<Home_sch_inactive> Home_sch_inactiveWithDict(const platform::Json& dict);
    static FieldTable<Home_sch_inactive> fields();

    std::string createTime;
    std::string homelandTitle;
    std::string homelandContent;  // HTML
    std::string createName;
};

class Home_sch_inactiveResult {
public:
    // home_schs only when "RETURN_CODE" is "00", from "RESULT" → "pg".
    static std::shared_ptr<Home_sch_inactiveResult> Home_sch_inactiveResultWithDict(const platform::Json& dict);
    static FieldTable<Home_sch_inactiveResult> fields();

    std::string returnCode;
    std::string returnMsg;
    std::vector<std::shared_ptr<Home_sch_inactive>> home_schs;
};
