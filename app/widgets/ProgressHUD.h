// ProgressHUD: the application's status overlay. One shared view shows a short status text in a
// rounded translucent box, with a spinner, a progress ring, a symbol (information or success),
// an image or any view above it, over an optional mask. It lives in a clear borderless floating
// window covering the primary screen (or in a container view, when one is set) and hides itself
// after a time that depends on the text's length, or on request. Everything callers use is
// static and acts on the shared overlay, made on first use and kept for the process.
//
// Display time of a status: 60 ms per character (grapheme clusters) plus 500 ms, from 2 to 5 s.
// Every hide cancels all pending delayed dismissals; a show does not, so an earlier notice's
// pending dismissal takes a replacement away at the earlier time. Whatever style a show asks
// for, what is presented is drawn in the dark style. The overlay keeps its settings, what it shows
// and the class operations; its layout, drawing and coming and going are collaborators that it
// makes with itself. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/widgets/ProgressHUDLayout.h"
#include "app/widgets/ProgressHUDPainter.h"
#include "app/widgets/ProgressHUDTransitions.h"
#include "app/widgets/ProgressHUDTypes.h"
#include "app/widgets/ProgressIndicatorLayer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/WindowController.h"

class ProgressHUD : public pf::ui::View {
public:
    // Notifications, posted on the default centre with the overlay as the object.
    static constexpr const char* willAppear = "ProgressHUD.willAppear"; // every appearance
    static constexpr const char* didAppear = "ProgressHUD.didAppear";   // at once, or after the fade-in
    static constexpr const char* willDisappear = "ProgressHUD.willDisappear";
    static constexpr const char* didDisappear = "ProgressHUD.didDisappear"; // after the completion handler
    static constexpr const char* didReceiveMouseDownEvent = "ProgressHUD.didReceiveMouseDownEvent";

    static constexpr double minimumDismissTimeInterval = 2; // seconds
    static constexpr double maximumDismissTimeInterval = 5; // seconds

    static ProgressHUD& shared();

    // Settings of the shared overlay, used from the next show (the font from the next status).
    static void setContainerView(std::shared_ptr<pf::ui::View> view); // null: its own window
    static void setFont(pf::ui::Font font);
    static void setOpacity(double opacity);
    static void setSpinnerSize(double size);
    static void setMargin(double margin);
    static void setPadding(double padding);
    static void setCornerRadius(double radius);
    static void setDismissable(bool dismissible);

    // The application's notices: stores style, mask, position and dismissibility, then shows
    // the status by mode. info, error (the information symbol), success and text hide after
    // the shorter of the display time and 3 s; indeterminate (a spinner) after 15 s;
    // determinate runs the ring from 1 % to 100 % and hides 1 s after; image shows the bundle
    // picture `imageName` (the text alone when there is none) and hides like text; custom
    // shows nothing.
    static void show(const std::string& status, const std::string& imageName, ProgressHUDMode mode,
                     ProgressHUDStyle style, ProgressHUDMaskType maskType, ProgressHUDPosition position,
                     bool dismissible);

    // A spinner with no text, or with `status`: stays until dismissed.
    static void show();
    static void show(const std::string& status);
    // The ring filled to `progress` (0 to 1), with the current text or `status`: stays.
    static void show(double progress);
    static void show(double progress, const std::string& status);
    // Replaces the text of a visible overlay; nothing while hidden.
    static void setStatus(const std::string& status);
    // A symbol, or the text alone, hidden after the display time of the status.
    static void showInfoWithStatus(const std::string& status);
    static void showSuccessWithStatus(const std::string& status);
    static void showErrorWithStatus(const std::string& status); // the information symbol
    static void showTextWithStatus(const std::string& status);
    // `image` at its own size above the text, hidden after the display time of the status.
    static void showImage(std::shared_ptr<pf::ui::Image> image, const std::string& status);

    // Hides now (fading), or after `delay` seconds; `completion` (when given) runs once the
    // overlay has gone, before the did-disappear notice.
    static void dismiss();
    static void dismiss(std::function<void()> completion);
    static void dismiss(double delay);
    static void dismiss(double delay, std::function<void()> completion);
    static bool isVisible();

    // The target of delayed dismissals: cancels every pending one, then hides, fading unless
    // `number` is 0 (none counts as fading).
    void hideDelayed(std::optional<double> number);

    // The shared overlay's state, for the windows that check it and for inspection.
    ProgressHUDStyle style() const { return m_style; }
    ProgressHUDMaskType maskType() const { return m_maskType; }
    ProgressHUDPosition position() const { return m_position; }
    std::shared_ptr<pf::ui::View> containerView() const { return m_containerView; }
    const pf::ui::Font& font() const { return m_font; }
    double opacity() const { return m_opacity; }
    double spinnerSize() const { return m_spinnerSize; }
    double margin() const { return m_margin; }
    double padding() const { return m_padding; }
    double cornerRadius() const { return m_cornerRadius; }
    bool dismissible() const { return m_dismissible; }
    ProgressHUDMode mode() const { return m_mode; }
    std::shared_ptr<pf::ui::View> indicator() const { return m_indicator; }
    std::shared_ptr<ProgressIndicatorLayer> progressIndicator() const { return m_progressIndicator; }
    pf::ui::Size size() const { return m_layout.size(); } // the box, as the last layout computed it
    bool useAnimation() const { return m_transitions.useAnimation(); }
    std::shared_ptr<pf::ui::TextField> statusLabel() const { return m_statusLabel; }
    double progress() const { return m_progress; }
    std::shared_ptr<pf::ui::WindowController> windowController() const { return m_windowController; }

    // Places the box, the indicator and the label; runs at the start of every draw.
    void layoutSubviews() { m_layout.layoutSubviews(); }
    void draw(pf::ui::Rect dirtyRect) override;
    // Removes the view above the text (spinner, image or custom view), if any.
    void dropIndicator();

    // ---- The collaborators ----
    const ProgressHUDLayout& layout() const { return m_layout; }
    ProgressHUDTransitions& transitions() { return m_transitions; }

    // The overlay covers its host: every click lands on it, whatever lies under the point.
    std::shared_ptr<pf::ui::View> hitTest(pf::ui::Point point) override;
    // A mouse-down posts its notice, goes on to the next responder only with mask none, and
    // queues a hide when dismissible; entry, exit, release and right clicks are swallowed.
    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;
    void mouseEntered(const pf::ui::Event& event) override;
    void mouseExited(const pf::ui::Event& event) override;
    void rightMouseDown(const pf::ui::Event& event) override;

    pf::ui::AutomationProperties automationProperties() const override;

    // Tests: drops the shared overlay (its window and pending dismissals); the next use makes
    // a new one on the screens configured then.
    static void resetSharedForTesting();

private:
    explicit ProgressHUD(pf::ui::Rect frame);
    static std::shared_ptr<ProgressHUD> make();

    void present(const std::string& status, const ProgressHUDMode& mode); // behind every show
    void setupProgressIndicator();
    void setStatusText(const std::string& status);
    void runProgress(const std::string& status);
    static pf::Millis displayTime(std::string_view status);

    ProgressHUDStyle m_style = ProgressHUDStyle::light;
    ProgressHUDMaskType m_maskType = ProgressHUDMaskType::none;
    ProgressHUDPosition m_position = ProgressHUDPosition::bottom;
    std::shared_ptr<pf::ui::View> m_containerView;
    pf::ui::Font m_font = pf::ui::Font::systemFont(16);
    double m_opacity = 0.6;
    double m_spinnerSize = 60;
    double m_margin = 18; // inside the box; the text is at most the width less four margins
    double m_padding = 4; // the spacing unit between indicator and text
    double m_cornerRadius = 15;
    bool m_dismissible = false;
    ProgressHUDMode m_mode = ProgressHUDMode::indeterminate;
    std::shared_ptr<pf::ui::View> m_indicator;
    std::shared_ptr<ProgressIndicatorLayer> m_progressIndicator;
    std::shared_ptr<pf::ui::TextField> m_statusLabel;
    double m_progress = 0;
    std::shared_ptr<pf::ui::WindowController> m_windowController;
    // The collaborators hold this overlay by reference: they are made with it and go with it.
    ProgressHUDLayout m_layout;
    ProgressHUDPainter m_painter;
    ProgressHUDTransitions m_transitions;
};
