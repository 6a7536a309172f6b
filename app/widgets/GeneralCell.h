// GeneralCell: the row of the drop-down lists (GeneralTableView, LanguageTableView): one line of
// text `valueLb`, the mark `selectImg` of the current choice, the choose button `chooseBtn` over
// the whole row and the delete button `deleteBtn` at its right end, on a white ground that turns
// cream under the pointer. The lists fill a row and install its callbacks each time they hand
// it out; the row only reports which callback its type calls. Made from the nib "GeneralCell".
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/core/StateHolders.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventPublisher.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

class GeneralCell : public pf::ui::View {
public:
    // The nib, and the identifier under which the lists make and reuse their rows.
    static constexpr const char* kIdentifier = "GeneralCell";
    // The picture of the current choice's mark.
    static constexpr const char* kMarkImage = "deviceChoose";

    // An empty row (no subviews, no outlets); the nib makes filled ones.
    static std::shared_ptr<GeneralCell> create(pf::ui::Rect frame = {});
    // Registers the nib "GeneralCell": a row 32 points high with its four outlets.
    static void registerNib();

    // Run by the choose button: the text of `valueLb` for the language and history lists, the
    // row's device for the device lists, its server line for the server list. Unset: nothing.
    std::function<void(const std::string&)> chooseBlock;
    std::function<void(const std::shared_ptr<KPDevice>&)> chooseDevice;
    std::function<void(const std::shared_ptr<KPServerInfo>&)> chooseServerInfo;
    // Run by the delete button when set.
    std::function<void()> deleteBlock;

    // The nib's outlets; null before the nib filled the row.
    std::shared_ptr<pf::ui::ImageView> selectImg() const { return m_selectImg.lock(); }
    std::shared_ptr<pf::ui::TextField> valueLb() const { return m_valueLb.lock(); }
    std::shared_ptr<pf::ui::Button> deleteBtn() const { return m_deleteBtn.lock(); }
    std::shared_ptr<pf::ui::Button> chooseBtn() const { return m_chooseBtn.lock(); }

    // The list type of the row; it picks the callback the choose button runs.
    GeneralTableViewTypes type() const { return m_type; }
    void setType(GeneralTableViewTypes type) { m_type = type; }
    std::shared_ptr<KPDevice> device() const { return m_device; }
    void setDevice(std::shared_ptr<KPDevice> device) { m_device = std::move(device); }
    std::shared_ptr<KPServerInfo> serverInfo() const { return m_serverInfo; }
    void setServerInfo(std::shared_ptr<KPServerInfo> info) { m_serverInfo = std::move(info); }
    // True keeps the delete button hidden when the pointer enters.
    bool hideBtn() const { return m_hideBtn; }
    void setHideBtn(bool hide) { m_hideBtn = hide; }
    // The row's current pointer tracking area.
    std::shared_ptr<pf::ui::TrackingArea> area() const { return m_area; }

    // The two buttons' actions (the sender is not needed).
    void chooseBtnAction();
    void removeAction();

    // One tracking area over the current bounds (entry and exit, always active), replacing
    // the previous one.
    void updateTrackingAreas() override;
    // Cream under the pointer, with the delete button unless `hideBtn`; white again on exit.
    void mouseEntered(const pf::ui::Event& event) override;
    void mouseExited(const pf::ui::Event& event) override;
    // The row is layer-backed and white after every draw, also under the pointer.
    void draw(pf::ui::Rect dirtyRect) override;

    pf::ui::AutomationProperties automationProperties() const override;

protected:
    explicit GeneralCell(pf::ui::Rect frame) : View(frame) {}

private:
    // The nib's work: the subviews, the outlets and the buttons' actions.
    void buildRow();

    std::weak_ptr<pf::ui::ImageView> m_selectImg; // the row owns its subviews
    std::weak_ptr<pf::ui::TextField> m_valueLb;
    std::weak_ptr<pf::ui::Button> m_deleteBtn;
    std::weak_ptr<pf::ui::Button> m_chooseBtn;
    GeneralTableViewTypes m_type = GeneralTableViewTypes::historyNumber;
    std::shared_ptr<KPDevice> m_device;
    std::shared_ptr<KPServerInfo> m_serverInfo;
    std::shared_ptr<pf::ui::TrackingArea> m_area;
    bool m_hideBtn = false;
    pf::ui::EventSubscription m_chooseClicks;
    pf::ui::EventSubscription m_deleteClicks;
};
