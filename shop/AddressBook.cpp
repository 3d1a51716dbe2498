/*
 * Wraps the device cache's contact calls as address book operations. contacts, save and remove
 * pass straight through, while newObjId and defaultAddress add the id and seeding rules.
 */
#include "shop/AddressBook.h"

#include <set>

#include "common/LogInResult.h"
#include "common/ZorvoDBClient.h"

AddressBook::Addresses AddressBook::contacts() {
    // A failed read yields an empty list, not an error.
    return ZorvoDBClient::sharedClient().getContacts().value_or(Addresses{});
}

std::string AddressBook::newObjId(const Addresses& stored) {
    std::set<std::string> taken;
    for (const auto& c : stored)
        if (c && c->objId) taken.insert(*c->objId);
    // Example: with three stored ids 0001, 0002 and 0004, the loop tries 0004, finds it taken, and
    // returns 0005.
    for (std::size_t n = stored.size() + 1;; ++n) {
        std::string id = "000" + std::to_string(n);
        if (!taken.count(id)) return id;
    }
}

bool AddressBook::save(const std::shared_ptr<ContactManInfo>& contact) {
    return contact && ZorvoDBClient::sharedClient().setContactToDB(contact);
}

bool AddressBook::remove(const std::string& objId) {
    return ZorvoDBClient::sharedClient().deleteContactFromDB(objId);
}

std::shared_ptr<ContactManInfo> AddressBook::defaultAddress(const Parent* parent) {
    auto stored = contacts();
    // Only a non-null first entry is returned; an empty store or a null first entry leads to
    // seeding.
    if (!stored.empty() && stored.front()) return stored.front();
    auto seed = std::make_shared<ContactManInfo>();
    seed->objId = "0000";
    seed->name = parent ? parent->parentName : std::string();
    seed->tel = parent ? parent->mobilePhone : std::string();
    seed->address = parent ? parent->address : std::string();
    save(seed);
    return seed;
}
