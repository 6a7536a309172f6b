// Reference counting, texts, Booleans, numbers and UUIDs of the runtime's Core Foundation.
#include "platform/coreaudio/runtime/CFObject.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <variant>
#include <vector>

using namespace pf::coreaudio::detail;

// Implements the shared life cycle and the value types that hosts and plug-ins exchange as opaque
// references. Each create call returns a new object holding one reference, CFRetain and CFRelease
// move that count, and the release that takes it to zero deletes the object. Getters first pass
// through the checked cast, which stops the program on a null or mistyped reference, then read
// fields that are const after construction, so reading needs no lock. Constant texts and UUIDs
// live in mutex-guarded tables and, like the two Booleans, are immortal.
struct CFBooleanObject : CFObjectBase {
    explicit CFBooleanObject(bool v) : CFObjectBase(kBoolean, Lifetime::immortal), value(v) {}
    const bool value;
};

// Holds either a whole number or a real. Narrower integers are widened before they get here, so
// the other functions handle just these two cases.
struct CFNumberObject : CFObjectBase {
    explicit CFNumberObject(std::variant<SInt64, Float64> v) : CFObjectBase(kNumber), value(v) {}
    const std::variant<SInt64, Float64> value;
};

struct CFUUIDObject : CFObjectBase {
    CFUUIDObject(CFUUIDBytes b, Lifetime lifetime) : CFObjectBase(kUUID, lifetime), bytes(b) {}
    const CFUUIDBytes bytes;
};

namespace pf::coreaudio::detail {

void fail(const char* function, const char* what) {
    std::fprintf(stderr, "%s: %s\n", function, what);
    std::abort();
}

// The cast from an untyped pointer does no adjustment, so CFObjectBase must stay the first base of
// every object type; otherwise typeID would be read from the wrong place.
const CFObjectBase* base(CFTypeRef object, const char* function) {
    if (!object) fail(function, "null object");
    return static_cast<const CFObjectBase*>(object);
}

} // namespace pf::coreaudio::detail

namespace {

// The only two Boolean objects here, which is why CFEqual can settle Booleans by address alone.
const CFBooleanObject s_true(true);
const CFBooleanObject s_false(false);

bool sameBytes(const CFUUIDBytes& a, const CFUUIDBytes& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Compares across the two stored kinds by widening both to long double, so the integer 3 equals
// the real 3.0. Two separate NaN numbers are unequal.
bool equalNumbers(const CFNumberObject& a, const CFNumberObject& b) {
    auto real = [](const CFNumberObject& n) {
        return std::visit([](auto v) { return static_cast<long double>(v); }, n.value);
    };
    return real(a) == real(b);
}

} // namespace

extern "C" {

const CFBooleanRef kCFBooleanTrue = &s_true;
const CFBooleanRef kCFBooleanFalse = &s_false;

CFTypeRef CFRetain(CFTypeRef object) {
    const CFObjectBase* b = base(object, "CFRetain");
    // Relaxed order is enough, since the caller already holds a reference and nothing is read on
    // the strength of the new count. Immortal objects must be skipped: s_true and s_false are
    // really const, so writing to them would be undefined.
    if (!b->immortal) const_cast<CFObjectBase*>(b)->refCount.fetch_add(1, std::memory_order_relaxed);
    return object;
}

void CFRelease(CFTypeRef object) {
    const CFObjectBase* b = base(object, "CFRelease");
    if (b->immortal) return;
    auto* mutableBase = const_cast<CFObjectBase*>(b);
    // Acquire-release order makes whatever other threads did with the object before their own
    // release visible to the thread that deletes it.
    CFIndex before = mutableBase->refCount.fetch_sub(1, std::memory_order_acq_rel);
    if (before <= 0) fail("CFRelease", "object released more often than retained");
    // A previous count of 1 means this was the last reference. The virtual destructor then runs
    // the full type's cleanup; a URL releases its string there.
    if (before == 1) delete mutableBase;
}

CFIndex CFGetRetainCount(CFTypeRef object) {
    const CFObjectBase* b = base(object, "CFGetRetainCount");
    return b->immortal ? std::numeric_limits<CFIndex>::max() : b->refCount.load();
}

CFTypeID CFGetTypeID(CFTypeRef object) {
    return base(object, "CFGetTypeID")->typeID;
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
    // Null is answered rather than treated as fatal, and two nulls are not equal. The address test
    // that follows makes an object equal to itself, even a number holding NaN.
    if (!a || !b) return false;
    if (a == b) return true;
    const CFObjectBase* x = base(a, "CFEqual");
    const CFObjectBase* y = base(b, "CFEqual");
    if (x->typeID != y->typeID) return false;
    switch (x->typeID) {
    case kString:
        return static_cast<const CFStringObject*>(x)->text == static_cast<const CFStringObject*>(y)->text;
    case kNumber:
        return equalNumbers(*static_cast<const CFNumberObject*>(x), *static_cast<const CFNumberObject*>(y));
    case kUUID:
        return sameBytes(static_cast<const CFUUIDObject*>(x)->bytes,
                         static_cast<const CFUUIDObject*>(y)->bytes);
    case kURL:
        return static_cast<const CFURLObject*>(x)->string->text ==
               static_cast<const CFURLObject*>(y)->string->text;
    default:
        return false; // Booleans, bundles and allocators are equal only to themselves
    }
}

CFTypeID CFStringGetTypeID() {
    return kString;
}
CFTypeID CFBooleanGetTypeID() {
    return kBoolean;
}
CFTypeID CFNumberGetTypeID() {
    return kNumber;
}
CFTypeID CFUUIDGetTypeID() {
    return kUUID;
}
CFTypeID CFURLGetTypeID() {
    return kURL;
}

// Interns by content: the same text yields the same object on each call. The map owns objects
// through unique_ptr, so references already handed out stay put when it rehashes.
CFStringRef CFStringMakeConstant(const char* text) {
    static std::mutex s_mutex; // guards s_interned
    static std::unordered_map<std::string, std::unique_ptr<CFStringObject>> s_interned;
    if (!text) fail("CFSTR", "null text");
    std::lock_guard lock(s_mutex);
    auto& slot = s_interned[text];
    if (!slot) slot = std::make_unique<CFStringObject>(text, Lifetime::immortal);
    return slot.get();
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
    if (!text || encoding != kCFStringEncodingUTF8) return nullptr;
    return new CFStringObject(text, Lifetime::counted);
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef, CFDictionaryRef, CFStringRef format, ...) {
    const char* pattern = as<CFStringObject>(format, kString, "CFStringCreateWithFormat")->text.c_str();
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy, taken beforehand.
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text;
    if (length >= 0) {
        // One extra byte leaves room for the terminator vsnprintf writes, and pop_back removes it
        // again. Pattern "ab%d" with 7 measures 3, resizes to 4 and ends as the 3 characters
        // "ab7".
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), pattern, again);
        text.pop_back();
    }
    va_end(again);
    if (length < 0) return nullptr;
    return new CFStringObject(std::move(text), Lifetime::counted);
}

CFIndex CFStringGetLength(CFStringRef text) {
    return static_cast<CFIndex>(as<CFStringObject>(text, kString, "CFStringGetLength")->text.size());
}

// The pointer belongs to the string object and is valid only while that object lives.
const char* CFStringGetCStringPtr(CFStringRef text, CFStringEncoding encoding) {
    const auto* s = as<CFStringObject>(text, kString, "CFStringGetCStringPtr");
    return encoding == kCFStringEncodingUTF8 ? s->text.c_str() : nullptr;
}

Boolean CFStringGetCString(CFStringRef text, char* buffer, CFIndex size, CFStringEncoding encoding) {
    const auto* s = as<CFStringObject>(text, kString, "CFStringGetCString");
    // The size must also cover the terminator: "abc" needs 4, and a size of 3 fails with the
    // buffer untouched.
    if (!buffer || encoding != kCFStringEncodingUTF8 || size <= static_cast<CFIndex>(s->text.size()))
        return false;
    std::memcpy(buffer, s->text.c_str(), s->text.size() + 1);
    return true;
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags) {
    int order = as<CFStringObject>(a, kString, "CFStringCompare")
                    ->text.compare(as<CFStringObject>(b, kString, "CFStringCompare")->text);
    return order < 0 ? kCFCompareLessThan : order > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
    return as<CFBooleanObject>(boolean, kBoolean, "CFBooleanGetValue")->value;
}

// Copies the value out of the caller's memory. A null value or a type outside these three gives
// null.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value) {
    if (!value) return nullptr;
    switch (type) {
    case kCFNumberSInt32Type:
        return new CFNumberObject(SInt64{*static_cast<const SInt32*>(value)});
    case kCFNumberSInt64Type:
        return new CFNumberObject(*static_cast<const SInt64*>(value));
    case kCFNumberFloat64Type:
        return new CFNumberObject(*static_cast<const Float64*>(value));
    }
    return nullptr;
}

// For integer types the result tells whether the conversion was exact, but the output is written
// either way. Reading 2.5 as SInt64 stores 2 and returns false; NaN stores 0 and returns false.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value) {
    const auto* n = as<CFNumberObject>(number, kNumber, "CFNumberGetValue");
    if (!value) return false;
    if (type == kCFNumberFloat64Type) {
        *static_cast<Float64*>(value) = std::visit([](auto v) { return static_cast<Float64>(v); }, n->value);
        return true;
    }
    SInt64 whole = 0;
    bool exact = true;
    if (const auto* real = std::get_if<Float64>(&n->value)) {
        // The bound sits just below 2^63, about 9.223e18, so the cast to SInt64 cannot overflow.
        bool inRange = std::fabs(*real) < 9.2e18; // false for NaN too: converting it would be undefined
        whole = inRange ? static_cast<SInt64>(*real) : 0;
        exact = inRange && static_cast<Float64>(whole) == *real;
    } else {
        whole = std::get<SInt64>(n->value);
    }
    if (type == kCFNumberSInt64Type) {
        *static_cast<SInt64*>(value) = whole;
        return exact;
    }
    if (type != kCFNumberSInt32Type) return false;
    *static_cast<SInt32*>(value) = static_cast<SInt32>(whole);
    // The stored value was already narrowed, so the range test uses the wide one: 4294967301
    // stores 5 and returns false.
    return exact && whole >= std::numeric_limits<SInt32>::min() &&
           whole <= std::numeric_limits<SInt32>::max();
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes) {
    return new CFUUIDObject(bytes, Lifetime::counted);
}

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, UInt8 b0, UInt8 b1, UInt8 b2, UInt8 b3, UInt8 b4,
                                         UInt8 b5, UInt8 b6, UInt8 b7, UInt8 b8, UInt8 b9, UInt8 b10,
                                         UInt8 b11, UInt8 b12, UInt8 b13, UInt8 b14, UInt8 b15) {
    static std::mutex s_mutex; // guards s_constants
    static std::vector<std::unique_ptr<CFUUIDObject>> s_constants;
    const CFUUIDBytes bytes{b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15};
    std::lock_guard lock(s_mutex);
    // A linear search makes equal bytes share one object. The vector holds pointers, so its growth
    // does not move the objects callers already have.
    for (const auto& known : s_constants)
        if (sameBytes(known->bytes, bytes)) return known.get();
    s_constants.push_back(std::make_unique<CFUUIDObject>(bytes, Lifetime::immortal));
    return s_constants.back().get();
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid) {
    return as<CFUUIDObject>(uuid, kUUID, "CFUUIDGetUUIDBytes")->bytes;
}

} // extern "C"
