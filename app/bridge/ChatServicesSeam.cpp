// ChatServicesSeam: the default bodies of its optional methods.
#include "app/bridge/ChatServicesSeam.h"

#include "hssdk/HSEngineObj.h"

void ChatServicesSeam::changeUserDisplayName(const std::string& name) {
    getHSEngine().changeUserDisplayName(name);
}
