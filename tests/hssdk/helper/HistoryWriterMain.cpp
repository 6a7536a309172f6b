// A second process writing one im.db, for the history tests: stores `count` sent messages
// (queued, as the library's send path does) and receives the messages with seq 1..count (which
// the other writer receives too), then closes. Usage: hssdk_history_writer DIR TAG COUNT.
#include "HSSqlite.h"
#include "LogCore.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DIR TAG COUNT\n", argv[0]);
        return 2;
    }
    hs::engine::hs_set_log_level_mask(nullptr, 16);
    const std::string tag = argv[2];
    const int count = std::atoi(argv[3]);
    hs::engine::HSSqlite store(nullptr);
    store.im_storage_init(argv[1]);
    if (!store.im_sqlite_open()) return 1;
    store.im_set_conversationId("grpShared");
    for (int i = 1; i <= count; ++i) {
        hs::engine::HSMessageBody message;
        message.groupId = "grpShared";
        message.from = "usr" + tag;
        message.time = "2026-12-13T10:00:00Z";
        message.receiveId = "grpShared";
        message.name = tag;
        message.msgId = std::to_string(i);
        message.external_info = "0";
        message.content = tag + " " + std::to_string(i);
        message.status = 2;
        if (store.im_queue_sent_message(message) != 0) return 1;
        message.seq = i;
        message.status = 1;
        message.from = "usrOther";
        message.content = "received " + std::to_string(i);
        if (store.im_queue_received_message(message) > 1) return 1;
    }
    store.im_sqlite_close();
    return 0;
}
