// DevicesCell: one device in a device picker's table: the mark `chooseImg` of the device in use,
// the name `deviceName`, and the button `chooseBtn` over the whole row, which reports the row's
// device number through `chooseBlock`. The row lights up blue under the pointer. The picker
// fills the row each time it hands it out. Made from the nib "DevicesCell". Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/EventPublisher.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

class DevicesCell : public pf::ui::View {
public:
    // The nib, and the identifier under which the pickers make and reuse their rows.
    static constexpr const char* kIdentifier = "DevicesCell";

    // An empty row (no subviews, no outlets); the nib makes filled ones.
    static std::shared_ptr<DevicesCell> create(pf::ui::Rect frame = {});
    // Registers the nib "DevicesCell": a row 32 points high with its three outlets.
    static void registerNib();

    // Told the row's device number when the row is clicked; unset: nothing happens.
    std::function<void(std::uint32_t)> chooseBlock;

    // The nib's outlets; null before the nib filled the row.
    std::shared_ptr<pf::ui::ImageView> chooseImg() const { return m_chooseImg.lock(); }
    std::shared_ptr<pf::ui::TextField> deviceName() const { return m_deviceName.lock(); }
    std::shared_ptr<pf::ui::Button> chooseBtn() const { return m_chooseBtn.lock(); }
    // The row's current pointer tracking area.
    std::shared_ptr<pf::ui::TrackingArea> area() const { return m_area; }
    // The device number of the row (the device's `id`).
    std::uint32_t deviceID() const { return m_deviceID; }
    void setDeviceID(std::uint32_t id) { m_deviceID = id; }

    // The row's action: `chooseBlock` with `deviceID`.
    void chooseAction();

    // One tracking area over the current bounds (entry and exit, always active), replacing the
    // previous one; blue under the pointer, clear again when it leaves.
    void updateTrackingAreas() override;
    void mouseEntered(const pf::ui::Event& event) override;
    void mouseExited(const pf::ui::Event& event) override;

    pf::ui::AutomationProperties automationProperties() const override;

protected:
    explicit DevicesCell(pf::ui::Rect frame) : View(frame) {}

private:
    void buildRow(); // the nib's work: subviews, outlets and the button's action

    std::weak_ptr<pf::ui::ImageView> m_chooseImg; // the row owns its subviews
    std::weak_ptr<pf::ui::TextField> m_deviceName;
    std::weak_ptr<pf::ui::Button> m_chooseBtn;
    std::shared_ptr<pf::ui::TrackingArea> m_area;
    std::uint32_t m_deviceID = 0;
    pf::ui::EventSubscription m_clicks;
};
