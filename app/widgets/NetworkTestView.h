// NetworkTestView: the network test of the settings window's network page. It shows the server
// line to be tested (the first line the media SDK gives for the signed-in server; a drop-down
// list shows the others), a start panel, and after 15 seconds (100 ticks of 0.15 s on the main
// run loop) the result panel or the failure panel, both with a re-check button. The SDK's test
// tool is driven through kpsdk::shared(): init, file folder Documents/log, start, and at the
// hundredth tick one report and uninit. A report that is empty, not JSON, not an object, without
// an integer "err_code", with a non-zero one, without a "report" list, or whose list the result
// panel refuses shows the failure panel; an empty list the idle start panel. Choosing another
// line only changes what is shown: the test keeps using the first line. Made from the nib
// "NetworkTestView"; every outlet is a view of its own name. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/core/NibView.h"
#include "app/widgets/GeneralTableView.h"
#include "app/widgets/NetworkFailedView.h"
#include "app/widgets/NetworkResultView.h"
#include "app/widgets/NetworkStartView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"

class NetworkTestView : public NibView {
public:
    static constexpr int kTickMs = 150;
    static constexpr int kTicks = 100; // 15 seconds

    static std::shared_ptr<NetworkTestView> create(pf::ui::Rect frame = {});
    // Registers the nib "NetworkTestView": the line row, its list and the three panels.
    static void registerNib();

    // Asks the SDK for the lines of the signed-in server (private: "privateAddress" and "port";
    // cloud: the deployment's address and port, "0" when it has none). With lines: the first is
    // the line tested and shown, start and the line button are enabled. Without: "net_noRoute",
    // start and the line button disabled, the line tested before kept. A private server
    // without an address empties the list and changes nothing else.
    void getServerList();
    // Hides the line list and gives its button the normal look.
    void hideInputBox();
    // The line caption, then the result panel's and the start panel's texts.
    void changeLanguage();

    // The set-up a drawing repeats: white background, the subscriptions of the four buttons
    // (replacing the earlier ones), the line box's border, the list's shadow and choice. The
    // line button is disabled here only while no line is known or a test runs.
    void draw(pf::ui::Rect dirtyRect) override;
    // After the default handling, the line list closes.
    void mouseDown(const pf::ui::Event& event) override;

    // The test's state, for the page and the tests.
    const std::vector<std::shared_ptr<KPServerInfo>>& serverList() const { return m_serverList; }
    std::shared_ptr<KPServerInfo> serverInfo() const { return m_serverInfo; }
    int second() const { return m_second; }
    bool isTesting() const { return m_netTimer && m_netTimer->isValid(); }
    const std::optional<pf::Array>& reportArray() const { return m_reportArray; }

    // Outlets, set by the nib; null before it is loaded.
    std::shared_ptr<pf::ui::TextField> lineTitleLb() const { return m_lineTitleLb.lock(); }
    std::shared_ptr<NetworkResultView> resultView() const { return m_resultView.lock(); }
    std::shared_ptr<NetworkFailedView> faildedView() const { return m_faildedView.lock(); }
    std::shared_ptr<NetworkStartView> startView() const { return m_startView.lock(); }
    std::shared_ptr<pf::ui::View> lineComboBox() const { return m_lineComboBox.lock(); }
    std::shared_ptr<pf::ui::TextField> lineValueLb() const { return m_lineValueLb.lock(); }
    std::shared_ptr<QNSTAnswerButton> chooseLineBtn() const { return m_chooseLineBtn.lock(); }
    std::shared_ptr<GeneralTableView> lineView() const { return m_lineView.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> lineConstraint() const { return m_lineConstraint; }

    ~NetworkTestView() override;

protected:
    explicit NetworkTestView(pf::ui::Rect frame) : NibView(frame) {}

private:
    enum class StartLines { log, quiet }; // the re-check of the result panel logs no start lines
    void bindButtons();
    void toggleLineList();
    void recheck(StartLines lines);
    void startTest(StartLines lines);
    void netTimerClick();
    // The report's verdict: the result, the idle start panel or the failure panel.
    void handleReport(const std::string& report);
    void netChectRes();
    void showFailure();

    std::weak_ptr<pf::ui::TextField> m_lineTitleLb;
    std::weak_ptr<NetworkResultView> m_resultView;
    std::weak_ptr<NetworkFailedView> m_faildedView;
    std::weak_ptr<NetworkStartView> m_startView;
    std::weak_ptr<pf::ui::View> m_lineComboBox;
    std::weak_ptr<pf::ui::TextField> m_lineValueLb;
    std::weak_ptr<QNSTAnswerButton> m_chooseLineBtn;
    std::weak_ptr<GeneralTableView> m_lineView;
    std::shared_ptr<pf::ui::LayoutConstraint> m_lineConstraint; // height of the line list
    std::vector<std::shared_ptr<KPServerInfo>> m_serverList;
    std::shared_ptr<KPServerInfo> m_serverInfo; // the line the test uses
    std::shared_ptr<pf::Timer> m_netTimer;      // invalidated in the destructor
    int m_second = 0;
    std::optional<pf::Array> m_reportArray;
    std::unique_ptr<pf::ObserverToken> m_languageObserver; // registered once, at the first drawing
    pf::rx::DisposeBag m_disposeBag;                       // replaced at every drawing
};
