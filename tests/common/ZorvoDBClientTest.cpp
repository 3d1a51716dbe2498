#include "common/ZorvoDBClient.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ClassNotice.h"
#include "common/ContactManInfo.h"
#include "common/HomeNotice.h"
#include "common/SchoolMien.h"
#include "common/SchoolPost.h"
#include "platform/AppHome.h"
#include "support/PlatformFixture.h"

namespace {

using Row = std::vector<std::optional<std::string>>;

// Direct access to a database file, to look at what the client stored and
// to set up files the client meets.
class RawDb {
public:
    explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~RawDb() { sqlite3_close(db_); }
    void exec(const std::string& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    std::vector<Row> query(const std::string& sql) {
        std::vector<Row> rows;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            Row row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                row.push_back(text ? std::optional<std::string>(text) : std::nullopt);
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

std::shared_ptr<ClassNotice> classNotice(const std::string& classCode, const std::string& noticeCode,
                                         const std::string& title, std::int64_t noticeId = 0) {
    auto n = std::make_shared<ClassNotice>();
    n->classCode = classCode;
    n->noticeCode = noticeCode;
    n->title = title;
    n->noticeId = noticeId;
    return n;
}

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
        for (const auto& c : *list) names.push_back(c->name.value_or("<absent>"));
    }
    return names;
}

class ZorvoDBClientTest : public testsupport::PlatformTest {
protected:
    ZorvoDBClient& db() { return ZorvoDBClient::sharedClient(); }
    std::string path() const { return ZorvoDBClient::databasePath(); }
};

TEST_F(ZorvoDBClientTest, FirstUseCreatesTheFileWithItsFiveTables) {
    EXPECT_EQ(path(), home_ + "/Documents/TS_data.sqlite");
    EXPECT_FALSE(platform::fs_util::exists(path()));
    ZorvoDBClient client;
    ASSERT_TRUE(platform::fs_util::exists(path()));

    auto tables = RawDb(path()).query("select name from sqlite_master where type = 'table' order by name");
    EXPECT_EQ(tables, (std::vector<Row>{
                          {"Class_notice"}, {"Home_notice"}, {"School_mien"}, {"contact_info"}, {"school_square"}}));
    // Empty tables read as empty lists, not as nothing.
    EXPECT_EQ(client.getClassNoticeListWithClassCode("C1"), std::vector<std::shared_ptr<ClassNotice>>{});
    EXPECT_EQ(client.getSchoolPostListWithSchoolCode("S1", "N"), std::vector<std::shared_ptr<SchoolPost>>{});
    EXPECT_EQ(client.getSchoolMienListWithSchoolCode("S1"), std::vector<std::shared_ptr<SchoolMien>>{});
    EXPECT_EQ(client.getNoticeListWithClassCode("C1", "S1"), std::vector<std::shared_ptr<HomeNotice>>{});
    EXPECT_EQ(client.getContacts(), std::vector<std::shared_ptr<ContactManInfo>>{});
}

TEST_F(ZorvoDBClientTest, TheFileIsReadableByItsOwnerOnly) {
    auto mode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(path().c_str(), &st), 0);
        return st.st_mode & 0777;
    };
    {
        ZorvoDBClient client;
        EXPECT_EQ(mode(), 0600u);
        ASSERT_TRUE(client.setContactToDB(contact("0000", "张三")));
        EXPECT_EQ(mode(), 0600u);
    }
    // A file an earlier version left open to others is closed at first use.
    ASSERT_EQ(::chmod(path().c_str(), 0644), 0);
    ZorvoDBClient client;
    EXPECT_EQ(client.getContacts()->size(), 1u);
    EXPECT_EQ(mode(), 0600u);
}

TEST_F(ZorvoDBClientTest, ClassNoticesReadBackAsStored) {
    auto full = ClassNotice::classNoticeWithDict(platform::Json::parse(R"({
        "content": "明天春游", "createTime": "2015-04-01 08:30:00", "noticeId": 42, "title": "春游通知",
        "tchCode": "T7", "noticeCode": "CN1", "classCode": "C1", "type": "P", "isvalid": "Y",
        "authorName": "王老师", "objCode": "PRJ5"})"));
    ASSERT_TRUE(db().setClassNoticeToDB({full, classNotice("C1", "CN2", "作业"), classNotice("C2", "CN3", "考试")}));

    auto c1 = db().getClassNoticeListWithClassCode("C1");
    ASSERT_TRUE(c1.has_value());
    ASSERT_EQ(c1->size(), 2u);
    const ClassNotice& n = *(*c1)[0];
    EXPECT_EQ(n.noticeId, 42);
    EXPECT_EQ(n.content, "明天春游");
    EXPECT_EQ(n.createTime, "2015-04-01 08:30:00");
    EXPECT_EQ(n.title, "春游通知");
    EXPECT_EQ(n.tchCode, "T7");
    EXPECT_EQ(n.noticeCode, "CN1");
    EXPECT_EQ(n.classCode, "C1");
    EXPECT_EQ(n.type, "P");
    EXPECT_EQ(n.isvalid, "Y");
    EXPECT_EQ(n.authorName, "王老师");
    EXPECT_EQ(n.objCode, "PRJ5");
    EXPECT_EQ((*c1)[1]->title, "作业");
    EXPECT_EQ((*c1)[1]->authorName, "");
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
    std::function<bool(const std::string& owner, const std::string& code, const std::string& title)> store;
    std::function<std::vector<std::string>(const std::string& owner)> titles;
    std::function<bool(const std::string& owner)> remove;
};

std::vector<ListTable> listTables() {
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
    auto tables = listTables();
    for (const ListTable& t : tables) {
        ASSERT_TRUE(t.store("A", "X1", "a1"));
        ASSERT_TRUE(t.store("A", "X2", "a2"));
        ASSERT_TRUE(t.store("B", "X1", "b1"));
    }
    for (const ListTable& t : tables) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(t.remove("A"));
        EXPECT_TRUE(t.titles("A").empty());
        EXPECT_EQ(t.titles("B"), std::vector<std::string>{"b1"});
        // The tables not yet cleared still hold owner A's rows.
        for (const ListTable& other : tables) {
            if (&other > &t) {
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
        p->schPostCode = "P" + std::to_string(posts.size());
        p->postType = type;
        p->title = std::string(type) + std::to_string(posts.size());
        p->postComment = "评论";
        p->image = "upload/p.jpg";
        posts.push_back(p);
    }
    ASSERT_TRUE(db().setSchoolPostToDB(posts));
    EXPECT_EQ(titlesOf(db().getSchoolPostListWithSchoolCode("S1", "N")), (std::vector<std::string>{"N0", "N2"}));
    auto a = db().getSchoolPostListWithSchoolCode("S1", "A");
    ASSERT_EQ(a->size(), 1u);
    EXPECT_EQ((*a)[0]->postComment, "评论");
    EXPECT_EQ((*a)[0]->image, "upload/p.jpg");

    ASSERT_TRUE(db().deleteSchoolPostWithSchoolCode("S1"));
    EXPECT_TRUE(db().getSchoolPostListWithSchoolCode("S1", "N")->empty());
    EXPECT_TRUE(db().getSchoolPostListWithSchoolCode("S1", "A")->empty());
}

TEST_F(ZorvoDBClientTest, HomeNoticesAreSelectedBySchoolAndClassAndComeBackMeasured) {
    auto n = HomeNotice::homeNoticeWithDict(platform::Json::parse(R"({
        "createTime": "2015-06-01 09:00:00", "noticeCode": "HN1", "type": "N", "schCode": "S1", "isvalid": "Y",
        "content": "端午放假三天", "noticeId": "77", "title": "放假", "tchCode": "T1", "objCode": "",
        "classCode": "C1", "writer": "教务处", "noticeType": "1"})"));
    ASSERT_TRUE(db().setNoticeToDB({n}));
    EXPECT_TRUE(db().getNoticeListWithClassCode("S1", "C1")->empty());  // codes the wrong way round
    auto read = db().getNoticeListWithClassCode("C1", "S1");
    ASSERT_EQ(read->size(), 1u);
    const HomeNotice& back = *(*read)[0];
    EXPECT_EQ(back.noticeId, "77");
    EXPECT_EQ(back.writer, "教务处");
    EXPECT_EQ(back.noticeType, "1");
    EXPECT_EQ(back.content, "端午放假三天");
    EXPECT_EQ(back.titleSize, n->titleSize);
    EXPECT_EQ(back.contentSize, n->contentSize);
    EXPECT_GT(back.contentSize.height, 0);

    ASSERT_TRUE(db().deleteNoticeWithClassCode("S1", "C1"));  // the wrong way round deletes nothing
    EXPECT_EQ(db().getNoticeListWithClassCode("C1", "S1")->size(), 1u);
    ASSERT_TRUE(db().deleteNoticeWithClassCode("C1", "S1"));
    EXPECT_TRUE(db().getNoticeListWithClassCode("C1", "S1")->empty());
}

TEST_F(ZorvoDBClientTest, AddressesAreStoredEditedAndDeletedByObjId) {
    ASSERT_TRUE(db().setContactToDB(contact("0000", "张三")));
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
    int editedRows = 0;
    for (const auto& c : *all) {
        if (c->objId != "0000") continue;
        ++editedRows;
        EXPECT_EQ(c->name, "李四");
        EXPECT_EQ(c->tel, "13800000000");
        EXPECT_EQ(c->address, "上海市");
    }
    EXPECT_EQ(editedRows, 1);

    ASSERT_TRUE(db().deleteContactFromDB(std::nullopt));  // matches nothing
    ASSERT_TRUE(db().deleteContactFromDB("0000"));
    EXPECT_EQ(namesOf(db().getContacts()), std::vector<std::string>{"<absent>"});
    EXPECT_FALSE(db().setContactToDB(nullptr));
    EXPECT_EQ(db().getContacts()->size(), 1u);
}

TEST_F(ZorvoDBClientTest, EachElementIsItsOwnStatementAndAFailureDoesNotStopTheOthers) {
    ZorvoDBClient client;
    RawDb(path()).exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON Class_notice WHEN NEW.title = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(client.setClassNoticeToDB(
        {classNotice("C1", "N1", "ok1"), classNotice("C1", "N2", "bad"), nullptr, classNotice("C1", "N3", "ok2")}));
    EXPECT_EQ(titlesOf(client.getClassNoticeListWithClassCode("C1")), (std::vector<std::string>{"ok1", "ok2"}));
    EXPECT_TRUE(client.setClassNoticeToDB({}));
}

class SeededDBClientTest : public ZorvoDBClientTest {
protected:
    void SetUp() override {
        ZorvoDBClientTest::SetUp();
        savedResources_ = platform::AppHome::resources();
        resources_ = testsupport::makeTempDir("zorvo-resources");
        platform::AppHome::setResources(resources_);
    }
    void TearDown() override {
        platform::AppHome::setResources(savedResources_);
        platform::fs_util::removeAll(resources_);
        ZorvoDBClientTest::TearDown();
    }
    std::string seedPath() const { return resources_ + "/TS_data.sqlite"; }

    std::string savedResources_;
    std::string resources_;
};

TEST_F(SeededDBClientTest, TheBundledFileIsCopiedOnFirstUseOnlyAndMissingTablesAreAdded) {
    {
        RawDb seed(seedPath());
        seed.exec("CREATE TABLE contact_info (objId TEXT UNIQUE, name TEXT, tel TEXT, address TEXT)");
        seed.exec("INSERT INTO contact_info VALUES ('0000', '种子', '1', '地址')");
    }
    ZorvoDBClient first;
    EXPECT_EQ(namesOf(first.getContacts()), std::vector<std::string>{"种子"});
    EXPECT_EQ(first.getSchoolMienListWithSchoolCode("S1"), std::vector<std::shared_ptr<SchoolMien>>{});
    ASSERT_TRUE(first.setContactToDB(contact("0001", "新地址")));

    // A later start finds the working copy and leaves it as it is.
    RawDb(seedPath()).exec("DELETE FROM contact_info");
    ZorvoDBClient later;
    EXPECT_EQ(namesOf(later.getContacts()), (std::vector<std::string>{"种子", "新地址"}));
    EXPECT_FALSE(platform::fs_util::exists(path() + ".copying"));
}

TEST_F(ZorvoDBClientTest, AFileThatCannotBeOpenedGivesNothingAndStoresNothing) {
    struct Case {
        const char* name;
        std::function<void()> breakFile;
    } cases[] = {
        {"a folder in its place", [this] { platform::fs_util::createDirectories(path()); }},
        {"not a database", [this] { platform::fs_util::writeFileAtomically(path(), std::string(4096, 'x')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::fs_util::removeAll(path());
        c.breakFile();
        EXPECT_FALSE(db().getClassNoticeListWithClassCode("C1").has_value());
        EXPECT_FALSE(db().getSchoolPostListWithSchoolCode("S1", "N").has_value());
        EXPECT_FALSE(db().getSchoolMienListWithSchoolCode("S1").has_value());
        EXPECT_FALSE(db().getNoticeListWithClassCode("C1", "S1").has_value());
        EXPECT_FALSE(db().getContacts().has_value());
        EXPECT_FALSE(db().setContactToDB(contact("0000", "张三")));
        EXPECT_FALSE(db().deleteClassNoticeWithClassCode("C1"));

        // Nothing was left locked: once the file can be made, writes go through.
        platform::fs_util::removeAll(path());
        EXPECT_TRUE(db().setContactToDB(contact("0000", "张三")));
        EXPECT_EQ(namesOf(db().getContacts()), std::vector<std::string>{"张三"});
    }
    // A file that is not a database is reported, not replaced.
    platform::fs_util::removeAll(path());
    platform::fs_util::writeFileAtomically(path(), "not sqlite");
    EXPECT_FALSE(db().getContacts().has_value());
    EXPECT_EQ(platform::fs_util::readFile(path()), "not sqlite");
}

TEST_F(ZorvoDBClientTest, TheSharedClientWorksInTheCurrentHome) {
    ASSERT_TRUE(db().setContactToDB(contact("0000", "家一")));
    const std::string other = testsupport::makeTempDir();
    platform::AppHome::setHome(other);
    EXPECT_TRUE(db().getContacts()->empty());
    ASSERT_TRUE(db().setContactToDB(contact("0000", "家二")));
    platform::AppHome::setHome(home_);
    EXPECT_EQ(namesOf(db().getContacts()), std::vector<std::string>{"家一"});
    platform::fs_util::removeAll(other);
}

TEST_F(ZorvoDBClientTest, CallsFromSeveralThreadsAreSerialised) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25;
    std::vector<std::thread> threads;
    std::vector<int> missedReads(kThreads, 0);
    std::vector<int> failedWrites(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string id = std::to_string(t) + "-" + std::to_string(i);
                if (!db().setContactToDB(contact(id, "n" + id))) ++failedWrites[t];
                if (!db().getContacts()) ++missedReads[t];
                if (!db().setClassNoticeToDB({classNotice("C" + std::to_string(t), id, id)})) ++failedWrites[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(missedReads, std::vector<int>(kThreads, 0));
    EXPECT_EQ(failedWrites, std::vector<int>(kThreads, 0));
    EXPECT_EQ(db().getContacts()->size(), static_cast<std::size_t>(kThreads * kPerThread));
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(db().getClassNoticeListWithClassCode("C" + std::to_string(t))->size(),
                  static_cast<std::size_t>(kPerThread));
    }
}

}  // namespace
