// The library's one store: it keeps the account's user id and a map of topics that stays
// without topics (nothing records one; lookups only add empty entries), and answers everything
// else with a fixed value. The chat history lives in the history database, not here.
#pragma once

#include "HSStorage.h"
#include "HSTopic.h"

#include <map>
#include <memory>
#include <string>

namespace hs::engine {

class HSMEMStorage : public HSStorage {
public:
    using TopicMap = std::map<std::string, std::unique_ptr<HSTopic>>;

    int topicAdd(HSTopic* topic) override;
    void setUID(const std::string& uid) override;
    std::string getUID() override;
    // Copies the topic's description into the topic held under its name, if any.
    int topicUpdate(HSTopic* topic) override;
    void loadTopics(HSEngine* engine) override;
    bool topicDelete(HSTopic* topic) override;
    // Always (0, 0): a data request then carries only its limit.
    std::pair<int32_t, int32_t> getCachedMessagesRange(HSTopic* topic) override;
    bool setRead(HSTopic* topic, int32_t seq) override;
    bool setRecv(HSTopic* topic, int32_t seq) override;
    bool subAdd(HSTopic* topic, const Subscription& subscription) override;
    bool subUpdate(HSTopic* topic, const Subscription& subscription) override;
    bool subNew(HSTopic* topic, const Subscription& subscription) override;
    bool subDelete(HSTopic* topic, const Subscription& subscription) override;
    std::list<Subscription> getSubscriptions(HSTopic* topic) override;
    int msgReceived(HSTopic* topic, const Subscription& subscription, MsgServerData data) override;
    bool msgSyncing(HSTopic* topic, int64_t seq, bool flag) override;
    bool msgDelivered(HSTopic* topic, int64_t id, const std::string& text, int32_t number) override;
    ~HSMEMStorage() override;

    // The topic held under name, or null; adds an empty entry when absent.
    virtual HSTopic* getTopic(const std::string& name);
    TopicMap& getTopics() { return m_topics; }

private:
    std::string m_uid;
    TopicMap m_topics;
};

} // namespace hs::engine
