#include "common/ZorvoDBClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/ClassNotice.h"
#include "common/ContactManInfo.h"
#include "common/HomeNotice.h"
#include "common/SchoolMien.h"
#include "common/SchoolPost.h"
#include "common/detail/SqliteConnection.h"
#include "platform/AppHome.h"
#include "platform/Log.h"

using dbdetail::SqliteConnection;
using dbdetail::SqliteStatement;

namespace {

constexpr const char* kFileName = "TS_data.sqlite";

// The tables. Each keeps one model, its columns being the model's fields in
// the order of its field table (common/ModelFields.h): TEXT, or INTEGER for
// a number (Class_notice.noticeId). The unique key decides what "replace
// into" overwrites: an item of a list is keyed by its owner and its own code,
// so the same item code under two classes or schools keeps two rows, and an
// item without a code (stored as NULL) never overwrites another one. A key
// of one column is written as that column's constraint, as files made
// earlier have it.
template <class M>
struct CacheTable {
    std::string name;
    std::vector<std::string_view> uniqueKey;
};

const CacheTable<ClassNotice> kClassNotices{"Class_notice", {"classCode", "noticeCode"}};
const CacheTable<SchoolPost> kSchoolPosts{"school_square", {"schCode", "schPostCode"}};
const CacheTable<SchoolMien> kSchoolMiens{"School_mien", {"schCode", "schMienCode"}};
const CacheTable<HomeNotice> kHomeNotices{"Home_notice", {"schCode", "classCode", "noticeCode"}};
const CacheTable<ContactManInfo> kContacts{"contact_info", {"objId"}};

template <class M>
std::string_view columnType(const ModelField<M>& field) {
    return std::holds_alternative<std::int64_t M::*>(field.member) ? "INTEGER" : "TEXT";
}

// Texts joined with ", ".
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += ", ";
        text += part;
    }
    return text;
}

template <class M>
std::string createSql(const CacheTable<M>& table) {
    const bool columnKey = table.uniqueKey.size() == 1;
    std::vector<std::string> definitions;
    for (const ModelField<M>& field : M::fields()) {
        std::string definition = std::string(field.name) + " " + std::string(columnType(field));
        if (columnKey && field.name == table.uniqueKey.front()) definition += " UNIQUE";
        definitions.push_back(std::move(definition));
    }
    if (!columnKey) {
        definitions.push_back("UNIQUE (" + joined({table.uniqueKey.begin(), table.uniqueKey.end()}) + ")");
    }
    return "CREATE TABLE IF NOT EXISTS " + table.name + " (" + joined(definitions) + ")";
}

template <class M>
std::string insertSql(const CacheTable<M>& table) {
    std::string columns, values;
    for (const ModelField<M>& field : M::fields()) {
        if (!columns.empty()) {
            columns += ',';
            values += ',';
        }
        columns += field.name;
        values += '?';
    }
    return "replace into " + table.name + " (" + columns + ") values (" + values + ")";
}

template <class M>
std::string selectSql(const CacheTable<M>& table, std::string_view where) {
    std::string sql = "select * from " + table.name;
    if (!where.empty()) (sql += " where ") += where;
    return sql;
}

void logFailure(const char* what, std::string_view detail) {
    platform::log("ZorvoDBClient: " + std::string(what) + ": " + std::string(detail));
}

template <class M>
void bindColumn(SqliteStatement& st, int index, const M& model, const ModelField<M>& column) {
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
        column.member);
}

template <class M>
void readColumn(const SqliteStatement& st, M& model, const ModelField<M>& column) {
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
        column.member);
}

template <class M>
ZorvoDBClient::List<M> readRows(SqliteConnection* db, const CacheTable<M>& table, std::string_view where,
                                std::initializer_list<std::string_view> args) {
    if (!db) return std::nullopt;
    std::vector<std::shared_ptr<M>> rows;
    SqliteStatement st(*db, selectSql(table, where));
    if (!st.ok()) {
        logFailure("statement failed", db->errorMessage());
        return rows;
    }
    int index = 1;
    for (std::string_view arg : args) st.bindText(index++, arg);
    while (st.step()) {
        auto model = std::make_shared<M>();
        for (const ModelField<M>& column : M::fields()) readColumn(st, *model, column);
        rows.push_back(std::move(model));
    }
    if (st.failed()) logFailure("read failed", db->errorMessage());
    return rows;
}

template <class M>
bool writeRows(SqliteConnection* db, const CacheTable<M>& table, const std::vector<std::shared_ptr<M>>& items) {
    if (!db) return false;
    const FieldTable<M> columns = M::fields();
    SqliteStatement st(*db, insertSql(table));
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
        for (std::size_t i = 0; i < columns.size(); ++i) bindColumn(st, static_cast<int>(i + 1), *item, columns[i]);
        if (!st.run()) {
            logFailure("write failed", db->errorMessage());
            all = false;
        }
    }
    return all;
}

template <class M>
bool deleteRows(SqliteConnection* db, const CacheTable<M>& table, std::string_view where,
                std::initializer_list<std::optional<std::string_view>> args) {
    if (!db) return false;
    SqliteStatement st(*db, "delete from " + table.name + " where " + std::string(where));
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
namespace {
// A damaged file (not a database, or damaged pages) is moved aside, kept
// under "<file>.damaged" (or "<file>.damaged-<n>" when that is taken) for
// whoever wants to look at it, so a fresh store can start in its place.
// True when it was moved.
bool setAsideDamaged(const std::string& path, const std::string& error) {
    std::string aside = path + ".damaged";
    for (int n = 2; platform::fs_util::exists(aside); ++n) aside = path + ".damaged-" + std::to_string(n);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) return false;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
    platform::log("ZorvoDBClient: damaged database set aside as " + aside + " (" + error + ")");
    return true;
}
}  // namespace

class ZorvoDBClient::Session {
public:
    explicit Session(ZorvoDBClient& client) : client_(client), guard_(client.lock_) {
        client.lock_.assertHeld();  // by guard_, for the session's life
        const std::string path = databasePath();
        if (path != client.preparedPath_ || !platform::fs_util::exists(path)) client.prepare(path);
        std::string error;
        bool damaged = false;
        db_ = SqliteConnection::open(path, &error, &damaged);
        // Damaged since it was prepared: a fresh store takes its place.
        if (!db_ && damaged && setAsideDamaged(path, error)) {
            client.prepare(path);
            db_ = SqliteConnection::open(path, &error);
        }
        if (!db_) logFailure("database open failed", path + ": " + error);
    }
    SqliteConnection* db() const { return db_.get(); }

    // When a statement found the file damaged: the file is set aside and a
    // fresh store opened in its place. True when the operation should run
    // again, on the fresh store.
    bool startFreshIfDamaged() {
        client_.lock_.assertHeld();
        if (!db_ || !db_->damaged()) return false;
        const std::string error = db_->errorMessage();
        db_.reset();
        const std::string path = databasePath();
        if (!setAsideDamaged(path, error)) return false;
        client_.prepare(path);
        std::string openError;
        db_ = SqliteConnection::open(path, &openError);
        if (!db_) logFailure("database open failed", path + ": " + openError);
        return db_ != nullptr;
    }

private:
    ZorvoDBClient& client_;
    std::lock_guard<platform::RecursiveMutex> guard_;
    std::unique_ptr<SqliteConnection> db_;
};

template <class Work>
auto ZorvoDBClient::inSession(Work work) {
    Session s(*this);
    auto result = work(s.db());
    if (s.startFreshIfDamaged()) result = work(s.db());
    return result;
}

ZorvoDBClient& ZorvoDBClient::sharedClient() {
    static ZorvoDBClient client;
    return client;
}

ZorvoDBClient::ZorvoDBClient() {
    platform::RecursiveMutexLock guard(lock_);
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
    std::string error;
    bool damaged = false;
    // The first opening also reads every page: damaged table pages are found
    // here, not only a damaged header.
    auto db = SqliteConnection::open(path, &error, &damaged, true);
    if (!db && damaged && setAsideDamaged(path, error)) {
        restrictToOwner(path);  // a fresh, empty store in its place
        db = SqliteConnection::open(path, &error);
    }
    if (!db) return;  // the operation that follows reports it
    bool created = true;
    for (const std::string& sql : {createSql(kClassNotices), createSql(kSchoolPosts), createSql(kSchoolMiens),
                                   createSql(kHomeNotices), createSql(kContacts)}) {
        created = db->exec(sql.c_str()) && created;
    }
    if (!created) logFailure("creating the tables failed", db->errorMessage());
    preparedPath_ = path;
}

auto ZorvoDBClient::getClassNoticeListWithClassCode(const std::string& classCode) -> List<ClassNotice> {
    return inSession([&](SqliteConnection* db) { return readRows(db, kClassNotices, "classCode = ?", {classCode}); });
}

bool ZorvoDBClient::setClassNoticeToDB(const std::vector<std::shared_ptr<ClassNotice>>& notices) {
    return inSession([&](SqliteConnection* db) { return writeRows(db, kClassNotices, notices); });
}

bool ZorvoDBClient::deleteClassNoticeWithClassCode(const std::string& classCode) {
    return inSession([&](SqliteConnection* db) { return deleteRows(db, kClassNotices, "classCode = ?", {classCode}); });
}

auto ZorvoDBClient::getSchoolPostListWithSchoolCode(const std::string& schoolCode, const std::string& postType)
    -> List<SchoolPost> {
    return inSession([&](SqliteConnection* db) {
        return readRows(db, kSchoolPosts, "schCode = ? and postType = ?", {schoolCode, postType});
    });
}

bool ZorvoDBClient::setSchoolPostToDB(const std::vector<std::shared_ptr<SchoolPost>>& posts) {
    return inSession([&](SqliteConnection* db) { return writeRows(db, kSchoolPosts, posts); });
}

bool ZorvoDBClient::deleteSchoolPostWithSchoolCode(const std::string& schoolCode) {
    return inSession([&](SqliteConnection* db) { return deleteRows(db, kSchoolPosts, "schCode = ?", {schoolCode}); });
}

auto ZorvoDBClient::getSchoolMienListWithSchoolCode(const std::string& schoolCode) -> List<SchoolMien> {
    return inSession([&](SqliteConnection* db) { return readRows(db, kSchoolMiens, "schCode = ?", {schoolCode}); });
}

bool ZorvoDBClient::setSchoolMienToDB(const std::vector<std::shared_ptr<SchoolMien>>& miens) {
    return inSession([&](SqliteConnection* db) { return writeRows(db, kSchoolMiens, miens); });
}

bool ZorvoDBClient::deleteSchoolMienWithSchoolCode(const std::string& schoolCode) {
    return inSession([&](SqliteConnection* db) { return deleteRows(db, kSchoolMiens, "schCode = ?", {schoolCode}); });
}

auto ZorvoDBClient::getNoticeListWithClassCode(const std::string& classCode, const std::string& schoolCode)
    -> List<HomeNotice> {
    auto notices = inSession([&](SqliteConnection* db) {
        return readRows(db, kHomeNotices, "schCode = ? and classCode = ?", {schoolCode, classCode});
    });
    // A notice carries the sizes of its card, measured when it is made.
    if (notices) {
        for (const auto& notice : *notices) notice->computeSize();
    }
    return notices;
}

bool ZorvoDBClient::setNoticeToDB(const std::vector<std::shared_ptr<HomeNotice>>& notices) {
    return inSession([&](SqliteConnection* db) { return writeRows(db, kHomeNotices, notices); });
}

bool ZorvoDBClient::deleteNoticeWithClassCode(const std::string& classCode, const std::string& schoolCode) {
    return inSession([&](SqliteConnection* db) {
        return deleteRows(db, kHomeNotices, "schCode = ? and classCode = ?", {schoolCode, classCode});
    });
}

auto ZorvoDBClient::getContacts() -> List<ContactManInfo> {
    return inSession([&](SqliteConnection* db) { return readRows(db, kContacts, "", {}); });
}

bool ZorvoDBClient::setContactToDB(const std::shared_ptr<ContactManInfo>& contact) {
    return inSession([&](SqliteConnection* db) { return writeRows(db, kContacts, {contact}); });
}

bool ZorvoDBClient::deleteContactFromDB(const std::optional<std::string>& objId) {
    std::optional<std::string_view> arg;
    if (objId) arg = *objId;
    return inSession([&](SqliteConnection* db) { return deleteRows(db, kContacts, "objId = ?", {arg}); });
}
