// CameraDevicesView: the in-call camera picker, a panel of the in-call view and the share bar
// listing the cameras (`cameraTab`, in the scroll view `micScroll`) under the host's heading
// `chooseCameraLb`, with the settings row `videoView` below. The list marks the camera the SDK
// uses now; clicking a row switches the SDK to it (also the one in use) and hides the panel.
// The host shows the panel, calls reloadData and then gives it viewWidth x viewHeight. Made from
// the nib "CameraDevicesView". Main thread only.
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

class CameraDevicesView : public NibView,
                          public pf::ui::TableViewDataSource,
                          public pf::ui::TableViewDelegate {
public:
    static std::shared_ptr<CameraDevicesView> create(pf::ui::Rect frame = {});
    // Registers the nib "CameraDevicesView": the heading, the list in its scroll view with its
    // height constraint, and the settings row; the table makes its rows from the nib
    // "DevicesCell".
    static void registerNib();

    // The nib's outlets; null before the nib is loaded.
    std::shared_ptr<pf::ui::TextField> chooseCameraLb() const { return m_chooseCameraLb.lock(); }
    std::shared_ptr<pf::ui::TableView> cameraTab() const { return m_cameraTab.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> cameraTabConstraint() const {
        return m_cameraTabConstraint.lock();
    }
    std::shared_ptr<DevicesButtonView> videoView() const { return m_videoView.lock(); }
    std::shared_ptr<pf::ui::ScrollView> micScroll() const { return m_micScroll.lock(); } // the cameras'

    int viewHeight() const { return m_viewHeight; }
    int viewWidth() const { return m_viewWidth; }
    const std::vector<std::shared_ptr<KPDevice>>& videoCapture() const { return m_videoCapture; }

    // Reloads the cameras whatever `type` says: the settings row's text ("videoSet"), the SDK's
    // cameras, viewWidth (the longest name's width rule), viewHeight (cameras x 32 + 64), the
    // list's height (rows x 32), the table, no border on the scroll view, and the table sized
    // to its rows.
    void reloadData(KPDeviceType type);

    // The table's data source and delegate: a row per camera, 32 high, each a DevicesCell with
    // the camera's own name, the mark of the camera in use (asked of the SDK for every row)
    // and the choice.
    int numberOfRows(pf::ui::TableView& table) override;
    double heightOfRow(pf::ui::TableView& table, int row) override;
    std::shared_ptr<pf::ui::View> viewFor(pf::ui::TableView& table, const std::string& column,
                                          int row) override;

    void layout() override; // heading, list and settings row top-down over the panel's width

protected:
    explicit CameraDevicesView(pf::ui::Rect frame) : NibView(frame) {}

private:
    void placeSubviews(double width);

    std::weak_ptr<pf::ui::TextField> m_chooseCameraLb; // the nib's content owns the views
    std::weak_ptr<pf::ui::TableView> m_cameraTab;
    std::weak_ptr<pf::ui::LayoutConstraint> m_cameraTabConstraint; // held by the scroll view
    std::weak_ptr<DevicesButtonView> m_videoView;
    std::weak_ptr<pf::ui::ScrollView> m_micScroll;
    int m_viewHeight = 0;
    int m_viewWidth = 0;
    std::vector<std::shared_ptr<KPDevice>> m_videoCapture;
};
