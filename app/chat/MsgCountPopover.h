// MsgCountPopover: the in-call view's preview of a chat message that arrived while the chat
// window was closed: the sender (with a full-width colon) and the text, each with a width
// constraint the in-call view sets from the measured texts. Its view comes from the nib
// "MsgCountPopover" (registerNib). Main thread only.
#pragma once

#include <memory>

#include "app/bridge/ChatServicesSeam.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class MsgCountPopover : public pf::ui::ViewController, public MessagePreviewContent {
public:
    static constexpr const char* kNibName = "MsgCountPopover";
    static std::shared_ptr<MsgCountPopover> create();
    static void registerNib();

    std::shared_ptr<pf::ui::TextField> nameTitle() const override { return m_nameTitle.lock(); }
    std::shared_ptr<pf::ui::TextField> msgTitle() const override { return m_msgTitle.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> nameConstraint() const override { return m_nameConstraint; }
    std::shared_ptr<pf::ui::LayoutConstraint> msgConstraint() const override { return m_msgConstraint; }

protected:
    MsgCountPopover() : pf::ui::ViewController(kNibName) {}

private:
    std::weak_ptr<pf::ui::TextField> m_nameTitle;
    std::weak_ptr<pf::ui::TextField> m_msgTitle;
    // Held here: the headless views keep no constraints of their own.
    std::shared_ptr<pf::ui::LayoutConstraint> m_nameConstraint;
    std::shared_ptr<pf::ui::LayoutConstraint> m_msgConstraint;
};
