// Builds the "get" part of a topic's subscribe or get request from the topic's state: the
// description since the topic's updated time, the subscribers, and a page of messages.
#pragma once

#include "MsgGetMeta.h"

#include <cstdint>

namespace hs::engine {

class HSTopic;

class MetaGetBuilder {
public:
    // topic is read while building; it must outlive the builder.
    explicit MetaGetBuilder(HSTopic* topic);

    // The description; "me" asks without ims, other topics with the topic's updated time.
    MetaGetBuilder& withDesc();
    MetaGetBuilder& withSub();
    MetaGetBuilder& withData();
    // The messages after those the topic holds (HSTopic::heldUpTo): the oldest page of them
    // when it holds any (before set), else the newest page.
    MetaGetBuilder& withLaterData();
    // The messages before the lowest one the storage holds.
    MetaGetBuilder& withEarlierData();
    // The messages after seq.
    MetaGetBuilder& withLaterData(int32_t seq);
    MetaGetBuilder& withDel();
    MetaGetBuilder& build() { return *this; }
    const MsgGetMeta& meta() const { return m_meta; }

private:
    MsgGetMeta m_meta;
    HSTopic* m_topic; // not owned
};

} // namespace hs::engine
