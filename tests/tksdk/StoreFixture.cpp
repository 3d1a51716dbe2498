/*
 * Implements the store-test helpers. RawDb is a plain SQLite connection for reading or changing
 * rows outside the store. MakeUserFolder makes a user's folder and returns the store file's path.
 * StoreTest opens user "me"'s store under the home folder and wraps the store's save, page, list
 * and single-conversation calls.
 */
#include "StoreFixture.h"

#include "platform/AppHome.h"
#include "protocol-stack/tksdk/CoreUtils.h"

namespace storetest {

RawDb::RawDb(const std::string& path) {
    // Opens read-write without the create flag, so a missing file does not become a new database
    // here.
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
}

RawDb::~RawDb() {
    sqlite3_close_v2(db_);
}

bool RawDb::Exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == 0;
}

std::vector<std::string> RawDb::Column(const std::string& sql) {
    std::vector<std::string> values;
    sqlite3_stmt* stmt = nullptr;
    // A failed prepare yields the single value "prepare failed" rather than an empty list.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return {"prepare failed"};
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        values.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    sqlite3_finalize(stmt);
    return values;
}

int64_t RawDb::Int(const std::string& sql) {
    auto values = Column(sql);
    // Gives -999 for no row or a NULL first value; otherwise the text is parsed as a 64-bit
    // integer.
    return values.empty() || values[0] == "NULL" ? -999 : std::stoll(values[0]);
}

std::string RawDb::Text(const std::string& sql) {
    auto values = Column(sql);
    return values.empty() ? std::string("<no row>") : values[0];
}

std::string MakeUserFolder(const std::string& folder, const std::string& user) {
    // Creates only the folders; making the storage file is left to the store.
    MakeDirs(folder + "/" + user + "/", 0777);
    return folder + "/" + user + "/storage";
}

void StoreTest::SetUp() {
    PlatformTest::SetUp();
    folder_ = home_ + "/db/appkey";
    MakeUserFolder(folder_, "me");
    store_ = std::make_unique<CStorage>();
    ASSERT_TRUE(store_->Open(folder_, "me"));
}

void StoreTest::TearDown() {
    // Closes the store before the base teardown runs.
    store_.reset();
    PlatformTest::TearDown();
}

int64_t StoreTest::Receive(const std::string& target, int32_t category, const std::string& sender,
                           const std::string& text, int64_t sendTime, int32_t unreadFlag) {
    // A received message: direction 1, the given unread flag, send status 30.
    return store_->SaveMessage(target, category, std::string("TK:TxtMsg"), sender, text, std::nullopt, 1, unreadFlag,
                               30, 0, sendTime);
}

int64_t StoreTest::SendOwn(const std::string& target, int32_t category, const std::string& text, int32_t status) {
    // An own message: direction 0, read flag 1, the given status, send time 0.
    return store_->SaveMessage(target, category, std::string("TK:TxtMsg"), std::nullopt, text, std::string("push"), 0,
                               1, status, 0, 0);
}

std::string StoreTest::Paged(const std::string& target, int32_t category, int64_t beginId, int32_t count) {
    CTextBuffer out;
    store_->GetPagedMessage(target, category, beginId, count, out);
    return out.Text();
}

std::string StoreTest::List(const std::vector<int32_t>& categories) {
    CTextBuffer out;
    store_->GetConversationList(categories, out);
    return out.Text();
}

std::string StoreTest::One(const std::string& target, int32_t category) {
    CTextBuffer out;
    store_->GetConversation(target, category, out);
    return out.Text();
}

}  // namespace storetest
