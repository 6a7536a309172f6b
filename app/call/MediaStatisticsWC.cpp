// MediaStatisticsWC: the window (heading, table area and its height), the table and the refresh.
#include "app/call/MediaStatisticsWC.h"

#include "app/bridge/kpsdk.h"
#include "app/core/LanguageTool.h"
#include "app/core/StringExtensions.h"
#include "app/widgets/CustomWindowController.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Window.h"

namespace {

constexpr pf::Millis kRefreshMs = 1000;
// Nine columns of 110 take 990 points and so fit the table area's 1000.
constexpr double kColumnWidth = 110;
constexpr const char* kHeaderBackground = "0xf3f8ff";
const pf::ui::Rect kFrame{0, 0, 1040, 420};
const pf::ui::Rect kTableArea{20, 20, 1000, 340};

// The position here becomes the column's identifier, "0column" to "8column", and cell texts are
// chosen by that identifier. Moving a title therefore doesn't move its figures. The loop in
// windowDidLoad() counts to 9 and must match the length of this list.
constexpr const char* kColumnTitles[] = {
    "video.statistics.column.name", "video.statistics.codec",       "video.statistics.rate",
    "video.statistics.resolution",  "video.statistics.pktLossRate", "video.statistics.column.encrypted",
    "video.statistics.delay",       "video.statistics.jitter",      "video.statistics.bandwidth"};

} // namespace

// The controller must be owned by a shared pointer before its window loads, as windowDidLoad()
// calls shared_from_this().
std::shared_ptr<MediaStatisticsWC> MediaStatisticsWC::create() {
    return std::shared_ptr<MediaStatisticsWC>(new MediaStatisticsWC());
}

// Ends the ticks with the controller. The timer's closure holds only a weak pointer, so a running
// refresh doesn't keep the controller alive.
MediaStatisticsWC::~MediaStatisticsWC() {
    if (m_mediaTimer) m_mediaTimer->invalidate();
}

// Builds the window in code and keeps only weak outlets; the strong pointers made here end with
// the method, so the window's view tree has to hold the views.
std::shared_ptr<pf::ui::Window> MediaStatisticsWC::makeWindow() {
    auto window = pf::ui::Window::create(kFrame, pf::ui::styleTitled | pf::ui::styleClosable);
    window->setIdentifier("mediaStatisticsWindow");
    // The heading's lower edge lies at 420 - 44 = 376, above the table area, which ends at 360.
    auto heading = pf::ui::TextField::label("", {20, kFrame.height() - 44, 1000, 24});
    heading->setIdentifier("winTitleLb");
    auto area = pf::ui::View::create(kTableArea);
    area->setIdentifier("scrollerContentView");
    auto height = pf::ui::LayoutConstraint::create(kTableArea.height(), "heightConstraint");
    area->addConstraint(height);
    window->contentView()->addSubview(heading);
    window->contentView()->addSubview(area);
    m_winTitleLb = heading;
    m_scrollerContentView = area;
    m_heightConstraint = height;
    return window;
}

void MediaStatisticsWC::windowDidLoad() {
    WindowController::windowDidLoad();
    auto shown = window();
    CustomWindowController::hideResizeButtons(*shown);
    auto area = scrollerContentView();
    // Takes the area's current frame, or the constant one if the area is gone, so the table always
    // gets a size.
    const pf::ui::Rect frame = area ? area->frame() : kTableArea;
    m_scrollView = pf::ui::ScrollView::create(frame);
    m_scrollView->setIdentifier("mediaStatisticsScroll");
    m_scrollView->setHasVerticalScroller(true);
    shown->contentView()->addSubview(m_scrollView);
    m_tab = pf::ui::TableView::create({0, 0, frame.width(), frame.height()});
    m_tab->setIdentifier("mediaStatisticsTable");
    // Read-only figures under a pale blue header.
    for (int column = 0; column < 9; ++column) {
        // Column 0 becomes "0column" with the first title, column 8 "8column" with the last.
        // Titles are translated once, when the window loads.
        pf::ui::TableColumn made(std::to_string(column) + "column", kColumnWidth, localized(kColumnTitles[column]));
        made.headerBackgroundColor = pf::ui::Color::fromHex(kHeaderBackground);
        made.editable = false;
        m_tab->addTableColumn(std::move(made));
    }
    m_tab->setHighlightsSelection(false);
    m_tab->setUsesAlternatingRowBackgroundColors(true);
    m_tab->setRowHeight(kRowHeight);
    auto self = std::static_pointer_cast<MediaStatisticsWC>(shared_from_this());
    m_tab->setDelegate(self);
    m_tab->setDataSource(self);
    m_scrollView->setDocumentView(m_tab);
}

// At most one timer exists: a second call keeps the running one and only refreshes. Firing by hand
// shows figures at once instead of after the first 1000 ms.
void MediaStatisticsWC::startMediaTimer() {
    if (!m_mediaTimer)
        m_mediaTimer =
            pf::Timer::scheduled(kRefreshMs, pf::Repeats::yes, [weak = pf::weakSelf(this)](pf::Timer&) {
                if (auto self = weak.lock()) self->getMediaInfo();
            });
    m_mediaTimer->fire();
}

void MediaStatisticsWC::stopMediaTimer() {
    if (m_mediaTimer) m_mediaTimer->invalidate();
    // Dropping the timer makes isRefreshing() false and lets the next start create a new one.
    m_mediaTimer.reset();
}

// Reads the engine's statistics, turns them into row texts, then reloads the table. The table
// callbacks read only m_rows, so the rows must be complete before the reload.
void MediaStatisticsWC::getMediaInfo() {
    (void)window(); // the table exists before its first refresh
    m_rows.clear();
    m_mediaArr = kpsdk::shared().kp_getStats();
    // 32 points for each entry read: five streams give 160, none gives 0.
    if (auto height = heightConstraint())
        height->setConstant(static_cast<double>(m_mediaArr.size()) * kRowHeight);
    // Without statistics the table is emptied, while the heading keeps its last text.
    if (m_mediaArr.empty()) {
        if (m_tab) m_tab->reloadData();
        return;
    }
    // A null first entry is shown as unencrypted.
    const auto& first = m_mediaArr.front();
    if (auto heading = winTitleLb())
        heading->setStringValue(localized("home.signl.title") +
                                localized(first && first->is_encrypted
                                              ? "video.statistics.column.encrypted"
                                              : "video.statistics.column.unencrypted"));
    // Null entries are skipped, so m_rows can be shorter than m_mediaArr, and a table row is an
    // index into m_rows only.
    for (const auto& stats : m_mediaArr)
        if (stats) m_rows.push_back(formatStreamStats(*stats, StatsStyle::mediaTable, localized));
    if (m_tab) m_tab->reloadData();
}

int MediaStatisticsWC::numberOfRows(pf::ui::TableView&) {
    return static_cast<int>(m_rows.size());
}

// Serves both objectValue() and viewFor(), so a cell's value and its label show the same text.
std::string MediaStatisticsWC::cellText(const std::string& column, int row) const {
    return statsCellText(m_rows, row, column, StatsStyle::mediaTable);
}

pf::Value MediaStatisticsWC::objectValue(pf::ui::TableView&, const std::string& column, int row) {
    return pf::Value(cellText(column, row));
}

std::shared_ptr<pf::ui::View> MediaStatisticsWC::viewFor(pf::ui::TableView&, const std::string& column,
                                                         int row) {
    // Each request makes a new label as wide as the column and as high as the row.
    auto cell = pf::ui::TextField::label(cellText(column, row), {0, 0, kColumnWidth, kRowHeight});
    cell->setIdentifier(column);
    return cell;
}
