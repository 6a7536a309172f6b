// FeedBackImg: one picture thumbnail of the feedback window: the picture (`img`) and, at its
// top right corner, the button that removes it (`delBtn`). Built from its nib "FeedBackImg"
// through NibView. Whenever it draws it also gives its window's content a white layer, as the
// window around it expects. Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/ui/ImageView.h"

class FeedBackImg : public NibView {
public:
    static constexpr double kSize = 64; // points, square

    static std::shared_ptr<FeedBackImg> create(pf::ui::Rect frame = {0, 0, kSize, kSize});
    // Registers the nib "FeedBackImg": the picture filling the view and a 16 x 16 delete button
    // at its top right corner.
    static void registerNib();

    std::shared_ptr<pf::ui::ImageView> img() const { return m_img.lock(); }
    std::shared_ptr<QNSTAnswerButton> delBtn() const { return m_delBtn.lock(); }

    void draw(pf::ui::Rect dirtyRect) override;

protected:
    explicit FeedBackImg(pf::ui::Rect frame) : NibView(frame) {}

private:
    std::weak_ptr<pf::ui::ImageView> m_img; // the nib's root view owns both
    std::weak_ptr<QNSTAnswerButton> m_delBtn;
};
