// Fuzzes the chat service's reading of client texts: the input is cut at line ends into up to 64
// texts, handed in turn to two connections of one fresh service (with one named account), so
// sign-ins, subscriptions and publications can meet later requests. Every answer the service
// gives must itself be a JSON object: an answer it cannot write would leave a client waiting.
#include "tools/chatd/ChatProtocol.h"
#include "tools/chatd/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

class CheckingOutbox : public chatd::Outbox {
public:
    void deliver(chatd::SessionId, std::string text, chatd::Delivery) override {
        std::string error;
        chatd::JsonPtr answer = chatd::parseJson(text, error);
        if (!answer || !json_is_object(answer.get())) std::abort();
    }
};

constexpr std::size_t kMaxTexts = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckingOutbox outbox;
    chatd::ChatProtocol protocol(outbox);
    protocol.addUser("alice", "alice-pw", "Alice");
    protocol.open(1);
    protocol.open(2);
    std::size_t start = 0;
    for (std::size_t n = 0; n < kMaxTexts && start <= input.size(); ++n) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view text = input.substr(start, end - start);
        (void)chatd::ChatProtocol::kindOf(text);
        protocol.handle(n % 2 + 1, text);
        start = end + 1;
    }
    protocol.close(1);
    protocol.close(2);
    return 0;
}
