// The root of everything that travels between the library's threads (thread-message payloads):
// held by std::shared_ptr and turned back into its concrete type with a checked downcast.
#pragma once

namespace hs::engine {

class HSObject {
public:
    virtual ~HSObject() = default;
};

} // namespace hs::engine
