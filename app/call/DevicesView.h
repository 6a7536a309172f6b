// DevicesView: the in-call audio picker, a panel of the in-call view and the share bar listing
// the microphones (`micTab`) and the speakers (`cameraTab`) under the host's headings
// `chooseMicLb` and `chooseSpeakerLb`, with the settings row `audioView` below. Each list marks
// the device the SDK uses now; clicking a row switches the SDK to it (also the one in use) and
// hides the panel. The host shows the panel, calls reloadData and then gives it viewWidth x
// viewHeight. Made from the nib "DevicesView". Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "app/core/NibView.h"
#include "platform/kpsdk/KPEnums.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

class DevicesButtonView;

class DevicesView : public NibView, public pf::ui::TableViewDataSource, public pf::ui::TableViewDelegate {
public:
    static std::shared_ptr<DevicesView> create(pf::ui::Rect frame = {});
    // Registers the nib "DevicesView": the headings, the two lists in their scroll views with
    // their height constraints, and the settings row; each table makes its rows from the nib
    // "DevicesCell".
    static void registerNib();

    // The nib's outlets; null before the nib is loaded.
    std::shared_ptr<pf::ui::TextField> chooseMicLb() const { return m_chooseMicLb.lock(); }
    std::shared_ptr<pf::ui::TextField> chooseSpeakerLb() const { return m_chooseSpeakerLb.lock(); }
    std::shared_ptr<pf::ui::TableView> micTab() const { return m_micTab.lock(); }
    std::shared_ptr<pf::ui::TableView> cameraTab() const { return m_cameraTab.lock(); } // the speakers
    std::shared_ptr<pf::ui::LayoutConstraint> micTabConstraint() const { return m_micTabConstraint.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> cameraTabConstraint() const {
        return m_cameraTabConstraint.lock();
    }
    std::shared_ptr<DevicesButtonView> audioView() const { return m_audioView.lock(); }
    std::shared_ptr<pf::ui::ScrollView> micScroll() const { return m_micScroll.lock(); }
    std::shared_ptr<pf::ui::ScrollView> cameraScroll() const { return m_cameraScroll.lock(); }

    // What the host gives the panel after reloadData.
    int viewHeight() const { return m_viewHeight; }
    int viewWidth() const { return m_viewWidth; }
    const std::vector<std::shared_ptr<KPDevice>>& audioCapture() const { return m_audioCapture; }
    const std::vector<std::shared_ptr<KPDevice>>& audioPlayback() const { return m_audioPlayback; }

    // Reloads both lists whatever `type` says: the settings row's text ("audioSet"), the SDK's
    // microphones and speakers, viewWidth (the longest name's width rule), viewHeight ((mics +
    // speakers) x 32 + 92), the lists' heights (rows x 32 each), the tables, and no border on
    // the scroll views.
    void reloadData(KPDeviceType type);

    // The tables' data source and delegate: microphones for micTab, speakers for any other
    // table; rows 32 high; each a DevicesCell with the shown name, the mark of the device in
    // use (asked of the SDK for every row) and the choice.
    int numberOfRows(pf::ui::TableView& table) override;
    double heightOfRow(pf::ui::TableView& table, int row) override;
    std::shared_ptr<pf::ui::View> viewFor(pf::ui::TableView& table, const std::string& column,
                                          int row) override;

    // Places the headings, lists and settings row top-down over the panel's width.
    void layout() override;

protected:
    explicit DevicesView(pf::ui::Rect frame) : NibView(frame) {}

private:
    void placeSubviews(double width);

    std::weak_ptr<pf::ui::TextField> m_chooseMicLb; // the nib's content owns the views
    std::weak_ptr<pf::ui::TextField> m_chooseSpeakerLb;
    std::weak_ptr<pf::ui::TableView> m_micTab;
    std::weak_ptr<pf::ui::TableView> m_cameraTab;
    std::weak_ptr<pf::ui::LayoutConstraint> m_micTabConstraint; // held by the scroll views
    std::weak_ptr<pf::ui::LayoutConstraint> m_cameraTabConstraint;
    std::weak_ptr<DevicesButtonView> m_audioView;
    std::weak_ptr<pf::ui::ScrollView> m_micScroll;
    std::weak_ptr<pf::ui::ScrollView> m_cameraScroll;
    int m_viewHeight = 0;
    int m_viewWidth = 0;
    std::vector<std::shared_ptr<KPDevice>> m_audioCapture;
    std::vector<std::shared_ptr<KPDevice>> m_audioPlayback;
};
