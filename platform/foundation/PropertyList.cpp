// Conversion between pf::Value and libplist nodes, and atomic property-list files.
#include "platform/foundation/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PlistCheck.h"
#include "platform/foundation/Text.h"

namespace pf {

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

struct MallocFree {
    void operator()(void* p) const { std::free(p); }
};

// Seconds between 1970-01-01 and 2001-01-01, the epoch of property-list dates.
constexpr double kPlistEpochOffset = 978307200.0;
// Nesting deeper than this is refused instead of risking the stack on hostile input.
constexpr int kMaxDepth = 512;

// `where` is the key path of the node ("root", "root.servers[2]") for error messages.
Result<Value> fromNode(plist_t node, const std::string& where, int depth);

Result<Value> fromDict(plist_t node, const std::string& where, int depth) {
    Dictionary dictionary;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    std::unique_ptr<void, MallocFree> iteratorOwner(iterator);
    for (;;) {
        char* rawKey = nullptr;
        plist_t child = nullptr;
        plist_dict_next_item(node, iterator, &rawKey, &child);
        std::unique_ptr<char, MallocFree> key(rawKey);
        if (!child) break;
        std::string name = key ? key.get() : "";
        auto value = fromNode(child, where + "." + name, depth + 1);
        if (!value) return value.error();
        dictionary.set(std::move(name), std::move(value).value());
    }
    return Value(std::move(dictionary));
}

Result<Value> fromArray(plist_t node, const std::string& where, int depth) {
    Array array;
    array.reserve(plist_array_get_size(node));
    // Walked with an iterator: an array libplist parsed has no index, so asking for item n
    // walks n items, and a list of 125,000 entries took minutes.
    plist_array_iter iterator = nullptr;
    plist_array_new_iter(node, &iterator);
    std::unique_ptr<void, MallocFree> iteratorOwner(iterator);
    for (std::size_t i = 0;; ++i) {
        plist_t item = nullptr;
        plist_array_next_item(node, iterator, &item);
        if (!item) break;
        auto value = fromNode(item, where + "[" + std::to_string(i) + "]", depth + 1);
        if (!value) return value.error();
        array.push_back(std::move(value).value());
    }
    return Value(std::move(array));
}

// The value of a leaf node; null for a node Value cannot hold (a UID). It returns a Value, not
// a Result, so each case builds its value in place: with a temporary moved into a Result, g++ 12
// at -O3 takes the temporary's destruction for freeing a non-heap object (-Wfree-nonheap-object).
Value leafValue(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        std::uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return Value(static_cast<long long>(
            static_cast<std::int64_t>(u))); // libplist keeps negatives as two's complement
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return Value(std::string(text ? text : "", text ? length : 0));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
        return Value(bytes ? Data(begin, begin + length) : Data());
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0, micros = 0;
        plist_get_date_val(node, &seconds, &micros);
        return Value(Date{kPlistEpochOffset + seconds + micros / 1e6});
    }
    default:
        return Value();
    }
}

Result<Value> fromNode(plist_t node, const std::string& where, int depth) {
    if (depth > kMaxDepth)
        return Error{EINVAL, where + ": nested deeper than " + std::to_string(kMaxDepth) + " levels"};
    switch (plist_get_node_type(node)) {
    case PLIST_ARRAY:
        return fromArray(node, where, depth);
    case PLIST_DICT:
        return fromDict(node, where, depth);
    default:
        break;
    }
    Result<Value> leaf = leafValue(node);
    if (leaf->isNull()) return Error{EINVAL, where + ": unsupported property-list node (UID or key)"};
    return leaf;
}

// `depth` counts as fromNode counts it (the root is 0), so the writer refuses exactly the nesting
// the reader would refuse: a list it wrote must read back.
Result<PlistPtr> toNode(const Value& value, const std::string& where, int depth);

Result<PlistPtr> toContainer(const Value& value, const std::string& where, int depth) {
    if (const Array* array = value.asArray()) {
        PlistPtr node(plist_new_array());
        for (std::size_t i = 0; i < array->size(); ++i) {
            auto child = toNode((*array)[i], where + "[" + std::to_string(i) + "]", depth + 1);
            if (!child) return child.error();
            plist_array_append_item(node.get(), child->release()); // the array owns it now
        }
        return node;
    }
    PlistPtr node(plist_new_dict());
    for (const auto& [key, child] : *value.asDictionary()) {
        std::string place = where + "." + key;
        if (key.find('\0') != std::string::npos)
            return Error{EINVAL, place + ": a key holds a NUL character"};
        if (!isValidUtf8(key)) return Error{EINVAL, place + ": a key is not valid UTF-8"};
        auto childNode = toNode(child, place, depth + 1);
        if (!childNode) return childNode.error();
        plist_dict_set_item(node.get(), key.c_str(), childNode->release());
    }
    return node;
}

Result<PlistPtr> toDate(Date date, const std::string& where) {
    double sinceEpoch = date.secondsSince1970 - kPlistEpochOffset;
    double whole = std::floor(sinceEpoch);
    if (!std::isfinite(sinceEpoch) || whole < std::numeric_limits<std::int32_t>::min() ||
        whole > std::numeric_limits<std::int32_t>::max())
        return Error{EINVAL, where + ": date out of the range a property list can hold (1932-2069)"};
    auto micros = static_cast<std::int32_t>(std::lround((sinceEpoch - whole) * 1e6));
    auto seconds = static_cast<std::int32_t>(whole);
    if (micros == 1000000 && seconds < std::numeric_limits<std::int32_t>::max()) ++seconds, micros = 0;
    if (micros == 1000000) micros = 999999;
    return PlistPtr(plist_new_date(seconds, micros));
}

Result<PlistPtr> toNode(const Value& value, const std::string& where, int depth) {
    if (depth > kMaxDepth)
        return Error{EINVAL, where + ": nested deeper than " + std::to_string(kMaxDepth) + " levels"};
    switch (value.type()) {
    case Value::Type::null:
        return Error{EINVAL, where + ": null cannot be stored in a property list"};
    case Value::Type::boolean:
        return PlistPtr(plist_new_bool(*value.asBool() ? 1 : 0));
    case Value::Type::integer:
        return PlistPtr(plist_new_uint(static_cast<std::uint64_t>(*value.asInteger())));
    case Value::Type::real:
        return PlistPtr(plist_new_real(*value.asReal()));
    case Value::Type::string: {
        const std::string& text = *value.asString();
        if (text.find('\0') != std::string::npos)
            return Error{EINVAL, where + ": a text holds a NUL character"};
        if (!isValidUtf8(text)) return Error{EINVAL, where + ": a text is not valid UTF-8"};
        return PlistPtr(plist_new_string(text.c_str()));
    }
    case Value::Type::data: {
        const Data& data = *value.asData();
        return PlistPtr(plist_new_data(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    case Value::Type::date:
        return toDate(*value.asDate(), where);
    case Value::Type::array:
    case Value::Type::dictionary:
        return toContainer(value, where, depth);
    }
    return Error{EINVAL, where + ": unknown value type"};
}

// "1 MiB", or "1000 bytes" for a size that is no whole number of MiB.
std::string sizeText(std::size_t bytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

// What parse() checks before libplist sees the bytes; serialize() checks its output the same
// way, so a list this file writes is one it reads.
Result<void> checkBytes(std::string_view bytes, const std::string& name, std::size_t maxBytes) {
    if (bytes.empty()) return Error{EINVAL, name + ": empty, not a property list"};
    if (bytes.size() > std::min(maxBytes, PropertyList::kMaxBytes))
        return Error{EFBIG, name + ": larger than " + sizeText(std::min(maxBytes, PropertyList::kMaxBytes)) +
                                ", too large for a property list"};
    const bool binary = bytes.substr(0, 8) == "bplist00";
    // libplist recurses once per level when it frees a list, and unfolds shared binary
    // containers, so the shape is checked first, with room for the <plist> element and a leaf.
    PlistShape shape = binary ? checkBinaryPlist(bytes, kMaxDepth + 1) : checkXmlPlist(bytes, kMaxDepth + 2);
    switch (shape) {
    case PlistShape::safe:
        return {};
    case PlistShape::malformed:
        return Error{EINVAL, name + ": malformed binary property list (a key holds a NUL character, "
                                    "or the object table is broken)"};
    case PlistShape::tooDeep:
        return Error{EINVAL, name + ": nested deeper than " + std::to_string(kMaxDepth) + " levels"};
    case PlistShape::tooLarge:
        return Error{EINVAL, name + ": malformed binary property list (its containers are shared so "
                                    "that it unfolds into more values than it has bytes)"};
    }
    return {};
}

} // namespace

Result<Value> PropertyList::parse(std::string_view bytes, std::string_view source, std::size_t maxBytes) {
    std::string name(source);
    if (auto safe = checkBytes(bytes, name, maxBytes); !safe) return safe.error();
    const bool binary = bytes.substr(0, 8) == "bplist00";
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
    PlistPtr root(raw);
    if (!root) return Error{EINVAL, name + ": malformed " + (binary ? "binary" : "XML") + " property list"};
    auto value = fromNode(root.get(), "root", 0);
    if (!value) return Error{EINVAL, name + ": " + value.error().message};
    return value;
}

Result<std::string> PropertyList::serialize(const Value& value, PlistFormat format, std::size_t maxBytes) {
    auto root = toNode(value, "root", 0);
    if (!root) return root.error();
    char* raw = nullptr;
    std::uint32_t length = 0;
    if (format == PlistFormat::xml)
        plist_to_xml(root->get(), &raw, &length);
    else
        plist_to_bin(root->get(), &raw, &length);
    std::unique_ptr<char, MallocFree> bytes(raw);
    if (!bytes) return Error{EINVAL, "libplist could not serialise the property list"};
    std::string out(bytes.get(), length);
    if (auto readable = checkBytes(out, "the list as written", maxBytes); !readable) return readable.error();
    return out;
}

Result<Value> PropertyList::readFile(const std::filesystem::path& file, std::size_t maxBytes) {
    auto bytes = readWholeFile(file, std::min(maxBytes, kMaxBytes));
    if (!bytes) return bytes.error();
    return parse(*bytes, file.string(), maxBytes);
}

Result<void> PropertyList::writeFile(const std::filesystem::path& file, const Value& value,
                                     PlistFormat format, Flush flush, std::size_t maxBytes) {
    auto bytes = serialize(value, format, maxBytes);
    if (!bytes) return Error{bytes.error().code, file.string() + ": " + bytes.error().message};
    return writeFileAtomically(file, *bytes, flush);
}

} // namespace pf
