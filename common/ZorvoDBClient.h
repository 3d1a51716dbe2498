// ZorvoDBClient: the local cache database, one SQLite file "TS_data.sqlite"
// in the application's Documents folder. List screens keep the last items
// of a few server lists here (class notices per class, school posts and
// school-mien articles per school, Home notices per school and class) so
// they can show them at once and refresh afterwards; the parent's delivery
// addresses live only here.
//
// Every operation opens the file, does its work and closes it again; nothing
// stays open between operations. Each set operation replaces rows by the
// table's unique key (see ZorvoDBClient.cpp): a notice by its class and
// notice code, a post by its school and post code, an article by its school
// and article code, a Home notice by its school, class and notice code, an
// address by its objId. An array is stored one statement per element, in
// order; an element that fails does not stop the others.
//
// Values: a text property that is empty (absent in the reply) is stored as
// NULL and reads back empty; an absent ContactManInfo text is stored as NULL
// and reads back absent. ClassNotice.noticeId is stored as an integer.
//
// First use in an application home: when the file is missing, the bundled
// resource "TS_data.sqlite" is copied in when there is one; then any of the
// five tables that the file lacks is created. A damaged file is set aside as
// "TS_data.sqlite.damaged" (kept, not deleted) and a fresh, empty file takes
// its place: one that is no database, one whose pages PRAGMA quick_check
// finds damaged at its first opening in the process, and one where any
// later statement meets SQLITE_CORRUPT or SQLITE_NOTADB (that operation
// then runs again on the fresh file: a read gives an empty list, a write is
// stored). When the file cannot be opened otherwise, "database open
// failed" is logged, reads give nothing (not an empty list) and writes store
// nothing and return false.
//
// Thread contract: sharedClient() may be called from any thread. Every
// operation, read or write, holds the client's one recursive lock from
// before the open to after the close, so calls from several threads are
// serialised; each returns when its work is done. The screens call it on the
// main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ThreadSafety.h"

class ClassNotice;
class ContactManInfo;
class HomeNotice;
class SchoolMien;
class SchoolPost;

class ZorvoDBClient {
public:
    template <class Model>
    using List = std::optional<std::vector<std::shared_ptr<Model>>>;

    // The one client of the process, created on first use.
    static ZorvoDBClient& sharedClient();

    // Prepares the file in the current application home. The application
    // uses sharedClient(); a second client stands for a later start.
    ZorvoDBClient();
    ZorvoDBClient(const ZorvoDBClient&) = delete;
    ZorvoDBClient& operator=(const ZorvoDBClient&) = delete;

    // The file's path: <home>/Documents/TS_data.sqlite.
    static std::string databasePath();

    // Reads give the rows in the order the database yields them (no order
    // is imposed), an empty list when none matches or the statement fails,
    // and nothing when the file cannot be opened. Writes return true when
    // the file opened and every statement succeeded; null elements are
    // skipped (and count as failures).

    List<ClassNotice> getClassNoticeListWithClassCode(const std::string& classCode);
    bool setClassNoticeToDB(const std::vector<std::shared_ptr<ClassNotice>>& notices);
    bool deleteClassNoticeWithClassCode(const std::string& classCode);

    List<SchoolPost> getSchoolPostListWithSchoolCode(const std::string& schoolCode, const std::string& postType);
    bool setSchoolPostToDB(const std::vector<std::shared_ptr<SchoolPost>>& posts);
    // Removes the school's posts of every post type.
    bool deleteSchoolPostWithSchoolCode(const std::string& schoolCode);

    List<SchoolMien> getSchoolMienListWithSchoolCode(const std::string& schoolCode);
    bool setSchoolMienToDB(const std::vector<std::shared_ptr<SchoolMien>>& miens);
    bool deleteSchoolMienWithSchoolCode(const std::string& schoolCode);

    List<HomeNotice> getNoticeListWithClassCode(const std::string& classCode, const std::string& schoolCode);
    bool setNoticeToDB(const std::vector<std::shared_ptr<HomeNotice>>& notices);
    bool deleteNoticeWithClassCode(const std::string& classCode, const std::string& schoolCode);

    List<ContactManInfo> getContacts();
    // Stores the address, replacing the stored one with the same objId.
    bool setContactToDB(const std::shared_ptr<ContactManInfo>& contact);
    // An absent objId matches no address.
    bool deleteContactFromDB(const std::optional<std::string>& objId);

private:
    class Session;

    // Copies the bundled file when none is there, sets a damaged one aside
    // (its pages read through PRAGMA quick_check) and creates missing
    // tables; remembers the path it prepared.
    void prepare(const std::string& path) REQUIRES(lock_);
    // Runs `work` (given the open connection, or null) in one session; when
    // a statement found the file damaged, sets it aside and runs `work`
    // again on a fresh store.
    template <class Work>
    auto inSession(Work work);

    platform::RecursiveMutex lock_;
    std::string preparedPath_ GUARDED_BY(lock_);
};
