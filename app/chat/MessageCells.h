// The chat table's rows and their bubbles. MessageLeftCell shows somebody else's message,
// MessageRightCell the user's own; both have a time, a name (plain, or attributed for a private
// message), an avatar, a line under the bubble that an own message not delivered fills ("Not sent
// yet", "Not sent"; hidden otherwise) and the text, which lies on a bubble view: LeftBezierPath (white, no
// tail width) or RightBezierPath (light blue, its tail's tip 10 points outside the view). The cells come from
// the nibs "MessageLeftCell" and "MessageRightCell" (registerNibs), which the chat table loads by identifier.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/BezierPath.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

// A bubble behind a message's text: a rounded rectangle (corner 5) with its tail on the left side
// near the top, filled with the view's colour and stroked clear.
class BubbleView : public pf::ui::View {
public:
    // Appends the bubble outline of `rect` to `path` with this view's tip offset.
    pf::ui::BezierPath& makeBubble(pf::ui::BezierPath& path, pf::ui::Rect rect, double corner,
                                   std::int64_t atPostion) const;
    void draw(pf::ui::Rect dirtyRect) override;

    double tipOffset() const { return m_tipOffset; }
    pf::ui::Color fillColor() const { return m_fill; }

protected:
    BubbleView(pf::ui::Rect frame, double tipOffset, pf::ui::Color fill)
        : View(frame), m_tipOffset(tipOffset), m_fill(fill) {}

private:
    double m_tipOffset;
    pf::ui::Color m_fill;
};

class LeftBezierPath : public BubbleView {
public:
    static std::shared_ptr<LeftBezierPath> create(pf::ui::Rect frame = {});

protected:
    explicit LeftBezierPath(pf::ui::Rect frame) : BubbleView(frame, 0, pf::ui::Color::rgb(1, 1, 1)) {}
};

class RightBezierPath : public BubbleView {
public:
    static std::shared_ptr<RightBezierPath> create(pf::ui::Rect frame = {});

protected:
    explicit RightBezierPath(pf::ui::Rect frame)
        : BubbleView(frame, 10, pf::ui::Color::rgb(128.0 / 255, 2.0 / 3, 1)) {}
};

// The shape both cells share.
class MessageCell : public pf::ui::View {
public:
    std::shared_ptr<pf::ui::TextField> time() const { return m_time.lock(); }
    std::shared_ptr<pf::ui::TextField> name() const { return m_name.lock(); }
    std::shared_ptr<pf::ui::ImageView> headImage() const { return m_headImage.lock(); }
    std::shared_ptr<pf::ui::TextField> content() const { return m_content.lock(); }
    std::shared_ptr<pf::ui::TextField> sendState() const { return m_sendState.lock(); }
    void setTime(std::weak_ptr<pf::ui::TextField> v) { m_time = std::move(v); }
    void setSendState(std::weak_ptr<pf::ui::TextField> v) { m_sendState = std::move(v); }
    void setName(std::weak_ptr<pf::ui::TextField> v) { m_name = std::move(v); }
    void setHeadImage(std::weak_ptr<pf::ui::ImageView> v) { m_headImage = std::move(v); }
    void setContent(std::weak_ptr<pf::ui::TextField> v) { m_content = std::move(v); }

    // Rounds the avatar (corner 18, whatever its size) on every draw.
    void draw(pf::ui::Rect dirtyRect) override;

    static constexpr double kAvatarCornerRadius = 18.0;

protected:
    explicit MessageCell(pf::ui::Rect frame) : View(frame) {}

private:
    std::weak_ptr<pf::ui::TextField> m_time;
    std::weak_ptr<pf::ui::TextField> m_name;
    std::weak_ptr<pf::ui::ImageView> m_headImage;
    std::weak_ptr<pf::ui::TextField> m_content;
    std::weak_ptr<pf::ui::TextField> m_sendState;
};

class MessageLeftCell : public MessageCell {
public:
    static std::shared_ptr<MessageLeftCell> create(pf::ui::Rect frame = {});

protected:
    explicit MessageLeftCell(pf::ui::Rect frame) : MessageCell(frame) {}
};

class MessageRightCell : public MessageCell {
public:
    static std::shared_ptr<MessageRightCell> create(pf::ui::Rect frame = {});

protected:
    explicit MessageRightCell(pf::ui::Rect frame) : MessageCell(frame) {}
};

namespace messageCells {
// Registers the nibs "MessageLeftCell" and "MessageRightCell": a cell with its outlets laid out.
void registerNibs();
} // namespace messageCells
