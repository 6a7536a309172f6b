// The "get" part of a subscribe, from the topic's state.
#include "MetaGetBuilder.h"

#include "HSTopic.h"
#include "TopicCatchUp.h"

namespace hs::engine {

MetaGetBuilder::MetaGetBuilder(HSTopic* topic) : m_topic(topic) {}

MetaGetBuilder& MetaGetBuilder::withDesc() {
    if (m_topic->isMEType())
        m_meta.setDesc(false, "");
    else
        m_meta.setDesc(true, m_topic->updated());
    return *this;
}

MetaGetBuilder& MetaGetBuilder::withSub() {
    m_meta.setSub(false, "", false, "", 0);
    return *this;
}

MetaGetBuilder& MetaGetBuilder::withData() {
    return withLaterData();
}

MetaGetBuilder& MetaGetBuilder::withLaterData() {
    // After what is held, the oldest page of what came since: the rest follows a page at a time
    // (the topic's catch-up), so all of it arrives, in order. With nothing held, the newest
    // page: what a newcomer is shown.
    const std::optional<int32_t> held = m_topic->heldUpTo();
    if (const auto page = held ? TopicCatchUp::firstPage(*held, m_topic->getLimit()) : std::nullopt)
        m_meta.setData(page->since, page->before, m_topic->getLimit());
    else
        m_meta.setData(held.value_or(0), 0, m_topic->getLimit());
    return *this;
}

MetaGetBuilder& MetaGetBuilder::withEarlierData() {
    const auto [low, high] = m_topic->cachedMessageRange();
    (void)high;
    m_meta.setData(0, low, m_topic->getLimit());
    return *this;
}

MetaGetBuilder& MetaGetBuilder::withLaterData(int32_t seq) {
    m_meta.setData(seq, 0, m_topic->getLimit());
    return *this;
}

MetaGetBuilder& MetaGetBuilder::withDel() {
    m_meta.setDel();
    return *this;
}

} // namespace hs::engine
