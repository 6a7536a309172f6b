// Our stand-in for the few Core Foundation types an audio-server plug-in and its host use:
// reference-counted texts, numbers, Booleans, UUIDs, URLs, bundles and allocators, with
// CFRetain/CFRelease. Objects are shared between the host and its plug-ins (one runtime per
// process). Texts are UTF-8. Constant texts (CFSTR) and the two Booleans are never freed.
// Not offered: collections, run loops, formats with %@, any other encoding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/coreaudio/RuntimeExport.h"

using UInt8 = std::uint8_t;
using UInt16 = std::uint16_t;
using UInt32 = std::uint32_t;
using SInt32 = std::int32_t;
using UInt64 = std::uint64_t;
using SInt64 = std::int64_t;
using Float32 = float;
using Float64 = double;
using Boolean = unsigned char;
using OSStatus = SInt32;
using CFIndex = long;
using CFTypeID = unsigned long;
using CFOptionFlags = unsigned long;

extern "C" {

typedef const void* CFTypeRef;
typedef CFTypeRef CFPropertyListRef;
typedef const struct CFStringObject* CFStringRef;
typedef const struct CFUUIDObject* CFUUIDRef;
typedef const struct CFBooleanObject* CFBooleanRef;
typedef const struct CFNumberObject* CFNumberRef;
typedef const struct CFURLObject* CFURLRef;
typedef struct CFBundleObject* CFBundleRef;
typedef const struct CFAllocatorObject* CFAllocatorRef;
typedef const struct CFDictionaryObject* CFDictionaryRef; // named by the driver interface only

enum CFComparisonResult : CFIndex {
    kCFCompareLessThan = -1,
    kCFCompareEqualTo = 0,
    kCFCompareGreaterThan = 1
};

using CFStringEncoding = UInt32;
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

enum CFNumberType : CFIndex { kCFNumberSInt32Type = 3, kCFNumberSInt64Type = 4, kCFNumberFloat64Type = 6 };

// 16 raw bytes of a UUID, in text order (byte0 is the first two hex digits).
struct CFUUIDBytes {
    UInt8 byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7;
    UInt8 byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15;
};

// A custom allocator: `allocate` returns null on failure; `info` is passed back unchanged.
struct CFAllocatorContext {
    CFIndex version; // 0
    void* info;
    void* (*allocate)(CFIndex size, CFOptionFlags hint, void* info);
    void (*deallocate)(void* pointer, void* info);
};

// Null: the current default allocator (CFAllocatorSetDefault), else malloc/free.
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

PF_CA_EXPORT extern const CFBooleanRef kCFBooleanTrue;
PF_CA_EXPORT extern const CFBooleanRef kCFBooleanFalse;

// Objects. Create/Copy give the caller a reference to release; Get does not.
PF_CA_EXPORT CFTypeRef CFRetain(CFTypeRef object); // null is a programmer error
PF_CA_EXPORT void CFRelease(CFTypeRef object);     // null is a programmer error
PF_CA_EXPORT CFIndex CFGetRetainCount(CFTypeRef object);
PF_CA_EXPORT CFTypeID CFGetTypeID(CFTypeRef object);
PF_CA_EXPORT Boolean CFEqual(CFTypeRef a, CFTypeRef b); // false when either is null

PF_CA_EXPORT CFTypeID CFStringGetTypeID();
PF_CA_EXPORT CFTypeID CFBooleanGetTypeID();
PF_CA_EXPORT CFTypeID CFNumberGetTypeID();
PF_CA_EXPORT CFTypeID CFUUIDGetTypeID();
PF_CA_EXPORT CFTypeID CFURLGetTypeID();

// Texts.
PF_CA_EXPORT CFStringRef CFStringMakeConstant(const char* text); // interned, never freed
#define CFSTR(text) CFStringMakeConstant("" text "")
PF_CA_EXPORT CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text,
                                                   CFStringEncoding encoding);
// printf-style formatting of the format's text (no %@); null when the result cannot be made.
PF_CA_EXPORT CFStringRef CFStringCreateWithFormat(CFAllocatorRef allocator, CFDictionaryRef options,
                                                  CFStringRef format, ...);
PF_CA_EXPORT CFIndex CFStringGetLength(CFStringRef text); // in bytes of UTF-8
PF_CA_EXPORT const char* CFStringGetCStringPtr(CFStringRef text, CFStringEncoding encoding);
// Copies with a terminating zero; false when `size` is too small.
PF_CA_EXPORT Boolean CFStringGetCString(CFStringRef text, char* buffer, CFIndex size,
                                        CFStringEncoding encoding);
PF_CA_EXPORT CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options);

// Booleans and numbers.
PF_CA_EXPORT Boolean CFBooleanGetValue(CFBooleanRef boolean);
PF_CA_EXPORT CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* value);
// Converts to `type`; for the integer types false when the value does not fit exactly.
PF_CA_EXPORT Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value);

// UUIDs.
PF_CA_EXPORT CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef allocator, CFUUIDBytes bytes);
PF_CA_EXPORT CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef allocator, UInt8 b0, UInt8 b1, UInt8 b2,
                                                      UInt8 b3, UInt8 b4, UInt8 b5, UInt8 b6, UInt8 b7,
                                                      UInt8 b8, UInt8 b9, UInt8 b10, UInt8 b11, UInt8 b12,
                                                      UInt8 b13, UInt8 b14, UInt8 b15);
PF_CA_EXPORT CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);

// URLs and bundles. A bundle is found by identifier among those the host registered
// (pf::coreaudio::registerBundle); its resources are files in its resources directory.
PF_CA_EXPORT CFStringRef CFURLGetString(CFURLRef url); // "file://" + absolute path
PF_CA_EXPORT CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier);
// Null when the resource file does not exist. `type` and `subDirectory` may be null.
PF_CA_EXPORT CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef name, CFStringRef type,
                                              CFStringRef subDirectory);

// Allocators.
PF_CA_EXPORT CFAllocatorRef CFAllocatorCreate(CFAllocatorRef allocator, CFAllocatorContext* context);
PF_CA_EXPORT CFAllocatorRef CFAllocatorGetDefault();               // never null
PF_CA_EXPORT void CFAllocatorSetDefault(CFAllocatorRef allocator); // retains it; null: malloc again
PF_CA_EXPORT void* CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags hint);
PF_CA_EXPORT void CFAllocatorDeallocate(CFAllocatorRef allocator, void* pointer);

} // extern "C"
