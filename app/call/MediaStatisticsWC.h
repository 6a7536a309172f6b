// MediaStatisticsWC: a window with the engine's per-stream media statistics as a table of nine
// columns (stream, codec, rate, resolution, loss, encryption, delay, jitter, bandwidth), read
// again every second between startMediaTimer() and stopMediaTimer(). Nothing in the application
// shows it; the statistics users see are the in-call view's statistics window. Its heading
// names the encryption of the first stream. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/call/StreamStatsText.h"
#include "platform/foundation/Timer.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WindowController.h"

class MediaStatisticsWC : public pf::ui::WindowController,
                          public pf::ui::TableViewDataSource,
                          public pf::ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 32;

    static std::shared_ptr<MediaStatisticsWC> create();
    ~MediaStatisticsWC() override;

    // Starts the one-second refresh unless it runs, then refreshes at once.
    void startMediaTimer();
    void stopMediaTimer();
    // One refresh from the engine's statistics; no statistics empty the table.
    void getMediaInfo();

    // The table: one row per statistics row; a cell's text by column identifier "0column" to
    // "8column" (any other identifier shows the bandwidth).
    int numberOfRows(pf::ui::TableView& table) override;
    pf::Value objectValue(pf::ui::TableView& table, const std::string& column, int row) override;
    std::shared_ptr<pf::ui::View> viewFor(pf::ui::TableView& table, const std::string& column,
                                          int row) override;
    double heightOfRow(pf::ui::TableView&, int) override { return kRowHeight; }
    bool shouldSelectRow(pf::ui::TableView&, int) override { return false; }

    std::shared_ptr<pf::ui::TextField> winTitleLb() const { return m_winTitleLb.lock(); }
    std::shared_ptr<pf::ui::View> scrollerContentView() const { return m_scrollerContentView.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> heightConstraint() const { return m_heightConstraint.lock(); }
    std::shared_ptr<pf::ui::TableView> tab() const { return m_tab; }
    const std::vector<StreamStatsRow>& rows() const { return m_rows; }
    bool isRefreshing() const { return m_mediaTimer != nullptr; }

protected:
    MediaStatisticsWC() = default;
    std::shared_ptr<pf::ui::Window> makeWindow() override;
    void windowDidLoad() override;

private:
    std::string cellText(const std::string& column, int row) const;

    std::weak_ptr<pf::ui::TextField> m_winTitleLb;
    std::weak_ptr<pf::ui::View> m_scrollerContentView;
    std::weak_ptr<pf::ui::LayoutConstraint> m_heightConstraint;
    std::shared_ptr<pf::Timer> m_mediaTimer;
    std::shared_ptr<pf::ui::ScrollView> m_scrollView;
    std::shared_ptr<pf::ui::TableView> m_tab;
    std::vector<std::shared_ptr<KPStreamStats>> m_mediaArr; // the last statistics read
    std::vector<StreamStatsRow> m_rows;                     // their texts, one entry per row
};
