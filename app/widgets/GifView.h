// GifView: plays an animated picture by stepping through its frames on a repeating timer of
// the main run loop, each frame drawn centred in the view and, when it does not fit, scaled
// down keeping its proportions. The picture is given directly or fetched from a URL. A still
// picture (no frames) starts no timer and is not drawn. The timer keeps the view alive while
// it animates; a new picture restarts from frame 0. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Timer.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

class GifView : public pf::ui::View {
public:
    static std::shared_ptr<GifView> create(pf::ui::Rect frame = {});
    ~GifView() override;

    std::shared_ptr<pf::ui::Image> image() const { return m_image; }
    // Stores the picture and (re)starts its animation at the interval of its current frame's
    // duration (durations of 10 ms or less count as 100 ms); null changes nothing.
    void setImage(std::shared_ptr<pf::ui::Image> image);
    // Fetches the picture with "Accept: image/*" and sets it when the reply is a picture; a
    // failed request or data that is no picture is logged and the shown picture stays.
    void setImageURL(const std::string& url);

    // The picture being animated; null while the picture is still.
    std::shared_ptr<pf::ui::Image> gifbitmapRep() const { return m_gifbitmapRep; }
    // The frame the next draw shows.
    int currentFrameIdx() const { return m_currentFrameIdx; }
    // The frame timer; null while nothing animates.
    std::shared_ptr<pf::Timer> giftimer() const { return m_giftimer; }

    void draw(pf::ui::Rect dirtyRect) override;
    // Draws the next frame into the current drawing, centred, then steps to the frame after.
    void drawGif();
    // The timer's tick: the view is drawn again.
    void animateGif();

    // Shortest interval of the frame timer: shorter durations would redraw a thousand times a
    // second, so the common floor of picture viewers applies.
    static constexpr pf::Millis kShortestFrameMs = 10;
    static constexpr pf::Millis kFrameMsForShortDurations = 100;

protected:
    explicit GifView(pf::ui::Rect frame) : View(frame) {}

private:
    void stopTimer();

    std::shared_ptr<pf::ui::Image> m_image;
    std::shared_ptr<pf::ui::Image> m_gifbitmapRep;
    int m_currentFrameIdx = 0;
    std::shared_ptr<pf::Timer> m_giftimer; // holds this view through its callback until dropped
};
