// Fuzzes the decoding of everything the chat service sends: one text through the dispatcher's
// decoding, each kind's own decoding, the params helpers of a ctrl, and the nested descriptions
// and subscriptions. Log lines are formatted (so hostile texts pass the formatter) and dropped.
#include "HSRestApi.h"
#include "LogCore.h"
#include "MsgClient.h"
#include "MsgServer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void formatAndDrop(const char*, int, const char* format, va_list arguments) {
    (void)hs::engine::formatString(format, arguments);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hs::engine::hs_set_log_handler(formatAndDrop);
    hs::engine::hs_set_log_level_mask(nullptr, 63);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hs::engine;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ServerMessage message;
    if (HSRestApi::convert(text, &message) == 0 && message.msgType == ServerMessage::CTRL) {
        (void)message.ctrl.getStringParam("what");
        (void)message.ctrl.getIntParam("count");
        (void)message.ctrl.getStringDict("user");
    }
    MsgServerMeta meta;
    (void)meta.parseFromString(text);
    MsgServerData copied(message.data);
    (void)copied.parseFromString(text);
    Description description;
    (void)HSRestApi::convert(text, &description);
    Subscription subscription;
    (void)HSRestApi::convert(text, &subscription);
    MsgClientHi hi;
    (void)HSRestApi::convert(text, &hi);
    return 0;
}
