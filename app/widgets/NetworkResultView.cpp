// NetworkResultView: the panel's nib, the report's reading and the value and level texts.
#include "app/widgets/NetworkResultView.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "app/widgets/AppKitCategories.h"
#include "app/widgets/DialogParts.h"
#include "platform/ui/Storyboard.h"

namespace {

// Shows a network test's report in two halves, receiving on the left and sending on the right. The
// nib builder creates the labels and files them in m_fields under names composed from kRows and a
// prefix. setData and changeLanguage compose the same names to find them again through field().
// setData checks both directions before fillHalf writes values, states and pictures, while
// changeLanguage writes the fixed captions.
constexpr double kHalfWidth = 260;
constexpr double kRowHeight = 28;

// The five rows, in order: the caption outlet (receiving; the sending one has the "send_"
// prefix), the value and state outlets' stem, the report keys and the caption's text key.
struct Row {
    const char* caption;
    const char* stem;
    const char* valueKey;
    const char* levelKey;
    const char* captionKey;
};
// Building, checking, filling and captioning all walk this table, so a new row reaches each of
// them. isWholeDirection and fillHalf pick their special cases by stem: a stem they don't name is
// a required number shown in "ms".
constexpr std::array<Row, 5> kRows{{
    {"bandWidthLb", "bandWidth", "bits_per_second", "bits_per_second_level", "net_bandwidth"},
    {"loseLb", "lose", "lost_percent", "lost_percent_level", "net_lost"},
    {"jitterLb", "jitter", "jitter_ms", "jitter_ms_level", "net_jitter"},
    {"timeLb", "time", "round_trip_time", "round_trip_time_level", "net_time"},
    {"orderOutLb", "orderOut", "out_of_order", "out_of_order_level", "net_outOrder"},
}};

// The outlet names of one half: `prefix` "" for receiving, "send_" for sending.
std::string valueOutlet(const std::string& prefix, const Row& row) {
    // For example, "send_" and the stem "jitter" give "send_jitterValue".
    return prefix + row.stem + "Value";
}
std::string stateOutlet(const std::string& prefix, const Row& row) {
    return prefix + row.stem + "State";
}

bool isTextOrNumber(const pf::Value& value) {
    return value.isNumber() || value.isString();
}

// Whether `direction` holds what a half shows, with the types it needs.
bool isWholeDirection(const pf::Value& element) {
    // fillHalf dereferences the quality, the levels and the required values without checking them,
    // so the conditions here must stay at least as strict as its needs.
    const auto* direction = element.asDictionary();
    if (!direction) return false;
    const auto* quality = direction->find("net_quality");
    if (!quality || !quality->isInteger()) return false;
    for (const Row& row : kRows) {
        const auto* level = direction->find(row.levelKey);
        if (!level || !level->isInteger()) return false;
        const auto* value = direction->find(row.valueKey);
        // These two rows go through valueText, which accepts a missing value, a text or a number.
        // The other three are formatted as measurements and must be numbers.
        const bool optional = std::string(row.stem) == "bandWidth" || std::string(row.stem) == "lose";
        if (!value) {
            if (!optional) return false;
        } else if (optional ? !isTextOrNumber(*value) : !value->isNumber()) {
            return false;
        }
    }
    return true;
}

// The shortest text that reads back as `value`: 0.5 gives "0.5", 2048.0 gives "2048".
std::string shortest(double value) {
    char buffer[64];
    // to_chars writes no terminating zero, so the text is cut at the returned end. It also ignores
    // the locale, so the decimal sign is always a point.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

} // namespace

// What fillHalf needs to know about one side. The overall state has its own outlet name because
// "reciveState" and "sendState" do not follow the prefix pattern of the rows.
struct NetworkResultView::Half {
    std::string prefix;      // of the row outlets
    const char* stateOutlet; // overall quality text
    std::weak_ptr<pf::ui::ImageView> picture;
    const char* pictureStem; // "network_receive_" or "network_send_"
};

std::shared_ptr<NetworkResultView> NetworkResultView::create(pf::ui::Rect frame) {
    std::shared_ptr<NetworkResultView> panel(new NetworkResultView(frame));
    panel->loadContent();
    // Must follow loadContent, which fills m_fields. Before that no label would be found and the
    // captions would stay empty.
    panel->changeLanguage();
    return panel;
}

void NetworkResultView::registerNib() {
    pf::ui::Nib::registerNib("NetworkResultView", [](pf::ui::Responder& owner) {
        auto* panel = dynamic_cast<NetworkResultView*>(&owner);
        const pf::ui::Rect bounds = panel ? panel->bounds() : pf::ui::Rect{0, 0, 2 * kHalfWidth, 300};
        auto content = pf::ui::View::create(bounds);
        content->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        // Collected locally because the owner may not be a NetworkResultView; only such a panel
        // receives the map at the end.
        std::map<std::string, std::weak_ptr<pf::ui::TextField>> fields;
        auto addLabel = [&](const std::string& id, pf::ui::Rect frame) {
            auto label = dialogParts::label(id, frame);
            content->addSubview(label);
            fields[id] = label;
        };
        const double top = bounds.height();
        for (int side = 0; side < 2; ++side) {
            const bool sending = side == 1;
            const std::string prefix = sending ? "send_" : "";
            // The left half starts at x = 16 and the right half at 276.
            const double x = side * kHalfWidth + 16;
            auto picture = pf::ui::ImageView::create({x, top - 56, 40, 40});
            picture->setIdentifier(sending ? "networkSendImg" : "networkReciveImg");
            content->addSubview(picture);
            addLabel(sending ? "sendLb" : "networkReciveLb", {x + 48, top - 36, 120, 20});
            addLabel(sending ? "sendState" : "reciveState", {x + 48, top - 58, 120, 20});
            // Rows run downwards as y falls: in a panel 300 high they sit at 204, 176, 148, 120
            // and 92, above the button at 12.
            double y = top - 96;
            for (const Row& row : kRows) {
                addLabel(prefix + row.caption, {x, y, 90, 20});
                addLabel(valueOutlet(prefix, row), {x + 92, y, 80, 20});
                addLabel(stateOutlet(prefix, row), {x + 174, y, 64, 20});
                y -= kRowHeight;
            }
            if (panel) (sending ? panel->m_networkSendImg : panel->m_networkReciveImg) = picture;
        }
        auto recheck = dialogParts::button("reCheckBtn", {bounds.width() / 2 - 60, 12, 120, 32},
                                           dialogParts::ButtonRole::primary);
        content->addSubview(recheck);
        // The map holds weak references, so the labels live as long as the content view that
        // contains them.
        if (panel) {
            panel->m_reCheckBtn = recheck;
            panel->m_fields = std::move(fields);
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

// Gives null both for an unknown name and for a label that is gone, so callers test the result and
// skip the write.
std::shared_ptr<pf::ui::TextField> NetworkResultView::field(const std::string& outlet) const {
    auto found = m_fields.find(outlet);
    return found == m_fields.end() ? nullptr : found->second.lock();
}

bool NetworkResultView::setData(const pf::Array& report) {
    // Both directions are checked before either is written, so a rejected report leaves the panel
    // as it was. Elements after the second are ignored.
    if (report.size() < 2 || !isWholeDirection(report[0]) || !isWholeDirection(report[1])) return false;
    fillHalf({"", "reciveState", m_networkReciveImg, "network_receive_"}, *report[0].asDictionary());
    fillHalf({"send_", "sendState", m_networkSendImg, "network_send_"}, *report[1].asDictionary());
    return true;
}

// Expects a direction that isWholeDirection has accepted.
void NetworkResultView::fillHalf(const Half& half, const pf::Dictionary& direction) {
    const std::int64_t quality = direction.find("net_quality")->asInteger().value_or(0);
    // The starting look is poor, and it stays for every quality other than 1, 2 and 3, such as 0
    // or 4. This scale differs from the rows' levels, where 3 means poor.
    const char* qualityKey = "net_poor2";
    const char* pictureSuffix = "p";
    if (quality == 1) {
        qualityKey = "net_normal";
        pictureSuffix = "n";
    } else if (quality == 2 || quality == 3) {
        qualityKey = "net_available2";
        pictureSuffix = "g";
    }
    if (auto state = field(half.stateOutlet)) state->setStringValue(localized(qualityKey));
    if (auto picture = half.picture.lock())
        picture->setImageNamed(std::string(half.pictureStem) + pictureSuffix);

    for (const Row& row : kRows) {
        // Can be null only for "bandWidth" and "lose", which valueText handles. The last branch
        // below dereferences it and relies on the earlier check.
        const pf::Value* value = direction.find(row.valueKey);
        std::string text;
        // Made a std::string so that the comparisons below compare the characters and not the
        // pointers.
        const std::string stem = row.stem;
        if (stem == "bandWidth")
            text = valueText(value, "k");
        else if (stem == "lose")
            text = valueText(value, "%");
        else
            text = measureText(value->asReal().value_or(0), stem == "orderOut" ? "‰" : "ms");
        if (auto shown = field(valueOutlet(half.prefix, row))) shown->setStringValue(text);
        const LevelLook look = levelLook(direction.find(row.levelKey)->asInteger().value_or(0));
        if (auto state = field(stateOutlet(half.prefix, row))) {
            state->setStringValue(localized(look.key));
            state->setTextColor(look.colour);
        }
    }
}

// A text is shown as it came, so "12.5" with "%" gives "12.5%". A real 0.5 gives "0.5%", and a
// missing value gives "0%".
std::string NetworkResultView::valueText(const pf::Value* value, const std::string& unit) {
    if (!value) return "0" + unit;
    if (const auto* text = value->asString()) return *text + unit;
    // Integers are printed directly, so large ones keep all their digits instead of passing
    // through a double.
    if (value->isInteger()) return std::to_string(*value->asInteger()) + unit;
    if (value->isReal()) return shortest(*value->asReal()) + unit;
    return "0" + unit;
}

std::string NetworkResultView::measureText(double value, const std::string& unit) {
    // Narrowed to single precision first: 0.15 prints as 0.2 and the tie 0.25 as 0.2.
    const float narrowed = static_cast<float>(value);
    // Large enough for any finite float: at most 39 digits before the point, plus sign, point, one
    // decimal and the terminating zero.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(narrowed));
    return buffer + unit;
}

// Returns the text's key rather than the text, and fillHalf localises it. Any level outside 1 to
// 3, including 0 and negative ones, gets the grey failed look.
NetworkResultView::LevelLook NetworkResultView::levelLook(std::int64_t level) {
    switch (level) {
    case 1:
        return {"net_normal", pf::ui::Color::rgb255(40, 201, 131)};
    case 2:
        return {"net_available", pf::ui::Color::rgb255(146, 234, 252)};
    case 3:
        return {"net_poor", pf::ui::Color::rgb255(255, 71, 71)};
    default:
        return {"net_failed", pf::ui::Color::rgb255(145, 145, 145)};
    }
}

// Writes only the fixed texts. Values and states belong to setData, which localises the states as
// it fills them.
void NetworkResultView::changeLanguage() {
    auto set = [this](const std::string& outlet, const char* key) {
        if (auto shown = field(outlet)) shown->setStringValue(localized(key));
    };
    set("networkReciveLb", "net_receive");
    set("sendLb", "net_send");
    if (auto button = reCheckBtn()) button->setTitle(localized("net_recheck"));
    // Both halves take their caption from the same key, so a row reads alike on either side.
    for (const Row& row : kRows) {
        set(row.caption, row.captionKey);
        set(std::string("send_") + row.caption, row.captionKey);
    }
}

void NetworkResultView::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    if (auto panel = view()) setBackgroundColor(*panel, pf::ui::Color::rgb255(255, 255, 255));
}
