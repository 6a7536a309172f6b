// Inside the runtime: the common head of every Core Foundation object (type and reference
// count) and the checked casts from a CFTypeRef. Objects are made with `new` and freed by
// CFRelease when the count reaches zero; immortal ones (constant texts, Booleans, bundles, the
// malloc allocator) ignore retain and release.
#pragma once

#include <atomic>
#include <string>

#include "platform/coreaudio/CoreFoundation.h"

namespace pf::coreaudio::detail {

enum TypeID : CFTypeID { kString = 1, kBoolean, kNumber, kUUID, kURL, kBundle, kAllocator };
enum class Lifetime { counted, immortal };

struct CFObjectBase {
    explicit CFObjectBase(CFTypeID type, Lifetime lifetime = Lifetime::counted)
        : typeID(type), immortal(lifetime == Lifetime::immortal) {}
    virtual ~CFObjectBase() = default;
    const CFTypeID typeID;
    const bool immortal;
    std::atomic<CFIndex> refCount{1};
};

// Stops the program: a null or mistyped object is a programmer error, as on the platform.
[[noreturn]] void fail(const char* function, const char* what);

const CFObjectBase* base(CFTypeRef object, const char* function);

template <class T> const T* as(CFTypeRef object, CFTypeID type, const char* function) {
    const CFObjectBase* b = base(object, function);
    if (b->typeID != type) fail(function, "object of another type");
    return static_cast<const T*>(b);
}

} // namespace pf::coreaudio::detail

struct CFStringObject : pf::coreaudio::detail::CFObjectBase {
    CFStringObject(std::string value, pf::coreaudio::detail::Lifetime lifetime)
        : CFObjectBase(pf::coreaudio::detail::kString, lifetime), text(std::move(value)) {}
    const std::string text;
};

struct CFURLObject : pf::coreaudio::detail::CFObjectBase {
    explicit CFURLObject(std::string absolute)
        : CFObjectBase(pf::coreaudio::detail::kURL),
          string(new CFStringObject(std::move(absolute), pf::coreaudio::detail::Lifetime::counted)) {}
    ~CFURLObject() override { CFRelease(string); }
    const CFStringObject* const string; // owned
};
