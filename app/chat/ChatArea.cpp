// registerChatArea: the program's messaging wrapper behind the chat-services seam, and the
// launch's messaging step.
#include "app/chat/ChatArea.h"

#include "app/chat/ChatPageWindowC.h"
#include "app/chat/ChatServices.h"
#include "app/chat/hssdk.h"
#include "app/core/AppDelegate.h"
#include "app/core/Seam.h"

void registerChatArea() {
    seam::registerHandler<ChatServicesSeam>(ChatServices::create(hssdk::shared().shared_from_this()));
    AppDelegate::initMessaging = [] { hssdk::shared().init_hs_sdk(); };
    // The chat window: storyboard scene, its content, cells and popovers.
    ChatPageWindowC::registerScene();
}
