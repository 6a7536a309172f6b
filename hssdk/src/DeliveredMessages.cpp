// The received messages delivered in a sign-in, by topic and seq, the newest of each topic kept.
#include "DeliveredMessages.h"

namespace hs::engine {

bool DeliveredMessages::noteNew(const std::string& topic, int32_t seq) {
    if (seq == 0) return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    Topic& noted = m_topics[topic];
    if (!noted.seqs.insert(seq).second) return false;
    noted.order.push_back(seq);
    if (noted.order.size() > kPerTopic) {
        noted.seqs.erase(noted.order.front());
        noted.order.pop_front();
    }
    return true;
}

void DeliveredMessages::forget(const std::string& topic) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_topics.erase(topic);
}

void DeliveredMessages::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_topics.clear();
}

} // namespace hs::engine
