// ChatCollaborators: what the chat services give the chat window and its popovers when they make
// them: the messaging facade they read and send through, the meeting's messages kept beside its
// history, the hub they listen to and send emoji through, and the meeting conversation's unread
// count, which the window lowers by what it shows. All come from one wrapper, so a window
// never reads one library and hears another. None is looked up later.
#pragma once

#include <memory>

class ChatSessionMessages;
class HSEngineObj;
class HSManager;
class UnreadCount;

struct ChatCollaborators {
    std::shared_ptr<HSEngineObj> engine;          // thread-safe; history reads hold it on a worker
    std::shared_ptr<ChatSessionMessages> session; // thread-safe
    std::shared_ptr<HSManager> hub;
    std::shared_ptr<UnreadCount> unread;          // thread-safe

    bool complete() const { return engine && session && hub && unread; }
};
