// The "get" part of a subscribe, from the topic's state.
#include "MetaGetBuilder.h"

#include "HSTopic.h"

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
    const auto [low, high] = m_topic->cachedMessageRange();
    (void)low;
    m_meta.setData(high, 0, m_topic->getLimit());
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
