// ChatPageWindowC: the meeting chat's floating window (storyboard "Chat", scene
// "ChatPageWindowC"), whose content is a ChatPageViewController. The in-call view makes it once
// (through the chat services, which give it what it reads, sends and hears through) and keeps
// it; closing only hides it. ChatWC is a plain window controller nothing makes. Main thread only.
#pragma once

#include <memory>

#include "app/chat/ChatCollaborators.h"
#include "app/chat/ChatPageViewController.h"
#include "platform/ui/WindowController.h"

class ChatPageWindowC : public pf::ui::WindowController {
public:
    static constexpr const char* kStoryboard = "Chat";
    static constexpr const char* kIdentifier = "ChatPageWindowC";

    // A new controller from the storyboard, ready to show, whose content reads, sends and hears
    // through `collaborators`; null when the scene is missing or a collaborator is.
    static std::shared_ptr<ChatPageWindowC> windowController(ChatCollaborators collaborators);
    // Registers the scene and the nibs of the chat window and its parts.
    static void registerScene();

    // The floating level, centred on the screen.
    void windowDidLoad() override;

    std::shared_ptr<ChatPageViewController> chatPage() const;

protected:
    ChatPageWindowC() = default;
    // Made only with collaborators: a controller the storyboard made on its own gets no window.
    std::shared_ptr<pf::ui::Window> makeWindow() override;

private:
    ChatCollaborators m_collaborators; // given before the window is made
};

class ChatWC : public pf::ui::WindowController {
public:
    static std::shared_ptr<ChatWC> create() { return std::shared_ptr<ChatWC>(new ChatWC()); }

protected:
    ChatWC() = default;
};
