// The account fields that the "desc" object of an acc or set request may carry:
// {"public": {"fn", "photo": {"data", "type"}}, "private": {"comment"}}, every part optional.
#pragma once

#include <jansson.h>

#include <optional>
#include <string>

namespace chatd {

struct DescInput {
    bool hasPublic = false; // a "public" object was given
    std::optional<std::string> fn;
    std::optional<std::string> photoData;
    std::optional<std::string> photoType;
    std::optional<std::string> comment;
};

// Reads `desc` (null: nothing given) into `out`. False, with `out` unusable, when desc, public,
// private or photo is not an object or one of the four fields is not a string.
bool readDescInput(const json_t* desc, DescInput& out);

} // namespace chatd
