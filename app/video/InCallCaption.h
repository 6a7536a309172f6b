// InCallCaption: the caption that the host sends to all participants, on a strip over the video
// area of the in-call view: scrolling passes on the layer clock, each pass started when the last
// one stops, until the repetitions are used up; or a static text that stays. It makes the strip
// and its two text fields while the view loads and places them at every layout pass; it is the
// passes' animation delegate. It draws only into its views and asks nothing of the other parts.
// Owned by the in-call view. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/kpsdk/Forward.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"

class InCallCaption : public std::enable_shared_from_this<InCallCaption>, public pf::ui::AnimationDelegate {
public:
    // The views the caption draws into; the window owns them.
    struct Views {
        std::weak_ptr<pf::ui::View> root;         // the in-call view's own view, which holds the strip
        std::weak_ptr<pf::ui::View> videoBg;      // the video area, whose size the strip takes
        std::weak_ptr<pf::ui::View> buttomViewBg; // the bottom tool bar, which stays above the strip
    };

    static std::shared_ptr<InCallCaption> create();
    // The views to draw into, once the scene has made them.
    void connect(Views views) { m_views = std::move(views); }

    // The state between calls at set-up: no caption running.
    void setUp() { m_isNeedAnimation = false; }
    // The strip (hidden, below the bottom tool bar) with its scrolling and its static field.
    void creatMessageView();
    // Shows or hides the caption on the main queue, after work already queued.
    void onMessageOverlay(std::shared_ptr<KPMessageOverlay> overlay);
    // One pass of `field` across the view in `seconds`; this caption hears its end.
    void setAnimation(pf::ui::TextField& field, double seconds);
    // A pass ended, whether it finished or was removed: the next starts until the repetitions
    // are used up; 0 or fewer repetitions never end by themselves.
    void animationDidStop(const pf::ui::Animation& animation, bool finished) override;
    // The running caption ends: cleared first, so the stop notice of the removal counts nothing.
    void stopCaption();
    // The strip hidden and its pass removed, whether captions animate staying as it was (the
    // call's tear-down).
    void hideStrip();
    // The strip and its fields placed for the video area's size (a layout pass).
    void layoutStrip();

    // ---- State ----
    const std::shared_ptr<pf::ui::View>& messageView() const { return m_messageView; }
    const std::shared_ptr<pf::ui::TextField>& messageField() const { return m_messageField; }
    const std::shared_ptr<pf::ui::TextField>& staticField() const { return m_staticField; }
    bool isNeedAnimation() const { return m_isNeedAnimation; }
    std::int64_t verticalBorder() const { return m_verticalBorder; } // percent of the height
    std::int64_t messagecount() const { return m_messagecount; }     // passes left
    std::int64_t timeInteger() const { return m_timeInteger; }       // seconds a pass
    std::int64_t fontInteger() const { return m_fontInteger; }       // points

private:
    InCallCaption() = default;
    void showCaption(const KPMessageOverlay& overlay);
    void showStaticCaption(const KPMessageOverlay& overlay, const std::string& content, double width);
    pf::ui::Size videoArea() const;

    Views m_views;
    std::shared_ptr<pf::ui::View> m_messageView;
    std::shared_ptr<pf::ui::TextField> m_messageField; // the scrolling text
    std::shared_ptr<pf::ui::TextField> m_staticField;  // the text that stays, centred
    bool m_isNeedAnimation = false;
    std::int64_t m_verticalBorder = 0;
    std::int64_t m_messagecount = 0;
    std::int64_t m_timeInteger = 0;
    std::int64_t m_fontInteger = 0;
};
