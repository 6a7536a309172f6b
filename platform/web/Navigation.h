// What a navigation delegate is told and asked: the navigation itself, the action that asks
// for it (with its target frame: none means "open in a new window"), the response, and the
// policies that answer them. Values, as the platform's are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/web/URLRequest.h"

namespace pf::web {

enum class NavigationType {
    linkActivated = 0,
    formSubmitted = 1,
    backForward = 2,
    reload = 3,
    formResubmitted = 4,
    other = -1,
};

enum class NavigationActionPolicy { cancel = 0, allow = 1 };
enum class NavigationResponsePolicy { cancel = 0, allow = 1 };

struct FrameInfo {
    bool isMainFrame = true;
};

// One load of a page, from its start to its finish or failure.
struct Navigation {
    std::uint64_t id = 0; // unique in the process
    URLRequest request;
    NavigationType navigationType = NavigationType::other;
    int historyIndex = -1; // back/forward: the history entry it returns to
};

struct NavigationAction {
    URLRequest request;
    NavigationType navigationType = NavigationType::other;
    FrameInfo sourceFrame;
    std::optional<FrameInfo> targetFrame; // none: the page asks for a new window
};

struct NavigationResponse {
    std::string url;
    int statusCode = 200;
    std::string mimeType = "text/html";
    bool isForMainFrame = true;
};

} // namespace pf::web
