// What the status overlay shows and how: the mode (what stands above the text), the style
// (colours), the mask (the fill over the whole overlay and what a click does) and the position of
// the box. Mode, style and mask carry a payload in their `custom` case; the others are plain
// cases, so `ProgressHUDMode::text` reads as the case itself. Values only.
#pragma once

#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/Forward.h"

class ProgressHUDMode {
public:
    enum Case {
        custom,        // the payload view above the text
        indeterminate, // spinner above the text
        determinate,   // progress ring above the text
        info,          // the information symbol (a circled letter i)
        success,       // a check mark
        error,         // presented like info: the information symbol
        text,          // text only
        image,         // only a choice of the seven-argument show: a bundle picture above the text
    };
    // A plain case converts, so `show(..., ProgressHUDMode::text, ...)` reads as the case.
    ProgressHUDMode(Case c) : m_case(c) {}
    ProgressHUDMode(Case c, std::shared_ptr<pf::ui::View> view) : m_case(c), m_view(std::move(view)) {}

    Case kind() const { return m_case; }
    const std::shared_ptr<pf::ui::View>& view() const { return m_view; } // custom only
    bool operator==(const ProgressHUDMode&) const = default;

private:
    Case m_case;
    std::shared_ptr<pf::ui::View> m_view;
};

class ProgressHUDStyle {
public:
    enum Case {
        custom, // text, spinner and symbols in `foreground`; the box in `backgroud`
        light,  // black on a white box
        dark,   // white 0.95 on a black box
    };
    ProgressHUDStyle(Case c) : m_case(c) {}
    ProgressHUDStyle(Case c, pf::ui::Color foreground, pf::ui::Color backgroud)
        : m_case(c), m_foreground(foreground), m_backgroud(backgroud) {}

    Case kind() const { return m_case; }
    pf::ui::Color foreground() const { return m_foreground; }
    pf::ui::Color backgroud() const { return m_backgroud; }
    // The colour of the text, spinner fins, ring and symbols; the box's before its opacity.
    pf::ui::Color textColor() const;
    pf::ui::Color boxColor() const;
    bool operator==(const ProgressHUDStyle&) const = default;

private:
    Case m_case;
    pf::ui::Color m_foreground;
    pf::ui::Color m_backgroud;
};

class ProgressHUDMaskType {
public:
    enum Case {
        custom, // fills the whole overlay with `color`; clicks are swallowed
        none,   // no fill; a click goes on to the overlay's next responder
        clear,  // no fill; clicks are swallowed
        black,  // black at alpha 0.6 over the whole overlay; clicks are swallowed
    };
    ProgressHUDMaskType(Case c) : m_case(c) {}
    ProgressHUDMaskType(Case c, pf::ui::Color color) : m_case(c), m_color(color) {}

    Case kind() const { return m_case; }
    pf::ui::Color color() const { return m_color; }
    bool operator==(const ProgressHUDMaskType&) const = default;

private:
    Case m_case;
    pf::ui::Color m_color;
};

// Where the box sits: centred, or moved up or down by a fifth of the overlay's height.
enum class ProgressHUDPosition { top, center, bottom };
