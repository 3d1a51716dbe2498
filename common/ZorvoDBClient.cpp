#include "common/ZorvoDBClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <variant>

#include "common/ClassNotice.h"
#include "common/ContactManInfo.h"
#include "common/HomeNotice.h"
#include "common/SchoolMien.h"
#include "common/SchoolPost.h"
#include "common/detail/SqliteConnection.h"
#include "platform/AppHome.h"

using dbdetail::SqliteConnection;
using dbdetail::SqliteStatement;

namespace {

constexpr const char* kFileName = "TS_data.sqlite";

// The tables, created when a file lacks them. Every value is text except
// Class_notice.noticeId. The unique keys decide what "replace into"
// overwrites: an item of a list is keyed by its owner and its own code, so
// the same item code under two classes or schools keeps two rows, and an
// item without a code (stored as NULL) never overwrites another one.
constexpr std::array<const char*, 5> kSchema = {
    "CREATE TABLE IF NOT EXISTS Class_notice (content TEXT, createTime TEXT, noticeId INTEGER, title TEXT, "
    "tchCode TEXT, noticeCode TEXT, classCode TEXT, type TEXT, isvalid TEXT, authorName TEXT, objCode TEXT, "
    "UNIQUE (classCode, noticeCode))",
    "CREATE TABLE IF NOT EXISTS school_square (content TEXT, createTime TEXT, title TEXT, postType TEXT, "
    "tchCode TEXT, authorName TEXT, schPostCode TEXT, schCode TEXT, isvalid TEXT, schPostId TEXT, "
    "postComment TEXT, noticeType TEXT, prjCode TEXT, image TEXT, UNIQUE (schCode, schPostCode))",
    "CREATE TABLE IF NOT EXISTS School_mien (schMienId TEXT, content TEXT, createTime TEXT, title TEXT, "
    "tchCode TEXT, schMienCode TEXT, image TEXT, digest TEXT, schCode TEXT, isvalid TEXT, "
    "UNIQUE (schCode, schMienCode))",
    "CREATE TABLE IF NOT EXISTS Home_notice (createTime TEXT, noticeCode TEXT, type TEXT, schCode TEXT, "
    "isvalid TEXT, content TEXT, noticeId TEXT, title TEXT, tchCode TEXT, objCode TEXT, classCode TEXT, "
    "writer TEXT, noticeType TEXT, UNIQUE (schCode, classCode, noticeCode))",
    "CREATE TABLE IF NOT EXISTS contact_info (objId TEXT UNIQUE, name TEXT, tel TEXT, address TEXT)",
};

// One column of a table and the model property of the same name.
template <class M>
using Field = std::variant<std::string M::*, std::optional<std::string> M::*, std::int64_t M::*>;

template <class M>
struct Column {
    std::string_view name;
    Field<M> field;
};

// Columns in the order of each table's "replace into" statement.
const std::array<Column<ClassNotice>, 11> kClassNoticeColumns = {{
    {"content", &ClassNotice::content},
    {"createTime", &ClassNotice::createTime},
    {"noticeId", &ClassNotice::noticeId},
    {"title", &ClassNotice::title},
    {"tchCode", &ClassNotice::tchCode},
    {"noticeCode", &ClassNotice::noticeCode},
    {"classCode", &ClassNotice::classCode},
    {"type", &ClassNotice::type},
    {"isvalid", &ClassNotice::isvalid},
    {"authorName", &ClassNotice::authorName},
    {"objCode", &ClassNotice::objCode},
}};

const std::array<Column<SchoolPost>, 14> kSchoolPostColumns = {{
    {"content", &SchoolPost::content},
    {"createTime", &SchoolPost::createTime},
    {"title", &SchoolPost::title},
    {"postType", &SchoolPost::postType},
    {"tchCode", &SchoolPost::tchCode},
    {"authorName", &SchoolPost::authorName},
    {"schPostCode", &SchoolPost::schPostCode},
    {"schCode", &SchoolPost::schCode},
    {"isvalid", &SchoolPost::isvalid},
    {"schPostId", &SchoolPost::schPostId},
    {"postComment", &SchoolPost::postComment},
    {"noticeType", &SchoolPost::noticeType},
    {"prjCode", &SchoolPost::prjCode},
    {"image", &SchoolPost::image},
}};

const std::array<Column<SchoolMien>, 10> kSchoolMienColumns = {{
    {"schMienId", &SchoolMien::schMienId},
    {"content", &SchoolMien::content},
    {"createTime", &SchoolMien::createTime},
    {"title", &SchoolMien::title},
    {"tchCode", &SchoolMien::tchCode},
    {"schMienCode", &SchoolMien::schMienCode},
    {"image", &SchoolMien::image},
    {"digest", &SchoolMien::digest},
    {"schCode", &SchoolMien::schCode},
    {"isvalid", &SchoolMien::isvalid},
}};

const std::array<Column<HomeNotice>, 13> kHomeNoticeColumns = {{
    {"createTime", &HomeNotice::createTime},
    {"noticeCode", &HomeNotice::noticeCode},
    {"type", &HomeNotice::type},
    {"schCode", &HomeNotice::schCode},
    {"isvalid", &HomeNotice::isvalid},
    {"content", &HomeNotice::content},
    {"noticeId", &HomeNotice::noticeId},
    {"title", &HomeNotice::title},
    {"tchCode", &HomeNotice::tchCode},
    {"objCode", &HomeNotice::objCode},
    {"classCode", &HomeNotice::classCode},
    {"writer", &HomeNotice::writer},
    {"noticeType", &HomeNotice::noticeType},
}};

const std::array<Column<ContactManInfo>, 4> kContactColumns = {{
    {"objId", &ContactManInfo::objId},
    {"name", &ContactManInfo::name},
    {"tel", &ContactManInfo::tel},
    {"address", &ContactManInfo::address},
}};

void logFailure(const char* what, std::string_view detail) {
    std::fprintf(stderr, "ZorvoDBClient: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
}

template <class M>
void bindColumn(SqliteStatement& st, int index, const M& model, const Column<M>& column) {
    std::visit(
        [&](auto member) {
            const auto& value = model.*member;
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, std::int64_t>) {
                st.bindInt64(index, value);
            } else if constexpr (std::is_same_v<V, std::string>) {
                // The model cannot tell an absent text from an empty one.
                if (value.empty())
                    st.bindNull(index);
                else
                    st.bindText(index, value);
            } else {
                if (value)
                    st.bindText(index, *value);
                else
                    st.bindNull(index);
            }
        },
        column.field);
}

template <class M>
void readColumn(const SqliteStatement& st, M& model, const Column<M>& column) {
    std::visit(
        [&](auto member) {
            auto& value = model.*member;
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, std::int64_t>) {
                value = st.int64(column.name);
            } else if constexpr (std::is_same_v<V, std::string>) {
                value = st.text(column.name).value_or(std::string());
            } else {
                value = st.text(column.name);
            }
        },
        column.field);
}

template <class M, std::size_t N>
ZorvoDBClient::List<M> readRows(SqliteConnection* db, std::string_view sql,
                                std::initializer_list<std::string_view> args, const std::array<Column<M>, N>& columns) {
    if (!db) return std::nullopt;
    std::vector<std::shared_ptr<M>> rows;
    SqliteStatement st(db->handle(), sql);
    if (!st.ok()) {
        logFailure("statement failed", db->errorMessage());
        return rows;
    }
    int index = 1;
    for (std::string_view arg : args) st.bindText(index++, arg);
    while (st.step()) {
        auto model = std::make_shared<M>();
        for (const Column<M>& column : columns) readColumn(st, *model, column);
        rows.push_back(std::move(model));
    }
    if (st.failed()) logFailure("read failed", db->errorMessage());
    return rows;
}

template <class M, std::size_t N>
bool writeRows(SqliteConnection* db, std::string_view sql, const std::vector<std::shared_ptr<M>>& items,
               const std::array<Column<M>, N>& columns) {
    if (!db) return false;
    SqliteStatement st(db->handle(), sql);
    if (!st.ok()) {
        logFailure("statement failed", db->errorMessage());
        return false;
    }
    bool all = true;
    for (const auto& item : items) {
        if (!item) {
            all = false;
            continue;
        }
        st.reset();
        for (std::size_t i = 0; i < N; ++i) bindColumn(st, static_cast<int>(i + 1), *item, columns[i]);
        if (!st.run()) {
            logFailure("write failed", db->errorMessage());
            all = false;
        }
    }
    return all;
}

bool runOnce(SqliteConnection* db, std::string_view sql, std::initializer_list<std::optional<std::string_view>> args) {
    if (!db) return false;
    SqliteStatement st(db->handle(), sql);
    int index = 1;
    for (const auto& arg : args) {
        if (arg)
            st.bindText(index++, *arg);
        else
            st.bindNull(index++);
    }
    if (!st.run()) {
        logFailure("statement failed", db->errorMessage());
        return false;
    }
    return true;
}

}  // namespace

// One operation: the lock, the prepared file and an open connection, held
// until the operation ends. db() is null when the file could not be opened.
class ZorvoDBClient::Session {
public:
    explicit Session(ZorvoDBClient& client) : guard_(client.lock_) {
        const std::string path = databasePath();
        if (path != client.preparedPath_ || !platform::fs_util::exists(path)) client.prepare(path);
        std::string error;
        db_ = SqliteConnection::open(path, &error);
        if (!db_) logFailure("database open failed", path + ": " + error);
    }
    SqliteConnection* db() const { return db_.get(); }

private:
    std::lock_guard<std::recursive_mutex> guard_;
    std::unique_ptr<SqliteConnection> db_;
};

ZorvoDBClient& ZorvoDBClient::sharedClient() {
    static ZorvoDBClient client;
    return client;
}

ZorvoDBClient::ZorvoDBClient() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    prepare(databasePath());
}

std::string ZorvoDBClient::databasePath() {
    return platform::fs_util::join(platform::AppHome::documents(), kFileName);
}

namespace {
// The file holds delivery addresses and contacts: like the settings file, it
// is its owner's alone, whether it is new, seeded or left by an earlier run.
// SQLite gives its journal the file's permissions.
void restrictToOwner(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return;  // the open that follows reports it
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
}
}  // namespace

void ZorvoDBClient::prepare(const std::string& path) {
    if (!platform::fs_util::exists(path)) {
        if (auto seed = platform::AppHome::resourcePath(kFileName)) {
            // Through a temporary name, so a broken copy never stands as the file.
            const std::string partial = path + ".copying";
            std::error_code ec;
            if (platform::fs_util::copyFile(*seed, partial)) std::filesystem::rename(partial, path, ec);
            std::filesystem::remove(partial, ec);
        }
    }
    restrictToOwner(path);
    auto db = SqliteConnection::open(path, nullptr);
    if (!db) return;  // the operation that follows reports it
    bool created = true;
    for (const char* sql : kSchema) created = db->exec(sql) && created;
    if (!created) logFailure("creating the tables failed", db->errorMessage());
    preparedPath_ = path;
}

auto ZorvoDBClient::getClassNoticeListWithClassCode(const std::string& classCode) -> List<ClassNotice> {
    Session s(*this);
    return readRows(s.db(), "select * from Class_notice where classCode = ?", {classCode}, kClassNoticeColumns);
}

bool ZorvoDBClient::setClassNoticeToDB(const std::vector<std::shared_ptr<ClassNotice>>& notices) {
    Session s(*this);
    return writeRows(s.db(),
                     "replace into Class_notice "
                     "(content,createTime,noticeId,title,tchCode,noticeCode,classCode,type,isvalid,authorName,objCode) "
                     "values (?,?,?,?,?,?,?,?,?,?,?)",
                     notices, kClassNoticeColumns);
}

bool ZorvoDBClient::deleteClassNoticeWithClassCode(const std::string& classCode) {
    Session s(*this);
    return runOnce(s.db(), "delete from Class_notice where classCode = ?", {classCode});
}

auto ZorvoDBClient::getSchoolPostListWithSchoolCode(const std::string& schoolCode, const std::string& postType)
    -> List<SchoolPost> {
    Session s(*this);
    return readRows(s.db(), "select * from school_square where schCode = ? and postType = ?", {schoolCode, postType},
                    kSchoolPostColumns);
}

bool ZorvoDBClient::setSchoolPostToDB(const std::vector<std::shared_ptr<SchoolPost>>& posts) {
    Session s(*this);
    return writeRows(s.db(),
                     "replace into school_square "
                     "(content,createTime,title,postType,tchCode,authorName,schPostCode,schCode,isvalid,schPostId,"
                     "postComment,noticeType,prjCode,image) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                     posts, kSchoolPostColumns);
}

bool ZorvoDBClient::deleteSchoolPostWithSchoolCode(const std::string& schoolCode) {
    Session s(*this);
    return runOnce(s.db(), "delete from school_square where schCode = ?", {schoolCode});
}

auto ZorvoDBClient::getSchoolMienListWithSchoolCode(const std::string& schoolCode) -> List<SchoolMien> {
    Session s(*this);
    return readRows(s.db(), "select * from School_mien where schCode = ?", {schoolCode}, kSchoolMienColumns);
}

bool ZorvoDBClient::setSchoolMienToDB(const std::vector<std::shared_ptr<SchoolMien>>& miens) {
    Session s(*this);
    return writeRows(s.db(),
                     "replace into School_mien "
                     "(schMienId,content,createTime,title,tchCode,schMienCode,image,digest,schCode,isvalid) "
                     "values (?,?,?,?,?,?,?,?,?,?)",
                     miens, kSchoolMienColumns);
}

bool ZorvoDBClient::deleteSchoolMienWithSchoolCode(const std::string& schoolCode) {
    Session s(*this);
    return runOnce(s.db(), "delete from School_mien where schCode = ?", {schoolCode});
}

auto ZorvoDBClient::getNoticeListWithClassCode(const std::string& classCode, const std::string& schoolCode)
    -> List<HomeNotice> {
    Session s(*this);
    auto notices = readRows(s.db(), "select * from Home_notice where schCode = ? and classCode = ?",
                            {schoolCode, classCode}, kHomeNoticeColumns);
    // A notice carries the sizes of its card, measured when it is made.
    if (notices) {
        for (const auto& notice : *notices) notice->computeSize();
    }
    return notices;
}

bool ZorvoDBClient::setNoticeToDB(const std::vector<std::shared_ptr<HomeNotice>>& notices) {
    Session s(*this);
    return writeRows(s.db(),
                     "replace into Home_notice "
                     "(createTime,noticeCode,type,schCode,isvalid,content,noticeId,title,tchCode,objCode,classCode,"
                     "writer,noticeType) values (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                     notices, kHomeNoticeColumns);
}

bool ZorvoDBClient::deleteNoticeWithClassCode(const std::string& classCode, const std::string& schoolCode) {
    Session s(*this);
    return runOnce(s.db(), "delete from Home_notice where schCode = ? and classCode = ?", {schoolCode, classCode});
}

auto ZorvoDBClient::getContacts() -> List<ContactManInfo> {
    Session s(*this);
    return readRows(s.db(), "select * from contact_info", {}, kContactColumns);
}

bool ZorvoDBClient::setContactToDB(const std::shared_ptr<ContactManInfo>& contact) {
    Session s(*this);
    return writeRows(s.db(), "replace into contact_info (objId,name,tel,address) values (?,?,?,?)", {contact},
                     kContactColumns);
}

bool ZorvoDBClient::deleteContactFromDB(const std::optional<std::string>& objId) {
    Session s(*this);
    std::optional<std::string_view> arg;
    if (objId) arg = *objId;
    return runOnce(s.db(), "delete from contact_info where objId = ?", {arg});
}
