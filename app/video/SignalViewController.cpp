// SignalViewController: the table, its refresh timer and the window title.
#include "app/video/SignalViewController.h"

#include "app/bridge/kpsdk.h"
#include "app/core/LanguageTool.h"
#include "app/core/StringExtensions.h"
#include "app/core/StateHolders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace {

// Keeps a table of stream statistics up to date while a meeting runs. Loading the view starts a
// repeating timer and builds the table; each tick ends in refresh on the main queue, which reads
// the statistics, formats them into m_rows and reloads the table. The table's callbacks answer
// from m_rows alone, so the cells between two ticks show one and the same reading.
constexpr pf::Millis kRefreshMs = 1000;
const pf::ui::Rect kBounds{0, 0, 1100, 260};
constexpr double kRowHeight = 24;

// The order is significant: the index of a title becomes the column identifier ("0column" for the
// first), and statsCellText picks the text by that identifier. The loop in creatTableView counts
// to 9, so it must change together with this list.
constexpr const char* kColumnTitles[] = {
    "video.statistics.column.name", "video.statistics.codec",       "video.statistics.rate",
    "video.statistics.resolution",  "video.statistics.pktLossRate", "video.statistics.column.encrypted",
    "video.statistics.delay",       "video.statistics.jitter",      "video.statistics.bandwidth"};

} // namespace

std::shared_ptr<SignalViewController> SignalViewController::create() {
    return std::shared_ptr<SignalViewController>(new SignalViewController());
}

SignalViewController::~SignalViewController() {
    // The timer's block holds only a weak pointer, so a running timer doesn't keep the controller
    // alive and this point can be reached.
    if (m_timer) m_timer->invalidate();
}

void SignalViewController::loadView() {
    auto root = pf::ui::View::create(kBounds);
    root->setIdentifier("signalView");
    setView(root);
}

void SignalViewController::viewDidLoad() {
    pf::ui::ViewController::viewDidLoad();
    getData();
    creatTableView();
}

void SignalViewController::getData() {
    // A second timer would overwrite m_timer, and the destructor could then no longer stop the
    // first one.
    if (m_timer) return;
    // The tick is taken on the worker pool and only handed back: the rows and the table change
    // together on the main queue.
    m_timer = pf::Timer::scheduled(kRefreshMs, pf::Repeats::yes, [weak = pf::weakSelf(this)](pf::Timer&) {
        pf::dispatchGlobal([weak] {
            pf::dispatchMain([weak] {
                // A tick may still be queued when the controller goes away; the lock then fails
                // and the tick does nothing.
                if (auto self = weak.lock()) self->refresh();
            });
        });
    });
}

void SignalViewController::creatTableView() {
    // The table starts empty; its first rows come with the first tick during a meeting, about a
    // second after loading.
    m_rows.clear();
    const pf::ui::Rect bounds = view()->bounds();
    m_scrollView = pf::ui::ScrollView::create(bounds);
    m_scrollView->setIdentifier("signalScroll");
    m_scrollView->setHasVerticalScroller(true);
    view()->addSubview(m_scrollView);
    m_tableView = pf::ui::TableView::create(bounds);
    m_tableView->setIdentifier("signalTable");
    // Nine columns of 120 take 1080 of the 1100 points the view is created with.
    for (int column = 0; column < 9; ++column)
        m_tableView->addTableColumn(
            {std::to_string(column) + "column", kColumnWidth, localized(kColumnTitles[column])});
    m_tableView->setHighlightsSelection(false);
    m_tableView->setUsesAlternatingRowBackgroundColors(true);
    m_tableView->setRowHeight(kRowHeight);
    // shared_from_this needs a shared_ptr that already owns the controller, as create provides;
    // this can't be called from the constructor.
    auto self = std::static_pointer_cast<SignalViewController>(shared_from_this());
    m_tableView->setDelegate(self);
    m_tableView->setDataSource(self);
    m_scrollView->setDocumentView(m_tableView);
}

void SignalViewController::viewWillAppear() {
    pf::ui::ViewController::viewWillAppear();
    if (!BoolClass::getIsInMeeting()) return;
    const auto stats = kpsdk::shared().kp_getStats();
    // Without a first stream there is no encryption state to name, so the title stays as it was.
    if (stats.empty() || !stats.front()) return;
    const std::string encryption =
        localized(stats.front()->is_encrypted ? "video.statistics.column.encrypted"
                                              : "video.statistics.column.unencrypted");
    if (auto window = view()->window())
        window->setTitle(localized("home.signl.title") + "(" + encryption + ")");
}

void SignalViewController::refresh() {
    if (!BoolClass::getIsInMeeting()) return;
    m_sgnalArr = kpsdk::shared().kp_getStats();
    m_rows.clear();
    // Null entries get no row, so a table row is an index into m_rows, not into m_sgnalArr: if the
    // second of three entries is null, row 1 shows the third.
    for (const auto& stats : m_sgnalArr)
        if (stats) m_rows.push_back(formatStreamStats(*stats, StatsStyle::callWindow, localized));
    if (m_tableView) m_tableView->reloadData();
}

int SignalViewController::numberOfRows(pf::ui::TableView&) {
    return static_cast<int>(m_rows.size());
}

std::string SignalViewController::cellText(const std::string& column, int row) const {
    return statsCellText(m_rows, row, column, StatsStyle::callWindow);
}

pf::Value SignalViewController::objectValue(pf::ui::TableView&, const std::string& column, int row) {
    return pf::Value(cellText(column, row));
}

std::shared_ptr<pf::ui::View> SignalViewController::viewFor(pf::ui::TableView&, const std::string& column,
                                                            int row) {
    auto cell = pf::ui::TextField::label(cellText(column, row), {0, 0, kColumnWidth, kRowHeight});
    cell->setIdentifier(column);
    return cell;
}
