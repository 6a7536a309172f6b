// InCallCaption: the caption's passes on the layer clock, its static form, and the strip's place.
#include "app/video/InCallCaption.h"

#include "app/core/DDlogWrapper.h"
#include "app/core/KPUtils.h"
#include "app/video/InCallViews.h"
#include "app/video/TileGeometry.h"
#include "app/video/TextMeasuring.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace {

using outlet::setHidden;

constexpr double kStripHeight = 40;
constexpr double kStripBottomSpace = 76; // the strip stays clear of the bottom tool bar
constexpr double kWideCaptionMargin = 50;

// Seconds of one scrolling pass by speed; 0: the caption does not move.
double passSeconds(std::int32_t speed) {
    switch (speed) {
    case 2:
        return 24;
    case 5:
        return 17;
    case 8:
        return 12;
    default:
        return 0;
    }
}

} // namespace

std::shared_ptr<InCallCaption> InCallCaption::create() {
    return std::shared_ptr<InCallCaption>(new InCallCaption());
}

void InCallCaption::creatMessageView() {
    auto root = m_views.root.lock();
    if (!root) return;
    const double width = videoArea().width;
    m_messageView = pf::ui::View::create({0, 300, width, 40});
    m_messageView->setIdentifier("messageView");
    setBackgroundColor(*m_messageView, pf::ui::Color::rgb(67.0 / 255, 129.0 / 255, 1));
    m_messageView->setHidden(true);
    if (auto bottom = m_views.buttomViewBg.lock())
        root->addSubview(m_messageView, pf::ui::View::Ordering::below, bottom);
    else
        root->addSubview(m_messageView);
    for (auto* field : {&m_messageField, &m_staticField}) {
        *field = pf::ui::TextField::create({0, 0, width, 40});
        (*field)->setFont(pf::ui::Font::systemFont(15));
        (*field)->setTextColor(pf::ui::Color::whiteColor());
        (*field)->setDrawsBackground(false);
        (*field)->setEditable(false);
        (*field)->setSelectable(false);
        (*field)->setBordered(false);
        (*field)->setBezeled(false);
        (*field)->setHidden(true);
        m_messageView->addSubview(*field);
    }
    m_messageField->setIdentifier("messageField");
    m_staticField->setIdentifier("staticField");
    m_staticField->setAlignment(pf::ui::TextAlignment::center);
}

pf::ui::Size InCallCaption::videoArea() const {
    if (auto area = m_views.videoBg.lock()) return area->bounds().size;
    auto root = m_views.root.lock();
    return root ? root->bounds().size : pf::ui::Size{};
}

void InCallCaption::onMessageOverlay(std::shared_ptr<KPMessageOverlay> overlay) {
    if (!overlay) return;
    incall::later(*this, [overlay](InCallCaption& caption) {
        if (overlay->enable) {
            caption.showCaption(*overlay);
            return;
        }
        DDlogWrapper::info("[Info] 10042 user receive close message");
        caption.stopCaption();
    });
}

void InCallCaption::stopCaption() {
    m_isNeedAnimation = false;
    hideStrip();
}

void InCallCaption::hideStrip() {
    setHidden(m_messageView, true);
    if (auto field = m_messageField) field->ensureLayer().removeAllAnimations();
}

void InCallCaption::showStaticCaption(const KPMessageOverlay& overlay, const std::string& content,
                                      double width) {
    auto field = m_staticField;
    if (!field) return;
    const pf::ui::Rect box = getLabelHeightWithText(content, 2 * width, overlay.fontSize);
    setHidden(m_messageField, true);
    field->setHidden(false);
    field->setFont(pf::ui::Font::systemFont(overlay.fontSize));
    field->setStringValue(content);
    field->setUsesSingleLineMode(true); // a wider caption is cut at its tail
    field->setTextColor(KPUtils::colorWithHexString(overlay.foregroundColor.value_or("")));
    field->setAlignment(box.width() <= width ? pf::ui::TextAlignment::center : pf::ui::TextAlignment::left);
    field->setFrame({0, (kStripHeight - box.height()) / 2, width, box.height()});
}

void InCallCaption::showCaption(const KPMessageOverlay& overlay) {
    DDlogWrapper::info("[Info] 10041 user receive open message");
    const pf::ui::Size area = videoArea();
    const std::string content = overlay.content.value_or("");
    stopCaption();
    m_isNeedAnimation = true;
    auto strip = m_messageView;
    auto field = m_messageField;
    if (!strip || !field) return;
    strip->setHidden(false);
    m_verticalBorder = overlay.verticalBorder;
    m_messagecount = overlay.displayRepetitions;
    strip->setFrame({0, static_cast<double>(m_verticalBorder) * (area.height - kStripBottomSpace) / 100,
                     area.width, kStripHeight});
    const double textWidth = getWidthWithText(content, kStripHeight, overlay.fontSize);
    field->setFrame(
        {0, 0, textWidth > area.width ? textWidth + kWideCaptionMargin : area.width, kStripHeight});
    field->setFont(pf::ui::Font::systemFont(overlay.fontSize));
    field->setTextColor(KPUtils::colorWithHexString(overlay.foregroundColor.value_or("")));
    setBackgroundColor(*strip, KPUtils::colorWithHexString(overlay.backgroundColor.value_or("")),
                       1.0f - static_cast<float>(overlay.transparency) / 100.0f);
    field->setStringValue(content);
    m_fontInteger = overlay.fontSize;
    if (overlay.displaySpeed == 0) {
        showStaticCaption(overlay, content, area.width);
        return;
    }
    field->setHidden(false);
    setHidden(m_staticField, true);
    if (const double seconds = passSeconds(overlay.displaySpeed); seconds > 0) {
        m_timeInteger = static_cast<std::int64_t>(seconds);
        setAnimation(*field, static_cast<double>(m_timeInteger));
    }
}

void InCallCaption::setAnimation(pf::ui::TextField& field, double seconds) {
    const double width = videoArea().width;
    const std::string& text = field.stringValue();
    const double fontSize = static_cast<double>(m_fontInteger);
    const double height = getLabelHeightWithText(text, 2 * width, fontSize).height();
    const double textWidth = getWidthWithText(text, height, fontSize);
    const double y = -(kStripHeight - height) / 2;
    auto pass = pf::ui::BasicAnimation::withKeyPath("position");
    auto root = m_views.root.lock();
    pass->fromValue = pf::ui::Point{root ? root->bounds().width() : width, y};
    pass->toValue = pf::ui::Point{-textWidth, y};
    pass->duration = seconds;
    pass->fillMode = pf::ui::FillMode::forwards;
    pass->removedOnCompletion = true;
    pass->delegate = weak_from_this();
    field.ensureLayer().addAnimation(*pass);
}

void InCallCaption::animationDidStop(const pf::ui::Animation&, bool) {
    if (!m_isNeedAnimation) return;
    --m_messagecount;
    if (m_messagecount == 0) {
        stopCaption();
        return;
    }
    if (auto field = m_messageField) setAnimation(*field, static_cast<double>(m_timeInteger));
}

void InCallCaption::layoutStrip() {
    auto video = m_views.videoBg.lock();
    if (!video) return;
    const double W = video->bounds().width();
    const double H = video->bounds().height();
    if (auto strip = m_messageView) strip->setFrame(tilegeometry::captionStripFrame(m_verticalBorder, W, H));
    if (auto field = m_staticField) {
        const double h =
            getLabelHeightWithText(field->stringValue(), 2 * W, static_cast<double>(m_fontInteger)).height();
        field->setFrame({0, (40 - h) / 2, W, h});
    }
    if (auto field = m_messageField) field->setFrame({0, 0, W, 40});
}
