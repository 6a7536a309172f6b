// PeerPicture: the fetch through HTTPManager's raw request, the decoding on a worker and the
// fitting and setting on the main thread.
#include "app/core/PeerPicture.h"

#include <utility>

#include "app/core/DDlogWrapper.h"
#include "app/core/HTTPManager.h"
#include "app/core/KPUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/web/UrlParts.h"

namespace {

void finish(const std::function<void(bool)>& done, bool set) {
    if (done) done(set);
}

// Main thread: fits `picture` when asked and puts it into the view, if the view is still there.
void apply(std::shared_ptr<pf::ui::Image> picture, const std::weak_ptr<pf::ui::ImageView>& target,
           PeerPicture::Fit fit, const std::function<void(bool)>& done) {
    auto view = target.lock();
    if (!view || !picture) return finish(done, false);
    if (fit == PeerPicture::Fit::toView) {
        auto fitted = KPUtils::resizeImage(picture, view->frame().size);
        if (fitted) picture = std::move(fitted); // a view of no size keeps the picture as sent
    }
    view->setImage(std::move(picture));
    finish(done, true);
}

} // namespace

bool PeerPicture::isFetchable(const std::string& address) {
    auto parts = pf::web::parseUrl(address);
    return parts && (parts->scheme == "http" || parts->scheme == "https") && !parts->host.empty();
}

void PeerPicture::load(const std::string& address, std::weak_ptr<pf::ui::ImageView> target, Fit fit,
                       std::function<void(bool set)> done, long timeoutMs) {
    if (!isFetchable(address)) {
        // Never read: a file, another scheme or no address at all keeps the default picture.
        DDlogWrapper::info("peer picture: not an http(s) address, the default picture stays");
        pf::dispatchMain([done = std::move(done)] { finish(done, false); });
        return;
    }
    HTTPManager::sharedInstance().rawRequest(
        address, "GET", {}, {}, timeoutMs,
        [target = std::move(target), fit, done = std::move(done)](pf::Result<HTTPReply> reply) mutable {
            if (!reply.ok() || reply.value().status < 200 || reply.value().status > 299) {
                DDlogWrapper::info("peer picture: " +
                                   (reply.ok() ? "HTTP status " + std::to_string(reply.value().status)
                                               : reply.error().message));
                return finish(done, false);
            }
            // Decoding a large picture takes a while: a worker does it, touching no view.
            pf::dispatchGlobal([body = std::move(reply.value().body), target = std::move(target), fit,
                                done = std::move(done)]() mutable {
                auto decoded = pf::ui::Image::fromData(pf::Data(body.begin(), body.end()));
                std::shared_ptr<pf::ui::Image> picture = decoded.ok() ? decoded.value() : nullptr;
                pf::dispatchMain(
                    [picture = std::move(picture), target = std::move(target), fit, done = std::move(done)] {
                        if (!picture) DDlogWrapper::info("peer picture: the reply is no picture");
                        apply(picture, target, fit, done);
                    });
            });
        },
        kMaxBytes);
}
