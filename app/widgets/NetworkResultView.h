// NetworkResultView: the result panel of the network test. For the receiving and the sending
// direction it shows an overall quality (text and picture) and five measured values with a
// rated state each (bandwidth, loss, jitter, round trip, out of order). The values and ratings
// come unchanged from the media SDK's report; the panel only formats them and maps the levels
// to texts of the table "Network" and colours. Made from the nib "NetworkResultView"; every
// outlet is a view of its own name. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/NibView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "app/widgets/WidgetTexts.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

class NetworkResultView : public NibView {
public:
    static std::shared_ptr<NetworkResultView> create(pf::ui::Rect frame = {});
    // Registers the nib "NetworkResultView": both halves, their rows and the re-check button.
    static void registerNib();

    // Fills the receiving half from element 0 and the sending half from element 1 of the
    // report's "report" list. A list with fewer than two elements, an element that is not an
    // object, or an object that lacks "net_quality", a level, "jitter_ms", "round_trip_time" or
    // "out_of_order" or holds one of another type (levels and quality: integers; the three
    // measures: numbers; "bits_per_second" and "lost_percent", when present: numbers or texts)
    // is refused whole: false, and nothing on the panel changes.
    bool setData(const pf::Array& report);
    // The captions from the table "Network"; the state fields keep the last result's texts.
    void changeLanguage();

    // The value texts of the rows: a number or text and its unit ("2048k", "0.5%", "0k" when
    // absent), and a measure as a single-precision number with one decimal ("12.3ms").
    static std::string valueText(const pf::Value* value, const std::string& unit);
    static std::string measureText(double value, const std::string& unit);
    // A row's level as a state: its text key of the table "Network" and its colour.
    struct LevelLook {
        const char* key;
        pf::ui::Color colour;
    };
    static LevelLook levelLook(std::int64_t level);

    // The base view draws, then the panel is layer-backed with an opaque white background.
    void draw(pf::ui::Rect dirtyRect) override;

    // Outlets, set by the nib; null before it is loaded.
    std::shared_ptr<QNSTAnswerButton> reCheckBtn() const { return m_reCheckBtn.lock(); }
    std::shared_ptr<pf::ui::ImageView> networkReciveImg() const { return m_networkReciveImg.lock(); }
    std::shared_ptr<pf::ui::ImageView> networkSendImg() const { return m_networkSendImg.lock(); }
    // The text field of that outlet name ("bandWidthValue", "send_loseState"...).
    std::shared_ptr<pf::ui::TextField> field(const std::string& outlet) const;

protected:
    explicit NetworkResultView(pf::ui::Rect frame) : NibView(frame) {}

private:
    // The text of `key` in the table "Network" of the current UI language.
    static std::string localized(std::string_view key) { return widgetTexts::network(key); }

    struct Half; // the outlets of one direction
    void fillHalf(const Half& half, const pf::Dictionary& direction);

    std::weak_ptr<pf::ui::ImageView> m_networkReciveImg;
    std::weak_ptr<pf::ui::ImageView> m_networkSendImg;
    std::weak_ptr<QNSTAnswerButton> m_reCheckBtn;
    std::map<std::string, std::weak_ptr<pf::ui::TextField>> m_fields; // the 34 labels by outlet name
};
