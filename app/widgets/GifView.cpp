// GifView: the frame timer, the centred drawing and the picture fetched from a URL.
#include "app/widgets/GifView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "app/core/HTTPManager.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/GraphicsContext.h"

namespace {

constexpr long kImageTimeoutMs = 60000; // a stalled server must not keep the request for ever

// The frame timer's interval for a duration in seconds, taken in single precision.
pf::Millis frameInterval(double seconds) {
    const auto ms = static_cast<pf::Millis>(std::lround(static_cast<float>(seconds) * 1000.0f));
    return ms <= GifView::kShortestFrameMs ? GifView::kFrameMsForShortDurations : ms;
}

} // namespace

std::shared_ptr<GifView> GifView::create(pf::ui::Rect frame) {
    return std::shared_ptr<GifView>(new GifView(frame));
}

GifView::~GifView() {
    stopTimer();
}

void GifView::stopTimer() {
    if (m_giftimer) m_giftimer->invalidate();
    m_giftimer = nullptr;
}

void GifView::setImage(std::shared_ptr<pf::ui::Image> image) {
    if (!image) return;
    m_image = std::move(image);
    m_gifbitmapRep = nullptr;
    stopTimer();
    if (m_image->frameCount() == 0) return; // a still picture: nothing to animate
    const pf::Millis interval = frameInterval(m_image->currentFrameDuration());
    m_currentFrameIdx = 0;
    m_gifbitmapRep = m_image;
    // The timer holds the view, as a timer holds its target: the view lives while it animates.
    auto self = std::static_pointer_cast<GifView>(shared_from_this());
    m_giftimer = pf::Timer::scheduled(interval, pf::Repeats::yes, [self](pf::Timer&) { self->animateGif(); });
}

void GifView::setImageURL(const std::string& url) {
    HTTPManager::sharedInstance().rawRequest(
        url, "GET", {"Accept: image/*"}, "", kImageTimeoutMs, [weak = pf::weakSelf(this)](pf::Result<HTTPReply> reply) {
        auto self = weak.lock();
        if (!self) return;
        if (!reply) {
            std::fprintf(stderr, "Error description :%s ,errorCode = %d \n", reply.error().message.c_str(),
                         reply.error().code);
            return;
        }
        const std::string& body = reply.value().body;
        auto image = pf::ui::Image::fromData(pf::Data(body.begin(), body.end()));
        if (!image) {
            std::fprintf(stderr, "Error:not Image data\n");
            return;
        }
        self->setImage(image.value());
    });
}

void GifView::animateGif() {
    setNeedsDisplay();
}

void GifView::draw(pf::ui::Rect dirtyRect) {
    View::draw(dirtyRect);
    drawGif();
}

void GifView::drawGif() {
    if (!m_gifbitmapRep) return;
    if (m_currentFrameIdx >= m_gifbitmapRep->frameCount()) m_currentFrameIdx = 0;
    m_gifbitmapRep->setCurrentFrame(m_currentFrameIdx);
    // Centred; scaled down by the larger ratio when the picture is wider or taller than the view.
    const float viewWidth = static_cast<float>(frame().width()),
                viewHeight = static_cast<float>(frame().height());
    float width = static_cast<float>(m_image->size().width),
          height = static_cast<float>(m_image->size().height);
    if (width > viewWidth || height > viewHeight) {
        const float scale = std::max(width / viewWidth, height / viewHeight);
        width /= scale;
        height /= scale;
    }
    const pf::ui::Rect target{(viewWidth - width) / 2, (viewHeight - height) / 2, width, height};
    if (auto* context = pf::ui::GraphicsContext::current()) context->drawImage(*m_gifbitmapRep, target);
    ++m_currentFrameIdx;
}
