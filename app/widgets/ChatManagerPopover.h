// ChatManagerPopover: the content of the popover in which the host sets the meeting's chat
// permission: public and private chat allowed (1), public chat only (2) or all muted (0). A
// click on an option sends it to the media SDK (kp_setInConfChatOptions), then shows only that
// option's check mark, then tells the chat window through chooseType; when the SDK refuses it,
// the mark and the chat window show the option the SDK still holds instead. The chat window makes
// one and keeps it; the view is built when first shown, with the texts of the table
// "chatmanagerpopover". Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/widgets/WidgetTexts.h"
#include "platform/kpsdk/KPEnums.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class ChatManagerPopover : public pf::ui::ViewController {
public:
    static constexpr const char* kNibName = "ChatManagerPopover";

    static std::shared_ptr<ChatManagerPopover> create();

    // The chat window's callback, told every option a person chooses.
    std::function<void(KPChatOptionsType)> chooseType;

    // Shows the check mark of `option` and hides the two others, telling neither the SDK nor
    // the callback; a value that is no option changes nothing. The view is loaded first when
    // needed, so the marks are right when the popover is first shown.
    void setChatOptions(KPChatOptionsType option);

    // Builds the view with its ten outlets; the marks start hidden.
    void loadView() override;
    // The texts, then the three option clicks.
    void viewDidLoad() override;

    // Outlets; null before the view is loaded.
    std::shared_ptr<pf::ui::TextField> popoverTitle() const { return m_popoverTitle.lock(); }
    std::shared_ptr<pf::ui::TextField> allowPublicLb() const { return m_allowPublicLb.lock(); }
    std::shared_ptr<pf::ui::TextField> onlyPublicLb() const { return m_onlyPublicLb.lock(); }
    std::shared_ptr<pf::ui::TextField> allMuteLb() const { return m_allMuteLb.lock(); }
    std::shared_ptr<pf::ui::ImageView> allowPublicImg() const { return m_allowPublicImg.lock(); }
    std::shared_ptr<pf::ui::ImageView> onlyPublicImg() const { return m_onlyPublicImg.lock(); }
    std::shared_ptr<pf::ui::ImageView> allMuteImg() const { return m_allMuteImg.lock(); }
    std::shared_ptr<pf::ui::Button> allowPublicBtn() const { return m_allowPublicBtn.lock(); }
    std::shared_ptr<pf::ui::Button> onlyPublicBtn() const { return m_onlyPublicBtn.lock(); }
    std::shared_ptr<pf::ui::Button> allMuteBtn() const { return m_allMuteBtn.lock(); }

protected:
    ChatManagerPopover() : pf::ui::ViewController(kNibName) {}

private:
    // The text of `key` in the table "chatmanagerpopover" of the current UI language.
    static std::string localized(std::string_view key) { return widgetTexts::chatManagerPopover(key); }

    void choose(KPChatOptionsType option);

    std::weak_ptr<pf::ui::TextField> m_popoverTitle;
    std::weak_ptr<pf::ui::TextField> m_allowPublicLb;
    std::weak_ptr<pf::ui::TextField> m_onlyPublicLb;
    std::weak_ptr<pf::ui::TextField> m_allMuteLb;
    std::weak_ptr<pf::ui::ImageView> m_allowPublicImg;
    std::weak_ptr<pf::ui::ImageView> m_onlyPublicImg;
    std::weak_ptr<pf::ui::ImageView> m_allMuteImg;
    std::weak_ptr<pf::ui::Button> m_allowPublicBtn;
    std::weak_ptr<pf::ui::Button> m_onlyPublicBtn;
    std::weak_ptr<pf::ui::Button> m_allMuteBtn;
    pf::rx::DisposeBag m_disposeBag;
};
