// CustomWebView: the web view of the home window's service pages. It tracks the pointer over
// its whole bounds (entering a page brings the home window forward through the responder
// chain), and a click into the page closes an open profile window. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/TrackingArea.h"
#include "platform/web/WebView.h"

class CustomWebView : public pf::web::WebView {
public:
    static std::shared_ptr<CustomWebView> create(pf::ui::Rect frame, pf::web::WebViewConfiguration configuration);

    // The tracking area installed last; null until the first updateTrackingAreas().
    std::shared_ptr<pf::ui::TrackingArea> area() const { return m_area; }

    // Replaces the installed area by one over the bounds (entered and exited, always active,
    // owned by this view). The base's areas are left alone.
    void updateTrackingAreas() override;
    // The base handling, then the profile window is ordered out, shown or not.
    void mouseDown(const pf::ui::Event& event) override;
    std::string className() const override { return "CustomWebView"; }

protected:
    CustomWebView(pf::ui::Rect frame, pf::web::WebViewConfiguration configuration)
        : WebView(frame, std::move(configuration)) {}

private:
    std::shared_ptr<pf::ui::TrackingArea> m_area;
};
