// The in-call view's share windows, hidden as one step by every path that ends a share.
#pragma once

#include <string_view>

// Orders out the share control window with its auto-hide timer stopped, then the frame around a
// shared application window. A share control window never made is not made for this. `caller`
// names the method in the log line of a registry failure.
void hideShareWindows(std::string_view caller);
