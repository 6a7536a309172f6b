// Allocators of the runtime's Core Foundation: malloc by default, or a custom one the host sets
// as the process default (tests use a failing one to reach out-of-memory paths).
#include "platform/coreaudio/runtime/CFObject.h"

#include <cstdlib>
#include <mutex>

using namespace pf::coreaudio::detail;

struct CFAllocatorObject : CFObjectBase {
    CFAllocatorObject(const CFAllocatorContext& c, Lifetime lifetime)
        : CFObjectBase(kAllocator, lifetime), context(c) {}
    const CFAllocatorContext context;
};

namespace {

void* mallocAllocate(CFIndex size, CFOptionFlags, void*) {
    return size > 0 ? std::malloc(static_cast<std::size_t>(size)) : nullptr;
}

void mallocDeallocate(void* pointer, void*) {
    std::free(pointer);
}

const CFAllocatorObject s_malloc({0, nullptr, mallocAllocate, mallocDeallocate}, Lifetime::immortal);

std::mutex s_defaultMutex;            // guards s_default
CFAllocatorRef s_default = &s_malloc; // retained when custom

// The allocator to use, retained while it is used: another thread may change the default.
CFAllocatorRef retainResolved(CFAllocatorRef allocator, const char* function) {
    if (allocator)
        return static_cast<CFAllocatorRef>(CFRetain(as<CFAllocatorObject>(allocator, kAllocator, function)));
    std::lock_guard lock(s_defaultMutex);
    return static_cast<CFAllocatorRef>(CFRetain(s_default));
}

const CFAllocatorContext& contextOf(CFAllocatorRef allocator) {
    return static_cast<const CFAllocatorObject*>(
               static_cast<const CFObjectBase*>(static_cast<const void*>(allocator)))
        ->context;
}

} // namespace

extern "C" {

CFAllocatorRef CFAllocatorCreate(CFAllocatorRef, CFAllocatorContext* context) {
    if (!context || !context->allocate || !context->deallocate) return nullptr;
    return new CFAllocatorObject(*context, Lifetime::counted);
}

CFAllocatorRef CFAllocatorGetDefault() {
    std::lock_guard lock(s_defaultMutex);
    return s_default;
}

void CFAllocatorSetDefault(CFAllocatorRef allocator) {
    CFAllocatorRef next = allocator ? static_cast<CFAllocatorRef>(CFRetain(allocator)) : &s_malloc;
    CFAllocatorRef previous = nullptr;
    {
        std::lock_guard lock(s_defaultMutex);
        previous = s_default;
        s_default = next;
    }
    CFRelease(previous);
}

void* CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags hint) {
    if (size <= 0) return nullptr;
    CFAllocatorRef held = retainResolved(allocator, "CFAllocatorAllocate");
    void* pointer = contextOf(held).allocate(size, hint, contextOf(held).info);
    CFRelease(held);
    return pointer;
}

void CFAllocatorDeallocate(CFAllocatorRef allocator, void* pointer) {
    if (!pointer) return;
    CFAllocatorRef held = retainResolved(allocator, "CFAllocatorDeallocate");
    contextOf(held).deallocate(pointer, contextOf(held).info);
    CFRelease(held);
}

} // extern "C"
