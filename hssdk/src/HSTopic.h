// A conversation on the chat service, known by its name. For now only what the store needs of a
// topic: its name and its description.
// FIXME: subscribing, publishing, routing of meta and data messages, the listener and the
// storage link come with the engine's topics.
#pragma once

#include "HSBase.h"
#include "Subscription.h"

#include <string>

namespace hs::engine {

class HSTopic : public HSBase {
public:
    explicit HSTopic(std::string name) : m_name(std::move(name)) { setName("HSTopic"); }
    ~HSTopic() override = default;

    const std::string& getName() const { return m_name; }
    const Description& description() const { return m_description; }
    void setDescription(const Description& description) { m_description = description; }

private:
    Description m_description;
    std::string m_name;
};

} // namespace hs::engine
