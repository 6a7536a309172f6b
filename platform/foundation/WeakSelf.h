// weakSelf(this): a weak pointer of the derived type, for callbacks that must not keep their
// owner alive. The object must already be owned by a shared_ptr.
#pragma once

#include <memory>

namespace pf {

template <class T>
std::weak_ptr<T> weakSelf(T* self) {
    return std::static_pointer_cast<T>(self->shared_from_this());
}

template <class T>
std::weak_ptr<const T> weakSelf(const T* self) {
    return std::static_pointer_cast<const T>(self->shared_from_this());
}

} // namespace pf
