// PeerPicture: puts the picture of a call's peer (an inviting caller, the callee of a
// point-to-point call) into an image view, from an address the media engine or a service page
// supplied. Such an address is outside input: only http and https are fetched, with a total
// time-out and at most kMaxBytes of reply, and the bytes are decoded off the main thread, so a
// slow, endless or hostile server never holds up the application or fills its memory. Anything
// that goes wrong leaves the view's picture as it was (the default picture). Start on the main
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Forward.h"

class PeerPicture {
public:
    static constexpr long kTimeoutMs = 10'000; // the whole exchange, connection included
    // A profile picture is some KiB; a reply past this is dropped as it arrives.
    static constexpr std::int64_t kMaxBytes = 4 << 20;

    enum class Fit { asIs, toView }; // toView: cropped and scaled to the view's frame size

    // Fetches `address` and, when it is an http(s) URL answered with 2xx and a decodable
    // picture of at most kMaxBytes, sets it on `target` on the main run loop (nothing when the
    // view is gone by then). Returns at once. `done` (may be empty) runs on the main run loop
    // once it is over, with whether the picture was set; an address that is not fetched finishes
    // in a later turn too.
    static void load(const std::string& address, std::weak_ptr<pf::ui::ImageView> target, Fit fit,
                     std::function<void(bool set)> done = {}, long timeoutMs = kTimeoutMs);

    // Whether `address` is one load() fetches: an absolute http or https URL with a host.
    static bool isFetchable(const std::string& address);
};
