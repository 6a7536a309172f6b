// The two message cells' nibs (avatar at the outer edge, name and time above the bubble) and
// their drawing: each draw rounds the avatar, and each bubble fills and strokes its outline.
#include "app/chat/MessageCells.h"

#include "app/chat/BubblePath.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"

using pf::ui::Rect;

namespace {

// The views' own call: corner 5, and a position that puts the tail on the left near the top.
constexpr double kCorner = 5.0;
constexpr std::int64_t kTailPosition = 5;

// Cell layout: 360 wide; avatar 36 × 36 at the outer edge, name and time above the bubble.
constexpr double kCellWidth = 360;
constexpr double kCellHeight = 100;

std::shared_ptr<pf::ui::TextField> label(const char* id, Rect frame) {
    auto field = pf::ui::TextField::create(frame);
    field->setIdentifier(id);
    field->setEditable(false);
    field->setBordered(false);
    return field;
}

template <class Cell, class Bubble>
std::vector<std::shared_ptr<pf::ui::Responder>> buildCell(bool ownSide) {
    auto cell = Cell::create({0, 0, kCellWidth, kCellHeight});
    const double avatarX = ownSide ? kCellWidth - 46 : 10;
    const double textX = ownSide ? 10 : 56;
    auto avatar = pf::ui::ImageView::create({avatarX, kCellHeight - 46, 36, 36});
    avatar->setIdentifier("headImage");
    avatar->setImageNamed("image_defaultuser.png");
    auto name = label("name", {textX, kCellHeight - 28, 200, 18});
    auto time = label("time", {textX + 200, kCellHeight - 28, 94, 18});
    auto bubble = Bubble::create({textX, 10, 294, kCellHeight - 44});
    bubble->setIdentifier(ownSide ? "RightBezierPath" : "LeftBezierPath");
    bubble->setAutoresizingMask(pf::ui::autoresizeHeight);
    auto content = label("content", {8, 6, 278, kCellHeight - 56});
    content->setAutoresizingMask(pf::ui::autoresizeHeight);
    bubble->addSubview(content);
    // Under the bubble, on its outer side; only a message not delivered says anything there.
    auto sendState = label("sendState", {textX, 0, 294, 10});
    sendState->setAlignment(ownSide ? pf::ui::TextAlignment::right : pf::ui::TextAlignment::left);
    sendState->setHidden(true);
    for (const std::shared_ptr<pf::ui::View>& part :
         {std::shared_ptr<pf::ui::View>(avatar), std::shared_ptr<pf::ui::View>(name),
          std::shared_ptr<pf::ui::View>(time), std::shared_ptr<pf::ui::View>(bubble),
          std::shared_ptr<pf::ui::View>(sendState)})
        cell->addSubview(part);
    cell->setSendState(sendState);
    cell->setHeadImage(avatar);
    cell->setName(name);
    cell->setTime(time);
    cell->setContent(content);
    return {cell};
}

} // namespace

pf::ui::BezierPath& BubbleView::makeBubble(pf::ui::BezierPath& path, Rect rect, double corner,
                                           std::int64_t atPostion) const {
    return bubble::makeBubble(path, rect, corner, atPostion, m_tipOffset);
}

void BubbleView::draw(Rect dirtyRect) {
    View::draw(dirtyRect);
    pf::ui::BezierPath path;
    makeBubble(path, {0, 0, bounds().width(), bounds().height()}, kCorner, kTailPosition);
    if (auto* context = pf::ui::GraphicsContext::current()) {
        context->setFillColor(m_fill);
        path.fill();
        context->setStrokeColor(pf::ui::Color::clear());
        path.stroke();
    }
}

std::shared_ptr<LeftBezierPath> LeftBezierPath::create(Rect frame) {
    return std::shared_ptr<LeftBezierPath>(new LeftBezierPath(frame));
}

std::shared_ptr<RightBezierPath> RightBezierPath::create(Rect frame) {
    return std::shared_ptr<RightBezierPath>(new RightBezierPath(frame));
}

void MessageCell::draw(Rect dirtyRect) {
    View::draw(dirtyRect);
    if (auto avatar = headImage()) avatar->ensureLayer().setCornerRadius(kAvatarCornerRadius);
}

std::shared_ptr<MessageLeftCell> MessageLeftCell::create(Rect frame) {
    return std::shared_ptr<MessageLeftCell>(new MessageLeftCell(frame));
}

std::shared_ptr<MessageRightCell> MessageRightCell::create(Rect frame) {
    return std::shared_ptr<MessageRightCell>(new MessageRightCell(frame));
}

void messageCells::registerNibs() {
    pf::ui::Nib::registerNib("MessageLeftCell",
                             [](pf::ui::Responder&) { return buildCell<MessageLeftCell, LeftBezierPath>(false); });
    pf::ui::Nib::registerNib("MessageRightCell",
                             [](pf::ui::Responder&) { return buildCell<MessageRightCell, RightBezierPath>(true); });
}
