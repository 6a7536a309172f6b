// An alert: message, informative text and buttons, run modally or as a sheet of a window.
// Responses are 1000 for the first button, 1001 for the second, and so on. No one can click
// during runModal() here, so its answer comes from the automation layer (answers queued in
// advance), else from the application's modal-alert handler (the console asks the person),
// else the first button, as Return would choose. A sheet stays on screen until a person
// clicks one of its buttons or the automation layer answers it. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Forward.h"

namespace pf::ui {

enum class AlertStyle { warning, informational, critical };

inline constexpr int kAlertFirstButtonReturn = 1000;
inline constexpr int kAlertSecondButtonReturn = 1001;
inline constexpr int kAlertThirdButtonReturn = 1002;

class Alert : public std::enable_shared_from_this<Alert> {
public:
    static std::shared_ptr<Alert> create();
    ~Alert();

    const std::string& messageText() const { return m_message; }
    void setMessageText(std::string text) { m_message = std::move(text); }
    const std::string& informativeText() const { return m_informative; }
    void setInformativeText(std::string text) { m_informative = std::move(text); }
    AlertStyle alertStyle() const { return m_style; }
    void setAlertStyle(AlertStyle style) { m_style = style; }
    std::shared_ptr<Image> icon() const { return m_icon; }
    void setIcon(std::shared_ptr<Image> icon) { m_icon = std::move(icon); }

    // The first button answers Return; a button titled "Cancel" answers Escape.
    std::shared_ptr<Button> addButton(const std::string& title);
    const std::vector<std::shared_ptr<Button>>& buttons() const { return m_buttons; }

    // The alert's panel (made on first use): its texts and buttons, for the automation layer.
    std::shared_ptr<Panel> window();

    int runModal();
    void beginSheetModal(const std::shared_ptr<Window>& parent, std::function<void(int)> completion);
    bool isShownAsSheet() const; // attached now, not waiting behind another sheet
    // Ends a sheet with `response` (as if its button had been clicked); false when not shown.
    bool answer(int response);

private:
    Alert() = default;
    void buildWindow();

    std::string m_message;
    std::string m_informative;
    AlertStyle m_style = AlertStyle::warning;
    std::shared_ptr<Image> m_icon;
    std::vector<std::shared_ptr<Button>> m_buttons;
    std::shared_ptr<Panel> m_window;
    std::weak_ptr<Window> m_sheetParent;
    bool m_sheetRunning = false;
};

} // namespace pf::ui
