// GifView: the frame timer, the centred drawing and the picture fetched from a URL.
#include "app/widgets/GifView.h"

#include <curl/curl.h>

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

struct ImageReply {
    pf::Data body;
    std::string contentType;
};

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

constexpr long kConnectTimeoutSeconds = 15;
constexpr long kTotalTimeoutSeconds = 60; // a stalled server must not keep the request for ever

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<pf::Data*>(user);
    body->insert(body->end(), data, data + size * count);
    return size * count;
}

// FIXME: use HTTPManager's raw request once it lands. A GET of `url` (http or https) with
// "Accept: image/*", run on the global queue; `done` gets the body and content type, or the
// transfer's error, on the main run loop.
void requestImage(const std::string& url, std::function<void(pf::Result<ImageReply>)> done) {
    HTTPManager::sharedInstance(); // libcurl's process-wide set-up
    pf::dispatchGlobal([url, done = std::move(done)] {
        auto finish = [&done](pf::Result<ImageReply> result) {
            pf::dispatchMain([done, result = std::move(result)] { done(result); });
        };
        std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
        std::unique_ptr<curl_slist, CurlListDeleter> headers(curl_slist_append(nullptr, "Accept: image/*"));
        if (!curl || !headers) return finish(pf::Error{CURLE_OUT_OF_MEMORY, "cannot start a request"});
        ImageReply reply;
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
        curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
        const CURLcode result = curl_easy_perform(curl.get());
        if (result != CURLE_OK) return finish(pf::Error{result, curl_easy_strerror(result)});
        char* type = nullptr;
        if (curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            reply.contentType = type;
        finish(std::move(reply));
    });
}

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
    requestImage(url, [weak = pf::weakSelf(this)](pf::Result<ImageReply> reply) {
        auto self = weak.lock();
        if (!self) return;
        if (!reply) {
            std::fprintf(stderr, "Error description :%s ,errorCode = %d \n", reply.error().message.c_str(),
                         reply.error().code);
            return;
        }
        auto image = pf::ui::Image::fromData(reply.value().body);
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
