// NetworkTestView: the nib, the line row and list, the test's run and the report's verdict.
#include "app/widgets/NetworkTestView.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/InfoDictionary.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/WidgetTexts.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"

namespace {

// Runs a timed network test and picks the panel that shows its outcome. getServerList() supplies
// the line, startTest() starts the SDK's tool and a repeating timer, and netTimerClick() counts
// the ticks; at the last one it fetches the report, shuts the tool down and passes the text to
// handleReport(). From there the result, failure or start panel is left visible. The timer, the
// tick count and the line tested are shared by these steps, and a new test replaces the timer and
// the count. draw() has to run before the buttons react, because it makes their subscriptions.
constexpr double kLineRowHeight = 32;
constexpr double kLineRowTop = 48; // from the top edge to the line row's top

// A tick is shown directly as a percentage, which holds only while kTicks is 100: tick 37 gives
// "37 %". With another tick count the text would no longer end at 100.
std::string progressText(int ticks) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d %%", ticks);
    return buffer;
}

} // namespace

std::shared_ptr<NetworkTestView> NetworkTestView::create(pf::ui::Rect frame) {
    std::shared_ptr<NetworkTestView> test(new NetworkTestView(frame));
    test->loadContent();
    // Before the first test the start panel shows, idle.
    if (auto result = test->resultView()) result->setHidden(true);
    if (auto failed = test->faildedView()) failed->setHidden(true);
    if (auto list = test->lineView()) list->setHidden(true);
    if (auto button = test->chooseLineBtn()) button->setEnabled(false);
    if (auto start = test->startView()) {
        // Start stays disabled until getServerList() finds a line or a drawing binds the buttons.
        if (auto button = start->startBtn()) button->setButtonState(QNSTAnswerButtonState::disabled);
        if (auto progress = start->progressValue()) progress->setStringValue(progressText(0));
    }
    test->changeLanguage();
    return test;
}

void NetworkTestView::registerNib() {
    pf::ui::Nib::registerNib("NetworkTestView", [](pf::ui::Responder& owner) {
        auto* test = dynamic_cast<NetworkTestView*>(&owner);
        const pf::ui::Rect bounds = test ? test->bounds() : pf::ui::Rect{0, 0, 520, 400};
        // The vertical axis points up, so distances from the top are subtracted from the height:
        // at a height of 400 the row starts at 400 - 48 - 32 = 320, and the panels below it are
        // 312 high.
        const double rowY = bounds.height() - kLineRowTop - kLineRowHeight;
        auto content = pf::ui::View::create(bounds);
        content->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);

        // The three panels share the space under the line row.
        const pf::ui::Rect panelFrame{0, 0, bounds.width(), rowY - 8};
        auto start = NetworkStartView::create(panelFrame);
        start->setIdentifier("startView");
        auto result = NetworkResultView::create(panelFrame);
        result->setIdentifier("resultView");
        auto failed = NetworkFailedView::create(panelFrame);
        failed->setIdentifier("faildedView");
        content->addSubview(start);
        content->addSubview(result);
        content->addSubview(failed);

        auto caption = dialogParts::label("lineTitleLb", {16, rowY + 6, 80, 20});
        auto box = pf::ui::View::create({100, rowY, 300, kLineRowHeight});
        box->setIdentifier("lineComboBox");
        auto value = dialogParts::label("lineValueLb", {8, 6, 250, 20});
        box->addSubview(value);
        auto choose = QNSTAnswerButton::create({268, 4, 24, 24});
        choose->setIdentifier("chooseLineBtn");
        choose->setImage(pf::ui::Image::named("deviceChoose"));
        choose->setNormalImage(pf::ui::Image::named("deviceChoose"));
        box->addSubview(choose);
        content->addSubview(caption);
        content->addSubview(box);
        // The list opens under the line box, over the panels; its height is set as it opens.
        auto list = GeneralTableView::create({100, rowY, 300, 0});
        list->setIdentifier("lineView");
        // Added last so that it is drawn in front of the panels it opens over.
        content->addSubview(list);

        if (test) {
            test->m_lineTitleLb = caption;
            test->m_resultView = result;
            test->m_faildedView = failed;
            test->m_startView = start;
            test->m_lineComboBox = box;
            test->m_lineValueLb = value;
            test->m_chooseLineBtn = choose;
            test->m_lineView = list;
            test->m_lineConstraint =
                pf::ui::LayoutConstraint::create(list, pf::ui::LayoutConstraint::Attribute::height, {},
                                                 pf::ui::LayoutConstraint::Attribute::none, 0);
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

// The SDK is left alone here; only the repeating timer is stopped, since the run loop could
// otherwise go on firing it after the view is gone.
NetworkTestView::~NetworkTestView() {
    if (m_netTimer) m_netTimer->invalidate();
}

void NetworkTestView::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    if (auto panel = view()) setBackgroundColor(*panel, pf::ui::Color::rgb255(255, 255, 255));
    // Disabled only while there is nothing to choose or a test runs: a drawing after the lines
    // arrived must not take the list away.
    if (auto button = chooseLineBtn()) button->setEnabled(!m_serverList.empty() && !isTesting());
    // Drawing happens many times, so the token is tested first; a second registration would call
    // changeLanguage() twice for one notification.
    if (!m_languageObserver)
        m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
            kChangeLanguageNotification, nullptr, [weak = pf::weakSelf(this)](const pf::Notification&) {
                if (auto self = weak.lock()) self->changeLanguage();
            });
    changeLanguage();
    // Dropping the old bag ends the earlier subscriptions before bindButtons() makes new ones.
    // Without this, a click after the second drawing would run its action twice.
    m_disposeBag = pf::rx::DisposeBag();
    if (auto box = lineComboBox()) {
        box->setWantsLayer(true);
        box->layer()->setBorderWidth(1);
        box->layer()->setBorderColor(pf::ui::Color::fromHex("0xd9d9d9"));
        box->layer()->setCornerRadius(2);
    }
    if (auto list = lineView()) {
        setAroundshadow(*list);
        // The chosen line reaches the label only; m_serverInfo, which startTest() reads, is not
        // touched. The list is owned by this view's tree, so the callback holds the view weakly to
        // avoid a cycle.
        list->chooseServerInfo = [weak = pf::weakSelf(this)](const std::shared_ptr<KPServerInfo>& line) {
            auto self = weak.lock();
            if (!self || !line) return;
            if (auto value = self->lineValueLb()) value->setStringValue(line->address.value_or(""));
            if (auto button = self->chooseLineBtn()) button->setButtonState(QNSTAnswerButtonState::normal);
        };
    }
    bindButtons();
}

// Ties each button to its action through the current dispose bag, so the caller has to replace the
// bag first. The actions capture a weak reference, because the view owns the bag and a strong one
// would keep the view alive through its own subscriptions.
void NetworkTestView::bindButtons() {
    auto weak = pf::weakSelf(this);
    auto bind = [this](const std::shared_ptr<pf::ui::Button>& button, std::function<void()> action) {
        if (!button) return;
        pf::rx::tap(*button).subscribe([action](pf::rx::Unit) { action(); }).disposed(m_disposeBag);
    };
    bind(chooseLineBtn(), [weak] {
        if (auto self = weak.lock()) self->toggleLineList();
    });
    auto start = startView();
    if (start && start->startBtn()) {
        start->startBtn()->setButtonState(QNSTAnswerButtonState::normal);
        bind(start->startBtn(), [weak] {
            if (auto self = weak.lock()) self->startTest(StartLines::log);
        });
    }
    if (auto result = resultView())
        bind(result->reCheckBtn(), [weak] {
            if (auto self = weak.lock()) self->recheck(StartLines::quiet);
        });
    if (auto failed = faildedView())
        bind(failed->reCheckBtn(), [weak] {
            if (auto self = weak.lock()) self->recheck(StartLines::log);
        });
}

// Flips the list's visibility and refreshes rows and size on both opening and closing. The height
// is computed after the reload so that it follows the current row count.
void NetworkTestView::toggleLineList() {
    auto list = lineView();
    if (!list) return;
    list->setHidden(!list->isHidden());
    list->reloadData(GeneralTableViewTypes::serverLine);
    // The extra 8 is added once, not per row: three rows give 3 * kRowHeight + 8, and an empty
    // list is still 8 high.
    const double height = GeneralTableView::kRowHeight * static_cast<double>(list->listArr().size()) + 8;
    if (m_lineConstraint) m_lineConstraint->setConstant(height);
    // No layout engine follows the constraint: the list hangs from the line box's bottom edge.
    if (auto box = lineComboBox()) {
        const pf::ui::Rect under = box->frame();
        // Box and list are children of the same content view, so the box's frame can be used
        // without conversion. Subtracting the height from the box's lower edge puts the list's top
        // edge exactly there.
        list->setFrame({under.minX(), under.minY() - height, under.width(), height});
    }
}

// Replaces the list of lines and picks the one to test. The list is cleared before any early
// return, so after a failed lookup startTest() finds it empty and refuses to run even though
// m_serverInfo may still hold an earlier line.
void NetworkTestView::getServerList() {
    m_serverList.clear();
    std::string address;
    std::string port;
    if (enumClass::loginType() == LoginTypes::privateServer) {
        address = Parameter::getParameterWithString(Parameter::privateAddress);
        if (address.empty()) return;
        port = Parameter::getParameterWithString(Parameter::port);
    } else {
        address = InfoDictionary::cloudLocationServerAddress();
        // Built whole rather than assigned "0" in place, which gcc 12 misreads as an overlapping copy.
        std::string cloudPort = InfoDictionary::cloudServerPort();
        port = cloudPort.empty() ? std::string("0") : std::move(cloudPort);
    }
    m_serverList = kpsdk::shared().kp_getServerList(address, port, KPServerType::conference);
    auto start = startView();
    auto startButton = start ? start->startBtn() : nullptr;
    if (!m_serverList.empty()) {
        // The line to test is always reset to the first one, and the label with it, so a choice
        // shown before this call is overwritten. A null entry gives an empty label.
        m_serverInfo = m_serverList.front();
        if (auto value = lineValueLb())
            value->setStringValue(m_serverInfo ? m_serverInfo->address.value_or("") : "");
        if (startButton) startButton->setButtonState(QNSTAnswerButtonState::normal);
        if (auto button = chooseLineBtn()) button->setEnabled(true);
        return;
    }
    if (auto value = lineValueLb()) value->setStringValue(widgetTexts::network("net_noRoute"));
    if (startButton) startButton->setButtonState(QNSTAnswerButtonState::disabled);
    if (auto button = chooseLineBtn()) button->setEnabled(false);
}

void NetworkTestView::hideInputBox() {
    if (auto list = lineView()) list->setHidden(true);
    if (auto button = chooseLineBtn()) button->setButtonState(QNSTAnswerButtonState::normal);
}

void NetworkTestView::mouseDown(const pf::ui::Event& event) {
    NibView::mouseDown(event);
    hideInputBox();
}

void NetworkTestView::changeLanguage() {
    if (auto caption = lineTitleLb()) caption->setStringValue(widgetTexts::network("net_line"));
    if (auto result = resultView()) result->changeLanguage();
    if (auto start = startView()) start->changeLanguage();
}

// Brings back the start panel before the test starts, since the progress is shown there. If
// startTest() then refuses for lack of a line, the user is left with the idle start panel.
void NetworkTestView::recheck(StartLines lines) {
    if (auto result = resultView()) result->setHidden(true);
    if (auto start = startView()) start->setHidden(false);
    if (auto failed = faildedView()) failed->setHidden(true);
    startTest(lines);
}

// Starts the SDK's tool, then the timer that ends the test. The tool has to be initialised with
// address and port before the folder is set and the test started. The parameter affects only the
// log lines around the start call.
void NetworkTestView::startTest(StartLines lines) {
    // Returning before the first SDK call keeps init and uninit paired: no timer would exist to
    // shut the tool down.
    if (m_serverList.empty() || !m_serverInfo) return;
    auto& sdk = kpsdk::shared();
    DDlogWrapper::info("kpsdk.shared.kp_nettoolInit() begin");
    sdk.kp_nettoolInit(m_serverInfo->address.value_or(""), m_serverInfo->port);
    DDlogWrapper::info("kpsdk.shared.kp_nettoolInit() end");
    sdk.kp_nettoolSetDiskfileDir(toolsFile::getDocumentsFailePath() + "/log");
    if (lines == StartLines::log) DDlogWrapper::info("kpsdk.shared.kp_nettoolTestStart() begin");
    sdk.kp_nettoolTestStart();
    if (lines == StartLines::log) DDlogWrapper::info("kpsdk.shared.kp_nettoolTestStart() end");

    // Two live timers would both raise m_second and end the test early, so an earlier one is
    // stopped before the count restarts.
    if (m_netTimer) m_netTimer->invalidate();
    m_second = 0;
    // The weak capture lets the view be destroyed in mid-test; a strong one would tie its life to
    // the timer.
    m_netTimer = pf::Timer::scheduled(kTickMs, pf::Repeats::yes, [weak = pf::weakSelf(this)](pf::Timer&) {
        if (auto self = weak.lock()) self->netTimerClick();
    });
    if (auto start = startView()) start->changeStartState(true);
    // isTesting() is already true here, so a drawing during the test comes to the same disabled
    // state.
    if (auto button = chooseLineBtn()) button->setEnabled(false);
}

// Counts one tick and, at the hundredth, ends the test: 100 ticks of 150 ms make 15 s. Ticks 1 to
// 99 change only the count and the progress text.
void NetworkTestView::netTimerClick() {
    auto self = shared_from_this(); // the verdict may change what holds this view
    ++m_second;
    auto start = startView();
    if (start && start->progressValue()) start->progressValue()->setStringValue(progressText(m_second));
    if (m_second < kTicks) return;

    if (start) start->changeStartState(false);
    // Stopped before the report is fetched, so isTesting() is false by the time the verdict is
    // shown and no further tick can fetch a second report.
    if (m_netTimer) m_netTimer->invalidate();
    m_second = 0;
    if (auto button = chooseLineBtn()) button->setEnabled(true);
    auto& sdk = kpsdk::shared();
    DDlogWrapper::info("kpsdk.shared.kp_nettoolGetReport() start");
    // The report is copied into a local string before the tool is shut down, and judged only
    // afterwards, so every verdict, failure included, comes after uninit.
    const std::string report = sdk.kp_nettoolGetReport();
    DDlogWrapper::info("kpsdk.shared.kp_nettoolGetReport() end");
    DDlogWrapper::info("kpsdk.shared.kp_nettoolunInit() start");
    sdk.kp_nettoolunInit();
    DDlogWrapper::info("kpsdk.shared.kp_nettoolunInit() end");
    // Empties the last test's results first; a report refused below would otherwise leave them
    // readable through reportArray(). The optional itself stays set, holding an empty array.
    if (m_reportArray) m_reportArray->clear();
    handleReport(report);
}

// Checks the report from the outside in: text, JSON, object, error code, list. The first check
// that fails shows the failure panel and stops, leaving m_reportArray as it was on entry.
void NetworkTestView::handleReport(const std::string& report) {
    if (report.empty()) return showFailure();
    DDlogWrapper::info("network jsonstr:" + report);
    auto parsed = pf::Json::parse(report, "network test report");
    if (!parsed) return showFailure();
    const pf::Value& top = parsed.value();
    const pf::Value& code = top["err_code"];
    // The order matters: the code is dereferenced only once it is known to be an integer. A code
    // given as the text "0" therefore counts as a failure.
    if (!top.isDictionary() || !code.isInteger() || *code.asInteger() != 0) return showFailure();
    const pf::Array* list = top["report"].asArray();
    if (!list) return showFailure();
    m_reportArray = *list;
    auto start = startView();
    // Reset while the panel is about to be hidden, so the next test does not open with "100 %".
    if (start && start->progressValue()) start->progressValue()->setStringValue(progressText(0));
    netChectRes();
}

// Shows the result panel if it accepts the stored list. setData() runs before any panel is
// switched, so a refused list never appears half filled.
void NetworkTestView::netChectRes() {
    // With an empty list no panel is switched, so the start panel, already set back to idle by
    // netTimerClick(), stays in view.
    if (!m_reportArray || m_reportArray->empty()) return;
    auto result = resultView();
    if (!result || !result->setData(*m_reportArray)) return showFailure();
    result->setHidden(false);
    if (auto start = startView()) start->setHidden(true);
    if (auto failed = faildedView()) failed->setHidden(true);
}

// Sets all three panels, so it works from whichever one is showing. The start panel comes back
// only through recheck().
void NetworkTestView::showFailure() {
    if (auto result = resultView()) result->setHidden(true);
    if (auto start = startView()) start->setHidden(true);
    if (auto failed = faildedView()) failed->setHidden(false);
}
