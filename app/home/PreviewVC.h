// PreviewVC: the camera page of the settings: the camera the media SDK uses, a drop-down list
// to choose another, a live preview of the local camera and the high-frame-rate switch. From
// the page's appearance until its disappearance, or until any window of the program closes,
// the SDK's preview and raw frame delivery are on and every delivered frame goes, during its
// delivery, to the renderer HQHMTVC whose view lies directly below the preview placeholder.
// Every outlet is a view of its own name. Main thread only.
#pragma once

#include <memory>

#include "app/home/HQHMTVC.h"
#include "app/widgets/GeneralTableView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class PreviewVC : public pf::ui::ViewController {
public:
    static constexpr const char* kIdentifier = "PreviewVC"; // its scene in the storyboard "Main"

    static std::shared_ptr<PreviewVC> create();

    void loadView() override;
    // Observers, texts, the camera box's border, the list's shadow and choice, the
    // subscriptions (delivered frames, the two buttons).
    void viewDidLoad() override;
    // The camera's name, the switch, then preview and delivery on and rendering on.
    void viewDidAppear() override;
    // The list closes, rendering stops, then preview and delivery off.
    void viewWillDisappear() override;
    // The renderer's view follows the preview placeholder (made at the first pass).
    void viewDidLayout() override;
    // After the default handling, the list closes.
    void mouseDown(const pf::ui::Event& event) override;

    void changeLanguage();
    // Any window's closing: as a disappearance.
    void windowWillClose();

    bool isNeedRender() const { return m_isNeedRender; }
    // The renderer; null until the first layout pass or frame.
    std::shared_ptr<HQHMTVC> mtView() const { return m_mtView; }

    // Outlets; null before the view is loaded.
    std::shared_ptr<pf::ui::TextField> chooseCameraLb() const { return m_chooseCameraLb.lock(); }
    std::shared_ptr<pf::ui::View> chooseCameraView() const { return m_chooseCameraView.lock(); }
    std::shared_ptr<pf::ui::TextField> cameraValue() const { return m_cameraValue.lock(); }
    std::shared_ptr<QNSTAnswerButton> showCameraBtn() const { return m_showCameraBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> preViewLb() const { return m_preViewLb.lock(); }
    std::shared_ptr<pf::ui::View> preViewWindow() const { return m_preViewWindow.lock(); }
    std::shared_ptr<GeneralTableView> deviceView() const { return m_deviceView.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> deviceConstraint() const { return m_deviceConstraint.lock(); }
    std::shared_ptr<pf::ui::Button> highFpsBtn() const { return m_highFpsBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> highFpsLb() const { return m_highFpsLb.lock(); }

protected:
    PreviewVC() = default;

private:
    void bindControls();
    void render(const std::shared_ptr<KPFrame>& frame);
    HQHMTVC& ensureMtView();
    void toggleCameraList();
    void closeCameraList();
    void stopPreview();
    void highFrameRateTapped();

    std::weak_ptr<pf::ui::TextField> m_chooseCameraLb;
    std::weak_ptr<pf::ui::View> m_chooseCameraView;
    std::weak_ptr<pf::ui::TextField> m_cameraValue;
    std::weak_ptr<QNSTAnswerButton> m_showCameraBtn;
    std::weak_ptr<pf::ui::TextField> m_preViewLb;
    std::weak_ptr<pf::ui::View> m_preViewWindow;
    std::weak_ptr<GeneralTableView> m_deviceView;
    std::weak_ptr<pf::ui::LayoutConstraint> m_deviceConstraint; // held by the page's view
    std::weak_ptr<pf::ui::Button> m_highFpsBtn;
    std::weak_ptr<pf::ui::TextField> m_highFpsLb;
    std::shared_ptr<HQHMTVC> m_mtView;
    bool m_isNeedRender = false;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    std::unique_ptr<pf::ObserverToken> m_closeObserver;
    pf::rx::DisposeBag m_disposeBag;
};
