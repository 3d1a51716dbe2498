/*
 * Exercises the SQLite cache client from the outside: each test drives the shared client, or one
 * it constructs, through store, read and delete calls, then checks the results through the client
 * and by opening the file directly with RawDb. Helpers build models and reduce lists to titles,
 * names or per-field texts. The ListTable and CachedModel tables let one test body cover the four
 * list tables, or the four reply models, in the same way. Later tests cover file permissions, a
 * file in an earlier layout, seeding from a bundled copy, unopenable and damaged files, switching
 * homes and concurrent callers.
 */
#include "common/ZorvoDBClient.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/ClassNotice.h"
#include "common/ContactManInfo.h"
#include "common/HomeNotice.h"
#include "common/ModelFields.h"
#include "common/SchoolMien.h"
#include "common/SchoolPost.h"
#include "platform/AppHome.h"
#include "platform/Json.h"
#include "support/DamagedDatabase.h"
#include "support/PlatformFixture.h"

namespace {

using Row = std::vector<std::optional<std::string>>;

// Direct access to a database file, to look at what the client stored and
// to set up files the client meets.
class RawDb {
public:
    // sqlite3_open creates the file when it is missing, which is how tests build seed files and
    // earlier-layout files from nothing.
    explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    // Closing on destruction means a temporary such as RawDb(path()).query(...) releases its
    // connection before the client next touches the file.
    ~RawDb() { sqlite3_close(db_); }
    void exec(const std::string& sql) {
        char* error = nullptr;
        // sqlite3_exec runs each semicolon-separated statement in turn and stops at the first one
        // that fails, so a whole dump such as kEarlierFile loads in one call.
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
        // A failure is a non-fatal expectation that carries the statement and SQLite's message, so
        // the test goes on.
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
        // sqlite3_free accepts null, so this line is correct whether or not an error message was
        // allocated.
        sqlite3_free(error);
    }
    // Returns every result row with each column as text and SQL NULL as nullopt. Numbers come back
    // as their decimal text, so Row literals can be compared against columns of any type.
    std::vector<Row> query(const std::string& sql) {
        std::vector<Row> rows;
        sqlite3_stmt* st = nullptr;
        // A length of -1 makes SQLite read up to the terminating NUL. A failed prepare leaves st
        // null, so the loop is skipped and the result is empty.
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            Row row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                // sqlite3_column_text converts numbers to text and gives null for a NULL value;
                // this is what keeps nullopt apart from an empty string.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                row.push_back(text ? std::optional<std::string>(text) : std::nullopt);
            }
            rows.push_back(std::move(row));
        }
        // Finalizing a null statement does nothing, so this also holds after a failed prepare.
        sqlite3_finalize(st);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

// Sets only the owner code, the notice's own code, the title and the id; every other field keeps
// the model's default. The typeof check below relies on an unset authorName being stored as NULL.
std::shared_ptr<ClassNotice> classNotice(const std::string& classCode, const std::string& noticeCode,
                                         const std::string& title, std::int64_t noticeId = 0) {
    auto n = std::make_shared<ClassNotice>();
    n->classCode = classCode;
    n->noticeCode = noticeCode;
    n->title = title;
    n->noticeId = noticeId;
    return n;
}

// With the defaults this gives a full address record. Passing nullopt leaves a field absent, while
// an empty string leaves it present but empty; the address tests check that both survive a round
// trip.
std::shared_ptr<ContactManInfo> contact(std::optional<std::string> objId, std::optional<std::string> name,
                                        std::optional<std::string> tel = "13800000000",
                                        std::optional<std::string> address = "北京市海淀区") {
    auto c = std::make_shared<ContactManInfo>();
    c->objId = std::move(objId);
    c->name = std::move(name);
    c->tel = std::move(tel);
    c->address = std::move(address);
    return c;
}

// An unset list gives no titles, the same as an empty list. Tests that must tell the two apart
// compare the list itself or call has_value.
template <class M>
std::vector<std::string> titlesOf(const ZorvoDBClient::List<M>& list) {
    std::vector<std::string> titles;
    if (list) {
        for (const auto& item : *list) titles.push_back(item->title);
    }
    return titles;
}

std::vector<std::string> namesOf(const ZorvoDBClient::List<ContactManInfo>& list) {
    std::vector<std::string> names;
    if (list) {
        // The <absent> marker keeps a missing name distinct from an empty one in expectations.
        for (const auto& c : *list) names.push_back(c->name.value_or("<absent>"));
    }
    return names;
}

// Tests use the process-wide shared client by default. A few construct their own ZorvoDBClient, so
// that construction itself meets the file the test prepared.
class ZorvoDBClientTest : public testsupport::PlatformTest {
protected:
    ZorvoDBClient& db() { return ZorvoDBClient::sharedClient(); }
    std::string path() const { return ZorvoDBClient::databasePath(); }
};

// The home must start without the file: the client's constructor creates it.
TEST_F(ZorvoDBClientTest, FirstUseCreatesTheFileWithItsFiveTables) {
    EXPECT_EQ(path(), home_ + "/Documents/TS_data.sqlite");
    EXPECT_FALSE(platform::fs_util::exists(path()));
    ZorvoDBClient client;
    ASSERT_TRUE(platform::fs_util::exists(path()));

    // Ordering by name uses binary collation, so upper-case names sort first: Class_notice,
    // Home_notice, School_mien, then contact_info and school_square.
    auto tables = RawDb(path()).query("select name from sqlite_master where type = 'table' order by name");
    EXPECT_EQ(tables, (std::vector<Row>{
                          {"Class_notice"}, {"Home_notice"}, {"School_mien"}, {"contact_info"}, {"school_square"}}));
    // Empty tables read as empty lists, not as nothing.
    EXPECT_EQ(client.getClassNoticeListWithClassCode("C1"), std::vector<std::shared_ptr<ClassNotice>>{});
    // School posts are read per post type as well as per school, so a type is passed even when the
    // table is empty.
    EXPECT_EQ(client.getSchoolPostListWithSchoolCode("S1", "N"), std::vector<std::shared_ptr<SchoolPost>>{});
    EXPECT_EQ(client.getSchoolMienListWithSchoolCode("S1"), std::vector<std::shared_ptr<SchoolMien>>{});
    EXPECT_EQ(client.getNoticeListWithClassCode("C1", "S1"), std::vector<std::shared_ptr<HomeNotice>>{});
    EXPECT_EQ(client.getContacts(), std::vector<std::shared_ptr<ContactManInfo>>{});
}

TEST_F(ZorvoDBClientTest, TheFileIsReadableByItsOwnerOnly) {
    auto mode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(path().c_str(), &st), 0);
        // Masking with 0777 drops the file-type and special bits, leaving the owner, group and
        // other bits to compare with 0600.
        return st.st_mode & 0777;
    };
    {
        ZorvoDBClient client;
        EXPECT_EQ(mode(), 0600u);
        ASSERT_TRUE(client.setContactToDB(contact("0000", "张三")));
        // Checked again after a write, to show that writing keeps access owner-only.
        EXPECT_EQ(mode(), 0600u);
    }
    // A file an earlier version left open to others is closed at first use.
    ASSERT_EQ(::chmod(path().c_str(), 0644), 0);
    // A newly constructed client meets the widened file. The stored contact must still be
    // readable, and the mode must be back to 0600.
    ZorvoDBClient client;
    EXPECT_EQ(client.getContacts()->size(), 1u);
    EXPECT_EQ(mode(), 0600u);
}

TEST_F(ZorvoDBClientTest, ClassNoticesAreReadPerClass) {
    // Three notices across two classes; C1's two must come back in the order they were stored.
    ASSERT_TRUE(db().setClassNoticeToDB({classNotice("C1", "CN1", "春游通知", 42), classNotice("C1", "CN2", "作业"),
                                         classNotice("C2", "CN3", "考试")}));
    EXPECT_EQ(titlesOf(db().getClassNoticeListWithClassCode("C1")), (std::vector<std::string>{"春游通知", "作业"}));
    EXPECT_EQ(titlesOf(db().getClassNoticeListWithClassCode("C2")), std::vector<std::string>{"考试"});

    // The id is stored as a number; a text the notice lacks is stored as NULL.
    EXPECT_EQ(RawDb(path()).query("select typeof(noticeId), typeof(title), typeof(authorName) from Class_notice "
                                  "where noticeCode = 'CN2'"),
              (std::vector<Row>{{"integer", "text", "null"}}));
    // Codes are bound, never spliced into the statement.
    EXPECT_EQ(db().getClassNoticeListWithClassCode("C1' or '1'='1")->size(), 0u);
}

// The four list tables behave alike: rows belong to an owner (a class, a
// school, or a school and class) and are keyed within it by their own code.
struct ListTable {
    const char* name;
    // store reports success; titles gives an owner's titles in stored order; remove deletes every
    // row the owner has in that table.
    std::function<bool(const std::string& owner, const std::string& code, const std::string& title)> store;
    std::function<std::vector<std::string>(const std::string& owner)> titles;
    std::function<bool(const std::string& owner)> remove;
};

std::vector<ListTable> listTables() {
    // The lambdas keep the reference that sharedClient returned when the list was built.
    ZorvoDBClient& db = ZorvoDBClient::sharedClient();
    return {
        {"Class_notice",
         [&db](const std::string& owner, const std::string& code, const std::string& title) {
             return db.setClassNoticeToDB({classNotice(owner, code, title)});
         },
         [&db](const std::string& owner) { return titlesOf(db.getClassNoticeListWithClassCode(owner)); },
         [&db](const std::string& owner) { return db.deleteClassNoticeWithClassCode(owner); }},
        {"school_square",
         [&db](const std::string& owner, const std::string& code, const std::string& title) {
             auto p = std::make_shared<SchoolPost>();
             p->schCode = owner;
             p->schPostCode = code;
             p->title = title;
             // Posts are read by type, so each post stored here gets type N and is read back with
             // N.
             p->postType = "N";
             return db.setSchoolPostToDB({p});
         },
         [&db](const std::string& owner) { return titlesOf(db.getSchoolPostListWithSchoolCode(owner, "N")); },
         [&db](const std::string& owner) { return db.deleteSchoolPostWithSchoolCode(owner); }},
        {"School_mien",
         [&db](const std::string& owner, const std::string& code, const std::string& title) {
             auto m = std::make_shared<SchoolMien>();
             m->schCode = owner;
             m->schMienCode = code;
             m->title = title;
             return db.setSchoolMienToDB({m});
         },
         [&db](const std::string& owner) { return titlesOf(db.getSchoolMienListWithSchoolCode(owner)); },
         [&db](const std::string& owner) { return db.deleteSchoolMienWithSchoolCode(owner); }},
        {"Home_notice",
         [&db](const std::string& owner, const std::string& code, const std::string& title) {
             auto n = std::make_shared<HomeNotice>();
             // A home notice belongs to a school and a class. The school code is derived from the
             // owner, so owner A stores under school S-A and class A, and titles and remove use
             // the same pair.
             n->schCode = "S-" + owner;
             n->classCode = owner;
             n->noticeCode = code;
             n->title = title;
             return db.setNoticeToDB({n});
         },
         [&db](const std::string& owner) { return titlesOf(db.getNoticeListWithClassCode(owner, "S-" + owner)); },
         [&db](const std::string& owner) { return db.deleteNoticeWithClassCode(owner, "S-" + owner); }},
    };
}

TEST_F(ZorvoDBClientTest, StoringAnItemAgainReplacesItWithinItsOwnerOnly) {
    for (const ListTable& t : listTables()) {
        SCOPED_TRACE(t.name);
        // Storing the same owner and code twice makes the second store replace the first, so A
        // ends up with edited and not first.
        ASSERT_TRUE(t.store("A", "X1", "first"));
        ASSERT_TRUE(t.store("A", "X1", "edited"));
        ASSERT_TRUE(t.store("A", "X2", "second"));
        EXPECT_EQ(t.titles("A"), (std::vector<std::string>{"edited", "second"}));
        // The same code under another owner is another row.
        ASSERT_TRUE(t.store("B", "X1", "other owner"));
        EXPECT_EQ(t.titles("A"), (std::vector<std::string>{"edited", "second"}));
        EXPECT_EQ(t.titles("B"), std::vector<std::string>{"other owner"});
        // Items that came without a code never overwrite one another.
        ASSERT_TRUE(t.store("C", "", "one"));
        ASSERT_TRUE(t.store("C", "", "two"));
        EXPECT_EQ(t.titles("C"), (std::vector<std::string>{"one", "two"}));
    }
}

TEST_F(ZorvoDBClientTest, DeletingAnOwnersRowsLeavesOtherOwnersAndTables) {
    // The list is built once and kept, so its elements have stable addresses for the ordering
    // check below.
    auto tables = listTables();
    for (const ListTable& t : tables) {
        ASSERT_TRUE(t.store("A", "X1", "a1"));
        ASSERT_TRUE(t.store("A", "X2", "a2"));
        // Every table gets the same rows: two under A and one under B.
        ASSERT_TRUE(t.store("B", "X1", "b1"));
    }
    for (const ListTable& t : tables) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(t.remove("A"));
        EXPECT_TRUE(t.titles("A").empty());
        EXPECT_EQ(t.titles("B"), std::vector<std::string>{"b1"});
        // The tables not yet cleared still hold owner A's rows.
        for (const ListTable& other : tables) {
            // Elements of one vector are contiguous, so a greater address means a table later in
            // the list, one whose remove has not run yet.
            if (&other > &t) {
                // Each table not yet cleared still holds A's two rows, X1 and X2, which shows a
                // delete reaches only its own table.
                EXPECT_EQ(other.titles("A").size(), 2u) << other.name;
            }
        }
    }
}

TEST_F(ZorvoDBClientTest, SchoolPostsAreReadPerTypeAndDeletedForEveryType) {
    std::vector<std::shared_ptr<SchoolPost>> posts;
    for (const char* type : {"N", "A", "N"}) {
        auto p = std::make_shared<SchoolPost>();
        p->schCode = "S1";
        // Codes P0, P1, P2 and titles N0, A1, N2 come from each post's position, so an expected
        // title names both the type and the position.
        p->schPostCode = "P" + std::to_string(posts.size());
        p->postType = type;
        p->title = std::string(type) + std::to_string(posts.size());
        p->postComment = "评论";
        p->image = "upload/p.jpg";
        posts.push_back(p);
    }
    ASSERT_TRUE(db().setSchoolPostToDB(posts));
    // Only the two N posts come back, in stored order; the A post in between is skipped.
    EXPECT_EQ(titlesOf(db().getSchoolPostListWithSchoolCode("S1", "N")), (std::vector<std::string>{"N0", "N2"}));
    auto a = db().getSchoolPostListWithSchoolCode("S1", "A");
    ASSERT_EQ(a->size(), 1u);
    // The A post is checked field by field to show that postComment and image survive the round
    // trip.
    EXPECT_EQ((*a)[0]->postComment, "评论");
    EXPECT_EQ((*a)[0]->image, "upload/p.jpg");

    // Delete takes only the school code, so it clears posts of both types.
    ASSERT_TRUE(db().deleteSchoolPostWithSchoolCode("S1"));
    EXPECT_TRUE(db().getSchoolPostListWithSchoolCode("S1", "N")->empty());
    EXPECT_TRUE(db().getSchoolPostListWithSchoolCode("S1", "A")->empty());
}

TEST_F(ZorvoDBClientTest, HomeNoticesAreSelectedBySchoolAndClassAndComeBackMeasured) {
    // Built through the reply reader, which fills the measured title and content sizes that the
    // cache must hand back unchanged.
    auto n = HomeNotice::homeNoticeWithDict(platform::Json::parse(R"({
        "createTime": "2015-06-01 09:00:00", "noticeCode": "HN1", "type": "N", "schCode": "S1", "isvalid": "Y",
        "content": "端午放假三天", "noticeId": "77", "title": "放假", "tchCode": "T1", "objCode": "",
        "classCode": "C1", "writer": "教务处", "noticeType": "1"})"));
    ASSERT_TRUE(db().setNoticeToDB({n}));
    EXPECT_TRUE(db().getNoticeListWithClassCode("S1", "C1")->empty());  // codes the wrong way round
    // Reads take the class code first and the school code second.
    auto read = db().getNoticeListWithClassCode("C1", "S1");
    ASSERT_EQ(read->size(), 1u);
    const HomeNotice& back = *(*read)[0];
    EXPECT_EQ(back.noticeId, "77");
    EXPECT_EQ(back.writer, "教务处");
    EXPECT_EQ(back.noticeType, "1");
    EXPECT_EQ(back.content, "端午放假三天");
    // Measured sizes must equal those of the stored model; the positive height rules out both
    // sides being zero.
    EXPECT_EQ(back.titleSize, n->titleSize);
    EXPECT_EQ(back.contentSize, n->contentSize);
    EXPECT_GT(back.contentSize.height, 0);

    ASSERT_TRUE(db().deleteNoticeWithClassCode("S1", "C1"));  // the wrong way round deletes nothing
    // The misordered delete left the notice in place, so it still reads back as one item.
    EXPECT_EQ(db().getNoticeListWithClassCode("C1", "S1")->size(), 1u);
    ASSERT_TRUE(db().deleteNoticeWithClassCode("C1", "S1"));
    EXPECT_TRUE(db().getNoticeListWithClassCode("C1", "S1")->empty());
}

TEST_F(ZorvoDBClientTest, AddressesAreStoredEditedAndDeletedByObjId) {
    ASSERT_TRUE(db().setContactToDB(contact("0000", "张三")));
    // A sparse contact: no name, an empty tel and no address.
    ASSERT_TRUE(db().setContactToDB(contact("0001", std::nullopt, "", std::nullopt)));
    auto all = db().getContacts();
    ASSERT_EQ(all->size(), 2u);
    // Absent texts stay absent, empty ones stay empty.
    const ContactManInfo& sparse = *(*all)[1];
    EXPECT_EQ(sparse.objId, "0001");
    EXPECT_EQ(sparse.name, std::nullopt);
    EXPECT_EQ(sparse.tel, "");
    EXPECT_EQ(sparse.address, std::nullopt);

    // Saving with a stored objId edits that address.
    auto edited = (*all)[0];
    edited->name = "李四";
    edited->address = "上海市";
    ASSERT_TRUE(db().setContactToDB(edited));
    all = db().getContacts();
    ASSERT_EQ(all->size(), 2u);
    // Counting rows with objId 0000 shows the save edited the existing row instead of adding a
    // second one.
    int editedRows = 0;
    for (const auto& c : *all) {
        if (c->objId != "0000") continue;
        ++editedRows;
        EXPECT_EQ(c->name, "李四");
        // tel was not changed, so it keeps the default number from the first store.
        EXPECT_EQ(c->tel, "13800000000");
        EXPECT_EQ(c->address, "上海市");
    }
    EXPECT_EQ(editedRows, 1);

    ASSERT_TRUE(db().deleteContactFromDB(std::nullopt));  // matches nothing
    ASSERT_TRUE(db().deleteContactFromDB("0000"));
    // Only the sparse contact is left, and its name is absent, hence the marker.
    EXPECT_EQ(namesOf(db().getContacts()), std::vector<std::string>{"<absent>"});
    // A null contact is refused with false, and the stored count stays at one.
    EXPECT_FALSE(db().setContactToDB(nullptr));
    EXPECT_EQ(db().getContacts()->size(), 1u);
}

TEST_F(ZorvoDBClientTest, EachElementIsItsOwnStatementAndAFailureDoesNotStopTheOthers) {
    // A client of its own, constructed first so that the tables exist before the trigger is added.
    ZorvoDBClient client;
    // The trigger aborts any insert whose title is bad, which makes exactly one element of the
    // batch fail inside SQLite.
    RawDb(path()).exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON Class_notice WHEN NEW.title = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The batch holds an ok notice, a refused one, a null pointer and another ok notice. The call
    // reports false, yet both good notices are stored, so the refusal undoes nothing that was
    // stored before it and stops nothing after it.
    EXPECT_FALSE(client.setClassNoticeToDB(
        {classNotice("C1", "N1", "ok1"), classNotice("C1", "N2", "bad"), nullptr, classNotice("C1", "N3", "ok2")}));
    EXPECT_EQ(titlesOf(client.getClassNoticeListWithClassCode("C1")), (std::vector<std::string>{"ok1", "ok2"}));
    // An empty batch has nothing that can fail, so it reports true.
    EXPECT_TRUE(client.setClassNoticeToDB({}));
}

// A cached model's fields as texts, by name: a number as its decimal text,
// an absent text as "<absent>".
using FieldTexts = std::map<std::string, std::string>;

template <class M>
FieldTexts fieldTexts(const M& model) {
    FieldTexts texts;
    // Each field pairs a name with a variant holding a pointer to a data member. The visitor reads
    // that member and turns it into text according to its type.
    for (const ModelField<M>& field : M::fields()) {
        std::visit(
            [&](auto member) {
                // member is a pointer to a data member of M, so model.*member reads that field of
                // this model.
                const auto& value = model.*member;
                using V = std::decay_t<decltype(value)>;
                // An int64 becomes its decimal text and a plain string is taken as it is. Any
                // other member is read as an optional string, with an absent value becoming
                // <absent>.
                if constexpr (std::is_same_v<V, std::int64_t>)
                    texts[std::string(field.name)] = std::to_string(value);
                else if constexpr (std::is_same_v<V, std::string>)
                    texts[std::string(field.name)] = value;
                else
                    texts[std::string(field.name)] = value.value_or("<absent>");
            },
            field.member);
    }
    return texts;
}

template <class M>
std::vector<FieldTexts> fieldTextsOf(const ZorvoDBClient::List<M>& list) {
    std::vector<FieldTexts> out;
    // An unset list gives an empty vector, the same as titlesOf does.
    if (list) {
        for (const auto& item : *list) out.push_back(fieldTexts(*item));
    }
    return out;
}

// The cached reply models: a reply with every field set, how the screens
// store it (through the model's reader) and read it back.
struct CachedModel {
    const char* name;
    const char* reply;
    // store sends the reply through the model's own reader before handing it to the client, so it
    // goes the same way as a live reply.
    std::function<bool(ZorvoDBClient&, const platform::Json&)> store;
    // readBack reads from the owner each reply names: class C1, school S1, or both for home
    // notices.
    std::function<std::vector<FieldTexts>(ZorvoDBClient&)> readBack;
};

// Each reply gives every member a value of its own, so a field that is lost, swapped or stored in
// the wrong column shows up. Position matters: other tests pick entries by index, 0 for
// ClassNotice, 1 for SchoolPost and 3 for HomeNotice.
const CachedModel kCachedModels[] = {
    {"ClassNotice",
     R"({"content": "明天春游", "createTime": "2015-04-01 08:30:00", "noticeId": 42, "title": "春游通知",
         "tchCode": "T7", "noticeCode": "CN1", "classCode": "C1", "type": "P", "isvalid": "Y",
         "authorName": "王老师", "objCode": "PRJ5"})",
     [](ZorvoDBClient& db, const platform::Json& j) {
         // This reply gives noticeId as a JSON number; the HomeNotice reply gives its id as a
         // string.
         return db.setClassNoticeToDB({ClassNotice::classNoticeWithDict(j)});
     },
     [](ZorvoDBClient& db) { return fieldTextsOf(db.getClassNoticeListWithClassCode("C1")); }},
    {"SchoolPost",
     R"({"content": "运动会", "createTime": "2015-05-02 10:00:00", "title": "秋季运动会", "postType": "N",
         "tchCode": "T2", "authorName": "体育组", "schPostCode": "SP1", "schCode": "S1", "isvalid": "Y",
         "schPostId": "9", "postComment": "3", "noticeType": "1", "prjCode": "PJ1", "image": "upload/p.jpg"})",
     [](ZorvoDBClient& db, const platform::Json& j) {
         return db.setSchoolPostToDB({SchoolPost::schoolPostWithDict(j)});
     },
     [](ZorvoDBClient& db) { return fieldTextsOf(db.getSchoolPostListWithSchoolCode("S1", "N")); }},
    {"SchoolMien",
     R"({"schMienId": "11", "content": "<p>校园</p>", "createTime": "2015-03-03 09:00:00", "title": "校园风光",
         "tchCode": "T3", "schMienCode": "SM1", "image": "upload/m.jpg", "digest": "春天的校园", "schCode": "S1",
         "isvalid": "Y"})",
     [](ZorvoDBClient& db, const platform::Json& j) {
         return db.setSchoolMienToDB({SchoolMien::schoolMienWithDict(j)});
     },
     [](ZorvoDBClient& db) { return fieldTextsOf(db.getSchoolMienListWithSchoolCode("S1")); }},
    {"HomeNotice",
     R"({"createTime": "2015-06-01 09:00:00", "noticeCode": "HN1", "type": "N", "schCode": "S1", "isvalid": "Y",
         "content": "端午放假三天", "noticeId": "77", "title": "放假", "tchCode": "T1", "objCode": "OB1",
         "classCode": "C1", "writer": "教务处", "noticeType": "1"})",
     [](ZorvoDBClient& db, const platform::Json& j) { return db.setNoticeToDB({HomeNotice::homeNoticeWithDict(j)}); },
     [](ZorvoDBClient& db) { return fieldTextsOf(db.getNoticeListWithClassCode("C1", "S1")); }},
};

// What a reply's members say, as texts.
FieldTexts replyTexts(const platform::Json& reply) {
    FieldTexts texts;
    // The expected text for each member is what asString makes of it. For the number 42 the
    // expectation relies on its decimal text, which is how fieldTexts renders an int64.
    for (const auto& [key, value] : reply.items()) texts[key] = platform::asString(value);
    return texts;
}

TEST_F(ZorvoDBClientTest, EveryFieldOfAReplyComesBackFromTheCache) {
    for (const CachedModel& m : kCachedModels) {
        SCOPED_TRACE(m.name);
        const platform::Json reply = platform::Json::parse(m.reply);
        // Each model writes to a different table, so reading it back gives only the item this
        // reply made.
        ASSERT_TRUE(m.store(db(), reply));
        // Each member of the reply is a field, kept with its value.
        EXPECT_EQ(m.readBack(db()), std::vector<FieldTexts>{replyTexts(reply)});
    }
}

TEST_F(ZorvoDBClientTest, MissingAndOddlyTypedMembersAreCachedAsTheEmptyValue) {
    // Each case stores one reply through a model's reader and lists only the fields expected to be
    // non-empty. The float 12.0 must cache as 12, the numeric code 1001 as its text, and a
    // non-numeric id as 0 in ClassNotice's numeric id. In HomeNotice, whose id is text, 0077 keeps
    // its leading zeros.
    struct Case {
        const char* name;
        std::size_t model;  // into kCachedModels
        const char* reply;
        FieldTexts expected;  // the fields that are not empty
    } cases[] = {
        {"only the keys",
         0,
         R"({"classCode": "C1", "noticeCode": "N1"})",
         {{"classCode", "C1"}, {"noticeCode", "N1"}, {"noticeId", "0"}}},
        {"numbers, null, lists and objects",
         0,
         R"({"classCode": "C1", "noticeCode": 7, "title": 12.0, "content": null, "type": ["P"],
             "isvalid": {"v": "Y"}, "noticeId": "42", "authorName": true})",
         {{"classCode", "C1"}, {"noticeCode", "7"}, {"title", "12"}, {"noticeId", "42"}}},
        {"an id that is no number",
         0,
         R"({"classCode": "C1", "noticeCode": "N1", "noticeId": "第一"})",
         {{"classCode", "C1"}, {"noticeCode", "N1"}, {"noticeId", "0"}}},
        {"a numeric code and a null title",
         1,
         R"({"schCode": "S1", "postType": "N", "schPostCode": 1001, "title": null})",
         {{"schCode", "S1"}, {"postType", "N"}, {"schPostCode", "1001"}}},
        {"a text id stays text",
         3,
         R"({"schCode": "S1", "classCode": "C1", "noticeId": "0077", "noticeCode": []})",
         {{"schCode", "S1"}, {"classCode", "C1"}, {"noticeId", "0077"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CachedModel& m = kCachedModels[c.model];
        // Removing the file before each case leaves only this case's item to read back. The store
        // that follows must still succeed with the file gone.
        platform::fs_util::removeAll(path());
        ASSERT_TRUE(m.store(db(), platform::Json::parse(c.reply)));
        auto back = m.readBack(db());
        ASSERT_EQ(back.size(), 1u);
        // The expectation is built from the item read back: every field keeps its name, and its
        // text becomes the case's value when listed or empty otherwise. For the first case that
        // means classCode C1, noticeCode N1, noticeId 0 and every other field empty, not <absent>.
        FieldTexts expected = back[0];
        for (auto& [name, text] : expected) text = c.expected.count(name) ? c.expected.at(name) : "";
        EXPECT_EQ(back[0], expected);
    }
}

// A file as an earlier build of this client wrote it (sqlite3's .dump of
// it): the replies of kCachedModels, a class notice with only its keys and
// two addresses.
constexpr const char* kEarlierFile = R"sql(
CREATE TABLE Class_notice (content TEXT, createTime TEXT, noticeId INTEGER, title TEXT, tchCode TEXT, noticeCode TEXT, classCode TEXT, type TEXT, isvalid TEXT, authorName TEXT, objCode TEXT, UNIQUE (classCode, noticeCode));
INSERT INTO Class_notice VALUES('明天春游','2015-04-01 08:30:00',42,'春游通知','T7','CN1','C1','P','Y','王老师','PRJ5');
INSERT INTO Class_notice VALUES(NULL,NULL,0,'作业',NULL,'CN2','C1','W',NULL,NULL,NULL);
CREATE TABLE school_square (content TEXT, createTime TEXT, title TEXT, postType TEXT, tchCode TEXT, authorName TEXT, schPostCode TEXT, schCode TEXT, isvalid TEXT, schPostId TEXT, postComment TEXT, noticeType TEXT, prjCode TEXT, image TEXT, UNIQUE (schCode, schPostCode));
INSERT INTO school_square VALUES('运动会','2015-05-02 10:00:00','秋季运动会','N','T2','体育组','SP1','S1','Y','9','3','1','PJ1','upload/p.jpg');
CREATE TABLE School_mien (schMienId TEXT, content TEXT, createTime TEXT, title TEXT, tchCode TEXT, schMienCode TEXT, image TEXT, digest TEXT, schCode TEXT, isvalid TEXT, UNIQUE (schCode, schMienCode));
INSERT INTO School_mien VALUES('11','<p>校园</p>','2015-03-03 09:00:00','校园风光','T3','SM1','upload/m.jpg','春天的校园','S1','Y');
CREATE TABLE Home_notice (createTime TEXT, noticeCode TEXT, type TEXT, schCode TEXT, isvalid TEXT, content TEXT, noticeId TEXT, title TEXT, tchCode TEXT, objCode TEXT, classCode TEXT, writer TEXT, noticeType TEXT, UNIQUE (schCode, classCode, noticeCode));
INSERT INTO Home_notice VALUES('2015-06-01 09:00:00','HN1','N','S1','Y','端午放假三天','77','放假','T1','OB1','C1','教务处','1');
CREATE TABLE contact_info (objId TEXT UNIQUE, name TEXT, tel TEXT, address TEXT);
INSERT INTO contact_info VALUES('0000','张三','','北京市海淀区');
INSERT INTO contact_info VALUES('0001','李四',NULL,NULL);
)sql";

// Everything a file holds: each table's definition and its rows with their
// storage types (quote() tells 42 from '42' and NULL from '').
std::vector<Row> contentsOf(const std::string& file) {
    // Each table's definition text, each row's storage types and the row order are all compared.
    RawDb raw(file);
    // sqlite_master also lists the automatic indexes behind UNIQUE constraints, whose sql is NULL,
    // so their names are compared as well.
    std::vector<Row> contents = raw.query("select name, sql from sqlite_master order by name");
    for (const Row& table : raw.query("select name from sqlite_master where type = 'table' order by name")) {
        std::string columns;
        for (const Row& column : raw.query("select name from pragma_table_info('" + *table[0] + "')"))
            columns += (columns.empty() ? "quote(" : ", quote(") + *column[0] + ")";
        // Rows come in rowid order, each prefixed with its table name, so the order of insertion
        // is part of what is compared.
        for (Row row : raw.query("select " + columns + " from " + *table[0] + " order by rowid")) {
            row.insert(row.begin(), table[0]);
            contents.push_back(std::move(row));
        }
    }
    return contents;
}

TEST_F(ZorvoDBClientTest, FilesWrittenByAnEarlierBuildReadAsStoredAndNewFilesAreWrittenAlike) {
    const std::string earlier = home_ + "/earlier.sqlite";
    // The dump is run as a script into a new file, which yields a file with exactly the earlier
    // layout and rows.
    RawDb(earlier).exec(kEarlierFile);

    // Read through today's client, the earlier file gives back every reply.
    platform::fs_util::copyFile(earlier, path());
    // A copy is opened rather than the earlier file, so the untouched earlier file can serve as
    // the reference for contentsOf.
    ZorvoDBClient client;
    for (const CachedModel& m : kCachedModels) {
        SCOPED_TRACE(m.name);
        auto back = m.readBack(client);
        ASSERT_FALSE(back.empty());
        // The first row of each table is the full reply, so it must match the reply member by
        // member.
        EXPECT_EQ(back[0], replyTexts(platform::Json::parse(m.reply)));
    }
    auto sparse = client.getClassNoticeListWithClassCode("C1");
    ASSERT_EQ(sparse->size(), 2u);
    // The second class notice is the one with only its keys. Its title is kept, its id is 0, and
    // its NULL content reads as empty text.
    EXPECT_EQ((*sparse)[1]->title, "作业");
    EXPECT_EQ((*sparse)[1]->noticeId, 0);
    EXPECT_EQ((*sparse)[1]->content, "");
    auto contacts = client.getContacts();
    ASSERT_EQ(contacts->size(), 2u);
    // Contacts keep the difference between empty and NULL: the first tel is empty and the second
    // is NULL.
    EXPECT_EQ((*contacts)[0]->tel, "");
    EXPECT_EQ((*contacts)[1]->tel, std::nullopt);
    // Opening it added and changed nothing.
    EXPECT_EQ(contentsOf(path()), contentsOf(earlier));

    // The same items stored today make the same file: tables and rows alike.
    platform::fs_util::removeAll(path());
    // A client that finds no file creates a fresh one. Storing the same items must give identical
    // definitions, rows, storage types and row order.
    ZorvoDBClient fresh;
    // The sparse notice has no noticeId, so its numeric id is stored as 0 as in the dump. It is
    // stored second to follow the dump's row order.
    auto sparseReply =
        platform::Json::parse(R"({"title": "作业", "noticeCode": "CN2", "classCode": "C1", "type": "W"})");
    ASSERT_TRUE(kCachedModels[0].store(fresh, platform::Json::parse(kCachedModels[0].reply)));
    ASSERT_TRUE(kCachedModels[0].store(fresh, sparseReply));
    // The remaining models follow, each stored once from its full reply.
    for (const CachedModel& m : std::span(kCachedModels).subspan(1))
        ASSERT_TRUE(m.store(fresh, platform::Json::parse(m.reply)));
    // Contacts are given as the dump holds them: 0000 with an empty tel, and 0001 with tel and
    // address absent so that both are stored as NULL.
    ASSERT_TRUE(fresh.setContactToDB(contact("0000", "张三", "", "北京市海淀区")));
    ASSERT_TRUE(fresh.setContactToDB(contact("0001", "李四", std::nullopt, std::nullopt)));
    EXPECT_EQ(contentsOf(path()), contentsOf(earlier));
}

// Each test gets an empty temporary resources folder, where it can place a bundled TS_data.sqlite;
// the previous folder is restored afterwards.
class SeededDBClientTest : public ZorvoDBClientTest {
protected:
    void SetUp() override {
        ZorvoDBClientTest::SetUp();
        // Saved before the folder is replaced, so TearDown can put it back for the tests that
        // follow.
        savedResources_ = platform::AppHome::resources();
        resources_ = testsupport::makeTempDir("zorvo-resources");
        platform::AppHome::setResources(resources_);
    }
    void TearDown() override {
        // Resources are restored before the temporary folder is removed, and the base fixture's
        // teardown runs last.
        platform::AppHome::setResources(savedResources_);
        platform::fs_util::removeAll(resources_);
        ZorvoDBClientTest::TearDown();
    }
    // The bundled seed uses the same file name as the working file.
    std::string seedPath() const { return resources_ + "/TS_data.sqlite"; }

    std::string savedResources_;
    std::string resources_;
};

TEST_F(SeededDBClientTest, TheBundledFileIsCopiedOnFirstUseOnlyAndMissingTablesAreAdded) {
    {
        // The seed is built in its own scope, so its connection is closed before a client reads
        // it.
        RawDb seed(seedPath());
        // The seed holds only contact_info, so the client has to add the other four tables.
        seed.exec("CREATE TABLE contact_info (objId TEXT UNIQUE, name TEXT, tel TEXT, address TEXT)");
        seed.exec("INSERT INTO contact_info VALUES ('0000', '种子', '1', '地址')");
    }
    ZorvoDBClient first;
    EXPECT_EQ(namesOf(first.getContacts()), std::vector<std::string>{"种子"});
    // School_mien was not in the seed. An empty list, not an unset one, shows the missing table
    // was added.
    EXPECT_EQ(first.getSchoolMienListWithSchoolCode("S1"), std::vector<std::shared_ptr<SchoolMien>>{});
    ASSERT_TRUE(first.setContactToDB(contact("0001", "新地址")));

    // A later start finds the working copy and leaves it as it is.
    RawDb(seedPath()).exec("DELETE FROM contact_info");
    // The seed was emptied first, so seeing the seed row together with the new one shows this
    // client read the working copy and did not copy the seed again.
    ZorvoDBClient later;
    EXPECT_EQ(namesOf(later.getContacts()), (std::vector<std::string>{"种子", "新地址"}));
    // No file with the .copying suffix is left beside the working file.
    EXPECT_FALSE(platform::fs_util::exists(path() + ".copying"));
}

TEST_F(ZorvoDBClientTest, AFileThatCannotBeOpenedGivesNothingAndStoresNothing) {
    struct Case {
        const char* name;
        std::function<void()> breakFile;
    } cases[] = {
        {"a folder in its place", [this] { platform::fs_util::createDirectories(path()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is cleared and then replaced by a directory, which SQLite cannot open as a
        // database.
        platform::fs_util::removeAll(path());
        c.breakFile();
        // Reads give an unset list rather than an empty one, so a caller can tell a failed read
        // from an empty table.
        EXPECT_FALSE(db().getClassNoticeListWithClassCode("C1").has_value());
        EXPECT_FALSE(db().getSchoolPostListWithSchoolCode("S1", "N").has_value());
        EXPECT_FALSE(db().getSchoolMienListWithSchoolCode("S1").has_value());
        EXPECT_FALSE(db().getNoticeListWithClassCode("C1", "S1").has_value());
        EXPECT_FALSE(db().getContacts().has_value());
        // Writes and deletes both report false.
        EXPECT_FALSE(db().setContactToDB(contact("0000", "张三")));
        EXPECT_FALSE(db().deleteClassNoticeWithClassCode("C1"));

        // Nothing was left locked: once the file can be made, writes go through.
        platform::fs_util::removeAll(path());
        // Once the directory is gone, the same shared client must create the file and store to it,
        // showing the failure left nothing behind.
        EXPECT_TRUE(db().setContactToDB(contact("0000", "张三")));
        EXPECT_EQ(namesOf(db().getContacts()), std::vector<std::string>{"张三"});
    }
}

// A damaged file (found at the first use or later) is kept aside, renamed,
// and a fresh store takes its place: the addresses can be saved again.
TEST_F(ZorvoDBClientTest, ADamagedFileIsSetAsideAndAFreshStoreStarts) {
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"not a database", std::string(4096, 'x')},
        {"a short text", "not sqlite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A contact is stored first so that a working file exists before it is overwritten.
        ASSERT_TRUE(db().setContactToDB(contact("0000", "张三")));
        platform::fs_util::writeFileAtomically(path(), c.content);
        // The damaged file reads as an empty list, not an unset one, because a fresh store has
        // taken its place.
        EXPECT_EQ(db().getContacts(), std::vector<std::shared_ptr<ContactManInfo>>{});
        EXPECT_TRUE(db().setContactToDB(contact("0001", "李四")));
        // The contact saved before the damage went with the old file; only the one saved
        // afterwards remains.
        EXPECT_EQ(namesOf(db().getContacts()), std::vector<std::string>{"李四"});
        // The damaged bytes are kept under the .damaged name exactly as they were written.
        EXPECT_EQ(platform::fs_util::readFile(path() + ".damaged"), c.content);
        // Removed so that the next case's damaged file again lands under .damaged rather than a
        // numbered name.
        platform::fs_util::removeAll(path() + ".damaged");
    }
    // A later start that finds the file damaged does the same; a second
    // damaged file does not replace the first one kept.
    platform::fs_util::writeFileAtomically(path(), "first");
    // A temporary client meets the damaged file at construction, and its read still yields a list.
    EXPECT_TRUE(ZorvoDBClient().getContacts().has_value());
    platform::fs_util::writeFileAtomically(path(), "second");
    EXPECT_TRUE(ZorvoDBClient().setContactToDB(contact("0001", "王五")));
    EXPECT_EQ(platform::fs_util::readFile(path() + ".damaged"), "first");
    // The first kept file stays under .damaged; the second goes to .damaged-2 instead of replacing
    // it.
    EXPECT_EQ(platform::fs_util::readFile(path() + ".damaged-2"), "second");
}

// Damage inside a file whose header is sound (a table's pages overwritten):
// found when a start first opens the file (its pages are checked) and when a
// statement of a client already using it meets it. Either way the file is
// set aside whole, kept, and a fresh store takes its place: a read then
// gives an empty list, a write is stored.
TEST_F(ZorvoDBClientTest, DamagedTablePagesAreFoundAndTheFileIsSetAside) {
    auto fill = [&] {
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(db().setContactToDB(contact("00" + std::to_string(i), "收货人" + std::to_string(i))));
        ASSERT_TRUE(db().setClassNoticeToDB({classNotice("C1", "N1", "开学通知")}));
    };
    struct Case {
        const char* name;
        const char* table;
        std::function<void()> meet;  // what finds the damage
    } cases[] = {
        {"a later start", "Class_notice",
         [&] { EXPECT_EQ(ZorvoDBClient().getContacts(), std::vector<std::shared_ptr<ContactManInfo>>{}); }},
        {"a read of the damaged table", "contact_info",
         [&] { EXPECT_EQ(db().getContacts(), std::vector<std::shared_ptr<ContactManInfo>>{}); }},
        {"a write into the damaged table", "Class_notice",
         [&] {
             // The write lands in the fresh store, where notice N1 no longer exists, so the new
             // title is the only one listed.
             EXPECT_TRUE(db().setClassNoticeToDB({classNotice("C1", "N2", "家长会")}));
             EXPECT_EQ(titlesOf(db().getClassNoticeListWithClassCode("C1")), std::vector<std::string>{"家长会"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case fills a file from scratch, since the previous case ended with only one contact
        // stored.
        fill();
        ASSERT_TRUE(testsupport::damageTablePages(path(), c.table));
        // The damaged bytes are read before the client meets them, so the kept copy can be
        // compared with exactly these bytes.
        const auto damaged = platform::fs_util::readFile(path());
        c.meet();
        EXPECT_EQ(platform::fs_util::readFile(path() + ".damaged"), damaged);
        // After the file is set aside, writes go to the fresh store, and only this contact is
        // there.
        EXPECT_TRUE(db().setContactToDB(contact("0001", "李四")));
        EXPECT_EQ(namesOf(db().getContacts()), std::vector<std::string>{"李四"});
        RawDb fresh(path());
        // quick_check on the new file shows the replacement is a sound database and not the
        // damaged one reopened.
        EXPECT_EQ(fresh.query("pragma quick_check"), std::vector<Row>{{"ok"}});
        // Removed so that the next case's kept file again lands under .damaged.
        platform::fs_util::removeAll(path() + ".damaged");
    }
}

TEST_F(ZorvoDBClientTest, TheSharedClientWorksInTheCurrentHome) {
    ASSERT_TRUE(db().setContactToDB(contact("0000", "家一")));
    const std::string other = testsupport::makeTempDir();
    // Switching home changes databasePath; the shared client must follow it instead of keeping the
    // first file.
    platform::AppHome::setHome(other);
    // The new home has no file yet, so the read gives an empty list.
    EXPECT_TRUE(db().getContacts()->empty());
    ASSERT_TRUE(db().setContactToDB(contact("0000", "家二")));
    platform::AppHome::setHome(home_);
    // Back in the first home, its file holds only the first name, so the write made in the other
    // home went to the other file.
    EXPECT_EQ(namesOf(db().getContacts()), std::vector<std::string>{"家一"});
    platform::fs_util::removeAll(other);
}

TEST_F(ZorvoDBClientTest, CallsFromSeveralThreadsAreSerialised) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25;
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write the same element.
    std::vector<int> missedReads(kThreads, 0);
    std::vector<int> failedWrites(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // Each thread mixes writes and reads with the unique id t-i, so every contact and every
        // notice is new.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string id = std::to_string(t) + "-" + std::to_string(i);
                if (!db().setContactToDB(contact(id, "n" + id))) ++failedWrites[t];
                // An unset list counts as a missed read; when access is serialised, none should
                // happen.
                if (!db().getContacts()) ++missedReads[t];
                if (!db().setClassNoticeToDB({classNotice("C" + std::to_string(t), id, id)})) ++failedWrites[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(missedReads, std::vector<int>(kThreads, 0));
    EXPECT_EQ(failedWrites, std::vector<int>(kThreads, 0));
    // 4 threads times 25 gives 100 distinct contacts, and all of them must be stored.
    EXPECT_EQ(db().getContacts()->size(), static_cast<std::size_t>(kThreads * kPerThread));
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes only to its own class, C0 to C3, so each class must hold exactly 25
        // notices.
        EXPECT_EQ(db().getClassNoticeListWithClassCode("C" + std::to_string(t))->size(),
                  static_cast<std::size_t>(kPerThread));
    }
}

}  // namespace
