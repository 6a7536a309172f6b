// placeHolderTextView: a text view that shows a placeholder text (in its own colour, the
// 14-point system font) while it is empty, focused or not. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TextView.h"

class placeHolderTextView : public pf::ui::TextView {
public:
    // What a draw of the empty view shows: the placeholder text with its attributes.
    struct AttributedText {
        std::string text;
        pf::ui::Color foregroundColor;
        pf::ui::Font font;
        pf::ui::Rect rect; // where it is drawn, in the view's coordinates
    };

    static std::shared_ptr<placeHolderTextView> create(pf::ui::Rect frame = {});

    const std::string& placeHolderString() const { return m_placeHolderString; }
    void setPlaceHolderString(std::string text) { m_placeHolderString = std::move(text); }
    pf::ui::Color placeHolderColor() const { return m_placeHolderColor; }
    void setPlaceHolderColor(pf::ui::Color color) { m_placeHolderColor = color; }
    pf::ui::EdgeInsets placeholderInsets() const { return m_placeholderInsets; }
    void setPlaceholderInsets(pf::ui::EdgeInsets insets) { m_placeholderInsets = insets; }
    // Rebuilt at each draw of the empty view and kept otherwise; none before such a draw.
    const std::optional<AttributedText>& placeholderAttributedString() const {
        return m_placeholderAttributedString;
    }
    // Whether the last draw showed the placeholder.
    bool isShowingPlaceholder() const { return m_showingPlaceholder; }

    bool becomeFirstResponder() override;
    void draw(pf::ui::Rect dirtyRect) override;
    std::string automationTitle() const override; // "(placeholder)" while it shows

protected:
    explicit placeHolderTextView(pf::ui::Rect frame) : TextView(frame) {}

private:
    std::string m_placeHolderString;
    pf::ui::Color m_placeHolderColor = pf::ui::Color::black();
    pf::ui::EdgeInsets m_placeholderInsets{0, 4, 0, 4};
    std::optional<AttributedText> m_placeholderAttributedString;
    bool m_showingPlaceholder = false;
};
