// CustomWebView: pointer tracking and the click that closes the profile window.
#include "app/home/CustomWebView.h"

#include "app/core/windowCenter.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"

// Keeps one tracking area over the view's current bounds and, after the normal click handling,
// hides the profile window if there is one. The area refers to the view through shared_from_this,
// which works because create hands out a shared_ptr.
std::shared_ptr<CustomWebView> CustomWebView::create(pf::ui::Rect frame, pf::web::WebViewConfiguration configuration) {
    return std::shared_ptr<CustomWebView>(new CustomWebView(frame, std::move(configuration)));
}

void CustomWebView::updateTrackingAreas() {
    // Without the removal every call would leave one more area behind, with outdated bounds.
    if (m_area) removeTrackingArea(m_area);
    m_area = pf::ui::TrackingArea::create(bounds(),
                                          pf::ui::trackingMouseEnteredAndExited | pf::ui::trackingActiveAlways,
                                          std::weak_ptr<pf::ui::Responder>(shared_from_this()));
    addTrackingArea(m_area);
}

void CustomWebView::mouseDown(const pf::ui::Event& event) {
    WebView::mouseDown(event);
    auto profile = windowCenter::shared().get(windowCenter::Window::userInfoWindow);
    if (!profile) return; // the profile window's area is not in this build
    if (auto window = profile.value()->window()) window->orderOut();
}
