// The meeting chat's registration: its services as the chat-services seam's handler and the
// messaging library's start-up as a step of the launch. Called once by the program before the
// first window, and by tests.
#pragma once

void registerChatArea();
