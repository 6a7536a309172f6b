// The colours each overlay style gives.
#include "app/widgets/ProgressHUDTypes.h"

// A `custom` style built from the plain case has no colours of its own and gives the default
// colour.
pf::ui::Color ProgressHUDStyle::textColor() const {
    switch (m_case) {
    case custom:
        return m_foreground;
    case light:
        return pf::ui::Color::black();
    case dark:
        return pf::ui::Color::white(0.95);
    }
    // Reached only when m_case holds no enumerator; black here pairs with boxColor()'s white
    // fallback.
    return pf::ui::Color::black();
}

pf::ui::Color ProgressHUDStyle::boxColor() const {
    switch (m_case) {
    case custom:
        return m_backgroud;
    case light:
        return pf::ui::Color::whiteColor();
    case dark:
        return pf::ui::Color::black();
    }
    return pf::ui::Color::whiteColor();
}
