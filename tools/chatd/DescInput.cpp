// Reading the account fields of a "desc" object.
#include "tools/chatd/DescInput.h"

#include "tools/chatd/Json.h"

namespace chatd {

namespace {

// A null object reads as one without the member, so a missing "photo" or "private" is no failure.
// An empty string that was given still sets `out`, which keeps it distinct from a field left out.
bool readOptional(const json_t* object, const char* key, std::optional<std::string>& out) {
    if (!object) return true;
    std::string value;
    Member found = readString(object, key, value);
    if (found == Member::present) out = std::move(value);
    return found != Member::wrongType;
}

} // namespace

bool readDescInput(const json_t* desc, DescInput& out) {
    if (!desc) return true;
    // json_object_get gives null for a non-object, so these reads may precede the type test. A
    // JSON null is a real value, not a null pointer, and is refused below.
    const json_t* card = json_object_get(desc, "public");
    const json_t* hidden = json_object_get(desc, "private");
    const json_t* photo = card ? json_object_get(card, "photo") : nullptr;
    if (!json_is_object(desc) || (card && !json_is_object(card)) || (hidden && !json_is_object(hidden)) ||
        (photo && !json_is_object(photo)))
        return false;
    out.hasPublic = card != nullptr;
    return readOptional(card, "fn", out.fn) && readOptional(photo, "data", out.photoData) &&
           readOptional(photo, "type", out.photoType) && readOptional(hidden, "comment", out.comment);
}

} // namespace chatd
