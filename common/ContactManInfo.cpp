/*
 * Names the four optional members of a stored delivery address under the keys used to store them.
 */
#include "common/ContactManInfo.h"

namespace {
const ModelField<ContactManInfo> kContactManInfoFields[] = {
    {"objId", &ContactManInfo::objId},
    {"name", &ContactManInfo::name},
    {"tel", &ContactManInfo::tel},
    {"address", &ContactManInfo::address},
};
}  // namespace

FieldTable<ContactManInfo> ContactManInfo::fields() {
    return kContactManInfoFields;
}
