// DevicesButtonView: the row below a device picker's lists that opens the settings window on
// its audio page (from the audio picker) or its video page with the camera preview (from the
// camera picker). The picker sets the row's text `deviceName` to the localised "audioSet" or
// "videoSet"; a click on the row decides the page by that text at the moment of the click. The
// settings window is reached through DeviceChooserSeam. The row lights up blue under the
// pointer. Made from the nib "DevicesButtonView". Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "app/core/NibView.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventPublisher.h"
#include "platform/ui/TextField.h"

class DevicesButtonView : public NibView {
public:
    static std::shared_ptr<DevicesButtonView> create(pf::ui::Rect frame = {});
    // Registers the nib "DevicesButtonView": the text `deviceName` and a button over the row.
    static void registerNib();

    // The nib's row text; null before the nib is loaded.
    std::shared_ptr<pf::ui::TextField> deviceName() const { return m_deviceName.lock(); }
    // Called after the settings window was shown, when set.
    std::function<void()> chooseBlock;
    // The row's current pointer tracking area.
    std::shared_ptr<pf::ui::TrackingArea> area() const { return m_area; }

    // The row's action: the settings view opens the audio page when the row's text is the
    // current language's "audioSet" (table "video"), else the video page; then the settings
    // window comes to the front as key window, centred on the screen; then `chooseBlock`.
    // Without a settings view (one log line) nothing else happens.
    void chooseAction();

    void updateTrackingAreas() override;
    void mouseEntered(const pf::ui::Event& event) override;
    void mouseExited(const pf::ui::Event& event) override;
    void layout() override; // keeps the nib's content over the whole row

protected:
    explicit DevicesButtonView(pf::ui::Rect frame) : NibView(frame) {}

private:
    std::weak_ptr<pf::ui::TextField> m_deviceName; // the nib's content owns it
    std::shared_ptr<pf::ui::TrackingArea> m_area;
    pf::ui::EventSubscription m_clicks;
};
