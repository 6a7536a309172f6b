// ProgressHUD: the shared overlay and its window, the class operations, presenting, appearing,
// hiding and finishing, and the mouse. Layout and drawing are in ProgressHUDDrawing.cpp.
#include "app/widgets/ProgressHUD.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetHooks.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/AnimationContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

// Shows one shared status overlay, either inside a container view or in a floating window of its
// own, and takes it away again. The static calls all act on the instance from shared(); those that
// show something go through present(), which picks the host, builds the indicator, sets the text
// and fades in. Dismissals, immediate or delayed, meet in hide(), which fades out and ends in
// finish(), where the overlay is detached and its completion handler run. The hidden flag tells
// whether the overlay is up, so present() and finish() must keep it in step with the view tree.
constexpr double kFadeSeconds = 0.2;
constexpr pf::Millis kSpinnerNoticeMs = 15000; // the seven-argument show's spinner
constexpr pf::Millis kNoticeLimitMs = 3000;    // the second dismissal of its notices
constexpr pf::Millis kAfterProgressMs = 1000;  // after the ring is full
constexpr int kProgressSteps = 100;

// Holds the single instance and returns it by reference, so that shared() can fill the slot and
// the reset can empty it. The hook is a static of the same function and is therefore registered
// once, at the first use.
std::shared_ptr<ProgressHUD>& sharedSlot() {
    static std::shared_ptr<ProgressHUD> overlay;
    static const pf::ResetHook hook(pf::ResetStage::owners, "status overlay",
                                    [] { ProgressHUD::resetSharedForTesting(); });
    return overlay;
}

void post(const char* name, const ProgressHUD* overlay) {
    pf::NotificationCenter::defaultCenter().post(name, overlay);
}

// Negative times count as zero and the rest is rounded to the nearest millisecond: 1.5 gives 1500,
// -2 gives 0.
pf::Millis toMillis(double seconds) {
    return static_cast<pf::Millis>(std::llround(std::max(0.0, seconds) * 1000));
}

} // namespace

ProgressHUD::ProgressHUD(pf::ui::Rect frame) : View(frame) {}

// Builds the overlay hidden and fully transparent, with its label and a window that is not yet
// shown. The overlay is not placed in the window here; present() adds it to whichever host applies
// then.
std::shared_ptr<ProgressHUD> ProgressHUD::make() {
    std::shared_ptr<ProgressHUD> overlay(new ProgressHUD({}));
    // All four margins are flexible and the size is not, so the overlay keeps its size when the
    // host is resized.
    overlay->setAutoresizingMask(pf::ui::autoresizeMinXMargin | pf::ui::autoresizeMaxXMargin |
                                 pf::ui::autoresizeMinYMargin | pf::ui::autoresizeMaxYMargin);
    overlay->setAlphaValue(0);
    overlay->setHidden(true);

    auto label = pf::ui::TextField::label("", {});
    label->setIdentifier("statusLabel");
    label->setFont(overlay->m_font);
    label->setEditable(false);
    label->setSelectable(false);
    label->setAlignment(pf::ui::TextAlignment::center);
    label->setDrawsBackground(false);
    label->setBackgroundColor(pf::ui::Color::clear());
    overlay->m_statusLabel = label;
    overlay->addSubview(label);

    // Its own window over the primary screen (the first of the list, not the key window's).
    const auto screens = pf::ui::Screen::screens();
    // Read once, when the overlay is made; with no screen the window gets an empty frame.
    const pf::ui::Rect frame = screens.empty() ? pf::ui::Rect{} : screens.front()->frame();
    auto window = pf::ui::Window::create(frame, pf::ui::styleBorderless);
    window->setIdentifier("ProgressHUD");
    window->setLevel(pf::ui::levelFloating);
    window->setBackgroundColor(pf::ui::Color::clear());
    window->setOpaque(false);
    overlay->m_windowController = pf::ui::WindowController::create(window);
    return overlay;
}

ProgressHUD& ProgressHUD::shared() {
    auto& overlay = sharedSlot();
    if (!overlay) overlay = make();
    return *overlay;
}

// Takes the overlay down at once, without fade, notifications or completion handler. Pending
// dismissals are cancelled and the spinner stopped before the slot is emptied; the next shared()
// then builds a new overlay with default settings.
void ProgressHUD::resetSharedForTesting() {
    auto& overlay = sharedSlot();
    if (!overlay) return;
    pf::cancelPreviousPerformRequests(overlay.get());
    if (overlay->m_progressIndicator) overlay->m_progressIndicator->stopAnimating();
    overlay->removeFromSuperview();
    if (overlay->m_windowController) overlay->m_windowController->close();
    overlay.reset();
}

// Takes effect at the next present(), which reads the container to choose the host; null goes back
// to the overlay's own window.
void ProgressHUD::setContainerView(std::shared_ptr<pf::ui::View> view) {
    shared().m_containerView = std::move(view);
}
void ProgressHUD::setFont(pf::ui::Font font) {
    shared().m_font = std::move(font);
}
void ProgressHUD::setOpacity(double opacity) {
    shared().m_opacity = opacity;
}
void ProgressHUD::setSpinnerSize(double size) {
    shared().m_spinnerSize = size;
}
void ProgressHUD::setMargin(double margin) {
    shared().m_margin = margin;
}
void ProgressHUD::setPadding(double padding) {
    shared().m_padding = padding;
}
void ProgressHUD::setCornerRadius(double radius) {
    shared().m_cornerRadius = radius;
}
void ProgressHUD::setDismissable(bool dismissible) {
    shared().m_dismissible = dismissible;
}

// Gives longer texts more time: 60 ms per character plus 500 ms, so 20 characters ask for 1700 ms,
// which is then held between the two class-wide limits. Characters are counted rather than bytes,
// so accented text is not shown longer for its encoding.
pf::Millis ProgressHUD::displayTime(std::string_view status) {
    const auto characters = static_cast<pf::Millis>(pf::characterCount(status));
    return std::clamp<pf::Millis>(60 * characters + 500, toMillis(minimumDismissTimeInterval),
                                  toMillis(maximumDismissTimeInterval));
}

void ProgressHUD::show(const std::string& status, const std::string& imageName, ProgressHUDMode mode,
                       ProgressHUDStyle style, ProgressHUDMaskType maskType, ProgressHUDPosition position,
                       bool dismissible) {
    auto& overlay = shared();
    overlay.m_style = style;
    overlay.m_maskType = maskType;
    overlay.m_position = position;
    overlay.m_dismissible = dismissible;
    // A notice goes at the first of its two dismissals: after its display time or after 3 s.
    auto notice = [&overlay, &status](ProgressHUDMode shown) {
        overlay.present(status, shown);
        overlay.dismissAfter(displayTime(status));
        overlay.dismissAfter(kNoticeLimitMs);
    };
    switch (mode.kind()) {
    case ProgressHUDMode::indeterminate:
        overlay.present(status, ProgressHUDMode::indeterminate);
        overlay.dismissAfter(kSpinnerNoticeMs);
        break;
    case ProgressHUDMode::determinate:
        // The spinner bridges the time until the first step arrives from the worker and switches
        // to the ring.
        overlay.present(status, ProgressHUDMode::indeterminate);
        overlay.runProgress(status);
        break;
    case ProgressHUDMode::info:
    case ProgressHUDMode::error:
        // Errors share this path and are presented as info, as showErrorWithStatus() does too.
        notice(ProgressHUDMode::info);
        break;
    case ProgressHUDMode::success:
        notice(ProgressHUDMode::success);
        break;
    case ProgressHUDMode::text:
        notice(ProgressHUDMode::text);
        break;
    case ProgressHUDMode::image:
        if (auto image = pf::ui::Image::named(imageName)) {
            showImage(std::move(image), status);
            // showImage() has already scheduled a dismissal by text length, so this adds the 3 s
            // limit the other notices have.
            overlay.dismissAfter(kNoticeLimitMs);
        } else {
            notice(ProgressHUDMode::text); // no such picture: the text alone, not an empty frame
        }
        break;
    case ProgressHUDMode::custom:
        break; // only the settings above, for the next show
    }
}

void ProgressHUD::show() {
    shared().present("", ProgressHUDMode::indeterminate);
}

void ProgressHUD::show(const std::string& status) {
    shared().present(status, ProgressHUDMode::indeterminate);
}

// Passes the label's present text back in, so only the ring changes. After a finished dismissal
// that text is empty, and the ring appears alone.
void ProgressHUD::show(double progress) {
    auto& overlay = shared();
    overlay.present(overlay.m_statusLabel->stringValue(), ProgressHUDMode::determinate);
    // Set after present(), which does not touch the progress; the two requests below make layout
    // and drawing pick up the new value.
    overlay.m_progress = progress;
    overlay.setNeedsLayout();
    overlay.setNeedsDisplay();
}

void ProgressHUD::show(double progress, const std::string& status) {
    auto& overlay = shared();
    overlay.present(status, ProgressHUDMode::determinate);
    overlay.m_progress = progress;
    overlay.setNeedsLayout();
    overlay.setNeedsDisplay();
}

void ProgressHUD::setStatus(const std::string& status) {
    auto& overlay = shared();
    // A hidden overlay keeps its text unchanged: setting a status does not bring it up, and the
    // next show brings its own text.
    if (!overlay.isHidden()) overlay.setStatusText(status);
}

void ProgressHUD::showInfoWithStatus(const std::string& status) {
    shared().present(status, ProgressHUDMode::info);
    shared().dismissAfter(displayTime(status));
}

void ProgressHUD::showSuccessWithStatus(const std::string& status) {
    shared().present(status, ProgressHUDMode::success);
    shared().dismissAfter(displayTime(status));
}

void ProgressHUD::showErrorWithStatus(const std::string& status) {
    showInfoWithStatus(status);
}

void ProgressHUD::showTextWithStatus(const std::string& status) {
    shared().present(status, ProgressHUDMode::text);
    shared().dismissAfter(displayTime(status));
}

// Wraps the picture in a view of its own size and presents that as a custom indicator. A null
// image gives a view of zero size, so only the text is seen.
void ProgressHUD::showImage(std::shared_ptr<pf::ui::Image> image, const std::string& status) {
    const pf::ui::Size size = image ? image->size() : pf::ui::Size{};
    auto view = pf::ui::ImageView::create({0, 0, size.width, size.height});
    view->setIdentifier("indicator");
    view->setImage(std::move(image));
    shared().present(status, ProgressHUDMode(ProgressHUDMode::custom, std::move(view)));
    shared().dismissAfter(displayTime(status));
}

void ProgressHUD::dismiss() {
    shared().hide(true);
}

// The handler is stored before hiding starts and is called by finish(), after the fade. Only one
// can wait: a later call replaces it.
void ProgressHUD::dismiss(std::function<void()> completion) {
    shared().m_completionHandler = std::move(completion);
    shared().hide(true);
}

void ProgressHUD::dismiss(double delay) {
    shared().dismissAfter(toMillis(delay));
}

void ProgressHUD::dismiss(double delay, std::function<void()> completion) {
    shared().m_completionHandler = std::move(completion);
    shared().dismissAfter(toMillis(delay));
}

bool ProgressHUD::isVisible() {
    return !shared().isHidden();
}

// Adds a delayed dismissal without cancelling those already waiting, which is what lets a notice
// have two. The overlay is held weakly, so a request that outlives it does nothing.
void ProgressHUD::dismissAfter(pf::Millis delayMs) {
    pf::performAfterDelay(this, delayMs, [weak = pf::weakSelf(this)] {
        if (auto self = weak.lock()) self->hideDelayed(1);
    });
}

// Cancels the other waiting dismissals, then hides. Only a number equal to 0 turns the fade off;
// 1, as dismissAfter() passes, and no number at all both fade.
void ProgressHUD::hideDelayed(std::optional<double> number) {
    pf::cancelPreviousPerformRequests(this);
    hide(!(number && *number == 0));
}

// The common way in for everything shown. With a container the overlay's own window is closed,
// otherwise it is opened and its content view used. Without any host the call returns before the
// mode or text is changed.
void ProgressHUD::present(const std::string& status, const ProgressHUDMode& mode) {
    std::shared_ptr<pf::ui::View> host = m_containerView;
    if (host) {
        if (m_windowController) m_windowController->close();
    } else if (m_windowController) {
        m_windowController->showWindow();
        if (auto window = m_windowController->window()) host = window->contentView();
    }
    if (!host) return;
    m_mode = mode;
    m_style = ProgressHUDStyle::dark; // whatever the caller asked for
    // Only an overlay coming from hidden is framed, given a new spinner layer and attached. One
    // that is already up keeps its place and gets only the new mode, indicator and text, which is
    // how repeated progress calls update it.
    if (isHidden()) {
        setFrame(host->frame());
        m_progressIndicator = ProgressIndicatorLayer::create(m_spinnerSize, m_style.textColor());
        host->addSubview(std::static_pointer_cast<View>(shared_from_this()));
    }
    // Must follow the block above, since the spinner layer it starts is created there.
    setupProgressIndicator();
    setStatusText(status);
    appear(true);
}

// Replaces the indicator view to match m_mode. The old one is removed first in each mode that is
// presented, so two indicators never lie on top of each other.
void ProgressHUD::setupProgressIndicator() {
    auto dropIndicator = [this] {
        if (m_indicator) m_indicator->removeFromSuperview();
        m_indicator.reset();
    };
    switch (m_mode.kind()) {
    case ProgressHUDMode::determinate:
    case ProgressHUDMode::info:
    case ProgressHUDMode::success:
    case ProgressHUDMode::error:
    case ProgressHUDMode::text:
        dropIndicator();
        break; // ring and symbols are drawn by the overlay
    case ProgressHUDMode::indeterminate: {
        dropIndicator();
        auto spinnerHost = pf::ui::View::create({0, 0, m_spinnerSize, m_spinnerSize});
        spinnerHost->setIdentifier("indicator");
        pf::ui::Layer& hostLayer = spinnerHost->ensureLayer();
        if (m_progressIndicator) {
            m_progressIndicator->setHidden(false);
            m_progressIndicator->setRunning(true);
            m_progressIndicator->setFposition(m_progressIndicator->numFins() - 1); // fin 0 lights first
            m_progressIndicator->setNeedsDisplay();
            // The animation timer is started here and stopped in finish().
            m_progressIndicator->setupAnimTimer();
            hostLayer.addSublayer(m_progressIndicator);
        }
        m_indicator = spinnerHost;
        addSubview(spinnerHost);
        break;
    }
    case ProgressHUDMode::custom:
        dropIndicator();
        m_indicator = m_mode.view();
        if (m_indicator) addSubview(m_indicator);
        break;
    case ProgressHUDMode::image:
        break; // never presented: the image path presents a custom view
    }
}

void ProgressHUD::setStatusText(const std::string& status) {
    m_statusLabel->setTextColor(m_style.textColor());
    m_statusLabel->setFont(m_font);
    // Font and text are set before the label is measured; measuring first would size it for the
    // previous text.
    m_statusLabel->setStringValue(status);
    m_statusLabel->setFrameSize(m_statusLabel->cell().cellSize(m_statusLabel->bounds())); // size to fit
}

void ProgressHUD::appear(bool animated) {
    post(willAppear, this);
    m_useAnimation = animated;
    setNeedsDisplay();
    // Made visible before the fade begins: isVisible() is true from here on, while the alpha may
    // still be near 0.
    setHidden(false);
    if (!animated) {
        setAlphaValue(1);
        post(didAppear, this);
        return;
    }
    fade(1, [](ProgressHUD& self) { post(didAppear, &self); });
}

// Starts the disappearance; the overlay counts as visible until finish() runs, at once without
// animation or after the fade. There is no test for an overlay already hidden, so a completion
// handler given then still runs.
void ProgressHUD::hide(bool animated) {
    post(willDisappear, this);
    m_useAnimation = animated;
    // A dismissal still waiting would otherwise fire later and cut short whatever is shown next.
    pf::cancelPreviousPerformRequests(this);
    if (!animated) {
        setAlphaValue(0);
        finish();
        return;
    }
    fade(0, [](ProgressHUD& self) { self.finish(); });
}

// Animates the alpha over 0.2 s and then calls the given step. Both closures hold the overlay
// weakly, so if it is destroyed in the meantime neither the change nor the final step takes place.
void ProgressHUD::fade(double alpha, std::function<void(ProgressHUD&)> done) {
    auto weak = pf::weakSelf(this);
    pf::ui::AnimationContext::runAnimationGroup(
        [weak, alpha](pf::ui::AnimationContext& context) {
            context.setDuration(kFadeSeconds);
            context.animate([weak, alpha] {
                if (auto self = weak.lock()) self->setAlphaValue(alpha);
            });
        },
        [weak, done = std::move(done)] {
            if (auto self = weak.lock()) done(*self);
        });
}

void ProgressHUD::finish() {
    auto self = shared_from_this(); // the completion handler may reset the shared overlay
    if (m_progressIndicator) m_progressIndicator->stopAnimating();
    setAlphaValue(0);
    setHidden(true);
    removeFromSuperview();
    // A handler belongs to the dismissal it was given with: it runs once.
    if (auto completion = std::exchange(m_completionHandler, nullptr)) completion();
    if (m_indicator) m_indicator->removeFromSuperview();
    m_indicator.reset();
    m_statusLabel->setStringValue("");
    if (m_windowController) m_windowController->close();
    post(didDisappear, this);
}

// Plays the ring from 1 to 100 percent, then dismisses the overlay a second later. The closures
// copy the text and ask for shared() anew, so they stay valid if the caller's string or the
// overlay is gone by the time they run.
void ProgressHUD::runProgress(const std::string& status) {
    // The steps are handed over from a worker, in order and without pause, as a download's
    // progress would arrive; the overlay itself is only touched on the main thread.
    pf::dispatchGlobal([status] {
        for (int step = 1; step <= kProgressSteps; ++step)
            pf::dispatchMain([status, step] {
                auto& overlay = shared();
                overlay.present(status, ProgressHUDMode::determinate);
                // Step 37 gives 0.37 and the last step 1, a full ring.
                overlay.m_progress = 0.01 * step;
                overlay.setNeedsLayout();
                overlay.setNeedsDisplay();
            });
        // Queued by the same worker after the last step, so the second is counted from the full
        // ring.
        pf::dispatchMain([] { shared().dismissAfter(kAfterProgressMs); });
    });
}

// Returns the overlay itself for any point in its frame, so its label and indicator never receive
// the mouse. While hidden it returns null and the views beneath get the event.
std::shared_ptr<pf::ui::View> ProgressHUD::hitTest(pf::ui::Point point) {
    if (isHidden() || !frame().contains(point)) return nullptr;
    return std::static_pointer_cast<View>(shared_from_this());
}

// Announces the click in every case, passes it on only with the mask type none, and hides the
// overlay if it may be dismissed by a click.
void ProgressHUD::mouseDown(const pf::ui::Event& event) {
    post(didReceiveMouseDownEvent, this);
    if (m_maskType.kind() == ProgressHUDMaskType::none) View::mouseDown(event); // on to the next responder
    if (m_dismissible)
        pf::dispatchMain([weak = pf::weakSelf(this), animated = m_useAnimation] {
            if (auto self = weak.lock()) self->hide(animated);
        });
}

// The overlay keeps these from whatever lies beneath.
void ProgressHUD::mouseUp(const pf::ui::Event&) {}
void ProgressHUD::mouseEntered(const pf::ui::Event&) {}
void ProgressHUD::mouseExited(const pf::ui::Event&) {}
void ProgressHUD::rightMouseDown(const pf::ui::Event&) {}
