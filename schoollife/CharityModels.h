// The charity station's records: LoveAssist, one student in need, and
// LoveAssistResult, the reply of "FINDLOVEASSISTS" and "FINDOWNLOVEASSISTS";
// LovePersonal and LovePersonalResult, a student's detail
// ("FINDLOVEASSISTDETAIL"), with FamilyMember; LoveTrack and
// LoveTrackResult, the help diary ("FINDLOVETRACKS"). A pairing state is
// "N" not paired, "I" applied for, "Y" paired.
//
// Thread contract: plain records, built and read on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ModelFields.h"
#include "platform/Geometry.h"
#include "platform/JsonFwd.h"

class LoveAssist {
public:
    // Every field is the text under its key; a missing key reads as "".
    static std::shared_ptr<LoveAssist> loveAssistWithDict(const platform::Json& dict);
    static FieldTable<LoveAssist> fields();

    std::string assistImg;
    std::string createTime;
    std::string birthday;
    std::string contactPhone;
    std::string sex;
    std::string schoolName;
    std::string studentName;
    std::string pairingState;
    std::string className;
    std::string assistCode;
    std::string nation;
};

class LoveAssistResult {
public:
    // The counts and the students only when "RETURN_CODE" is "00"; the
    // students from "RESULT" → "loveAssists", in order.
    static std::shared_ptr<LoveAssistResult> loveAssistResultWithDict(const platform::Json& dict);
    static FieldTable<LoveAssistResult> fields();

    std::string returnCode;
    std::string returnMsg;
    std::optional<std::string> countN;
    std::optional<std::string> countY;
    std::vector<std::shared_ptr<LoveAssist>> loveAssists;
};

class FamilyMember {
public:
    static std::shared_ptr<FamilyMember> familyMemberWithDict(const platform::Json& dict);
    static FieldTable<FamilyMember> fields();

    std::string relation;
    std::string name;
    std::string vocation;
};

class LovePersonalResult {
public:
    // The texts under their keys; the members from "familyMember" (a list of
    // objects), else from "familyMembers" when that is such a list; any
    // other value gives no member. The three sizes are measured when the
    // five texts they need are all present.
    static std::shared_ptr<LovePersonalResult> lovePersonalResultWithDict(const platform::Json& dict);
    static FieldTable<LovePersonalResult> fields();
    void computeSize();

    std::string createTime, birthday, assistImg, sex, proposerCondition, pairingTime, schoolAdvice;
    std::vector<std::shared_ptr<FamilyMember>> familyMembers;
    std::string pairingState, proposerCode, assistId, assistCode, nation, isvalid, proposerAdress, proposerType,
        proposerName, proposerIncome, studentName, proposerPhone, familyConditions, isShow;
    std::optional<std::string> schoolName, familyAddress, className, idNo, transferWay;
    std::string contactPhone;
    platform::Size schSize, addressSize, IDSize;
};

class LovePersonal {
public:
    // result only when "RETURN_CODE" is "00" and "RESULT" is an object.
    static std::shared_ptr<LovePersonal> lovePersonalWithDict(const platform::Json& dict);
    static FieldTable<LovePersonal> fields();

    std::string returnCode;
    std::string returnMsg;
    std::shared_ptr<LovePersonalResult> result;
};

class LoveTrack {
public:
    // The texts under their keys; showImages is "showImgs" cut at every ","
    // (none when it is missing or ""); contentSize is measured at once.
    static std::shared_ptr<LoveTrack> loveTrackWithDict(const platform::Json& dict);
    static FieldTable<LoveTrack> fields();
    void computeSize();

    std::string createTime, trackId, proposerType, trackNote, trackCode, assistCode, proposerCode, isvalid;
    std::vector<std::string> showImages;
    platform::Size contentSize;
};

class LoveTrackResult {
public:
    // tracks only when "RETURN_CODE" is "00", from "RESULT" → "loveTracks".
    static std::shared_ptr<LoveTrackResult> loveTrackResultWithDict(const platform::Json& dict);
    static FieldTable<LoveTrackResult> fields();

    std::string returnCode;
    std::string returnMsg;
    std::vector<std::shared_ptr<LoveTrack>> tracks;
};

// A pairing state as the detail reads it: "未结对", "已结对", else "申请中".
std::string pairingStateText(const std::string& state);
// The badge picture of a pairing state: "爱的帮扶_N", "爱的帮扶_Y", else "爱的帮扶_I".
std::string pairingBadge(const std::string& state);
