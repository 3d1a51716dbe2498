// Fixtures for the store tests: a user's store in a temporary folder on the
// manual clock, and a raw SQLite connection to read what the store wrote.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "protocol-stack/tksdk/CStorage.h"
#include "support/PlatformFixture.h"

namespace storetest {

// A raw connection for checking rows behind the store's back.
class RawDb {
public:
    explicit RawDb(const std::string& path);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    bool Exec(const std::string& sql);
    // The first column of every row, as text ("NULL" for NULL).
    std::vector<std::string> Column(const std::string& sql);
    // The first column of the first row as an integer (-999 when none).
    int64_t Int(const std::string& sql);
    std::string Text(const std::string& sql);
    sqlite3* db() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Makes "<folder>/<user>/" and returns the store file's path.
std::string MakeUserFolder(const std::string& folder, const std::string& user);

class StoreTest : public testsupport::PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path() const { return folder_ + "/me/storage"; }
    // Saves a received text message in `target` (category) from `sender`.
    int64_t Receive(const std::string& target, int32_t category, const std::string& sender, const std::string& text,
                    int64_t sendTime, int32_t unreadFlag = 0);
    int64_t SendOwn(const std::string& target, int32_t category, const std::string& text, int32_t status = 10);
    std::string Paged(const std::string& target, int32_t category, int64_t beginId, int32_t count);
    std::string List(const std::vector<int32_t>& categories);
    std::string One(const std::string& target, int32_t category);

    std::string folder_;
    std::unique_ptr<CStorage> store_;
};

}  // namespace storetest
