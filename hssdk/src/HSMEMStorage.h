// The library's one store: it keeps the account's user id and a map of topics that stays
// without topics (nothing records one; lookups only add empty entries), and answers everything
// else with a fixed value. The chat history lives in the history database, not here: the range
// of messages held for a topic is asked of it, through the source its owner sets.
#pragma once

#include "HSStorage.h"
#include "HSTopic.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
    // What the range source answers for the topic's name; (0, 0) without a source (a data
    // request then carries only its limit).
    std::pair<int32_t, int32_t> getCachedMessagesRange(HSTopic* topic) override;
    // What the restart source answers for the topic's name; 0 without a source.
    int32_t numberingRestarted(HSTopic* topic, const std::string& created, int32_t newest) override;
    // What the resume source answers for the topic's name; without one, as HSStorage does.
    std::optional<int32_t> resumePoint(HSTopic* topic) override;
    // Told to the mark sink, if any.
    void catchUpReached(HSTopic* topic, int32_t reached, bool owing) override;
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
    // The lowest and highest seq the history holds of a topic, by name; any thread, no lock of
    // the store's held while it runs. An empty source gives (0, 0).
    using RangeSource = std::function<std::pair<int32_t, int32_t>(const std::string& topic)>;
    void setRangeSource(RangeSource source);
    // Whether the history finds the service numbering a topic anew (see HSStorage), by name;
    // any thread, no lock of the store's held while it runs.
    using RestartSource =
        std::function<int32_t(const std::string& topic, const std::string& created, int32_t newest)>;
    void setRestartSource(RestartSource source);
    // Where the history resumes a topic, and what it is told of a catch-up (see HSStorage), by
    // name; any thread, no lock of the store's held while they run.
    using ResumeSource = std::function<std::optional<int32_t>(const std::string& topic)>;
    void setResumeSource(ResumeSource source);
    using MarkSink = std::function<void(const std::string& topic, int32_t reached, bool owing)>;
    void setMarkSink(MarkSink sink);
    TopicMap& getTopics() { return m_topics; }

private:
    std::string m_uid;
    TopicMap m_topics;
    std::mutex m_sourceMutex; // guards the sources below, each copied out before it is called
    RangeSource m_rangeSource;
    RestartSource m_restartSource;
    ResumeSource m_resumeSource;
    MarkSink m_markSink;
};

} // namespace hs::engine
