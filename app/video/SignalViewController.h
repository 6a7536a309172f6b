// SignalViewController: the in-call statistics table, one row per media stream of the call
// (audio, video, content; sent and received) with codec, rate, resolution and frame rate, loss,
// encryption, delay, jitter and bandwidth. From the first load on, a one-second timer (which
// fires on the worker pool and hands the refresh to the main queue) reads the engine's
// statistics again while a meeting is in progress; outside a meeting the rows of the last
// refresh stay. The window title names the first stream's encryption when it appears during a
// meeting. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/call/StreamStatsText.h"
#include "platform/foundation/Timer.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class SignalViewController : public pf::ui::ViewController,
                             public pf::ui::TableViewDataSource,
                             public pf::ui::TableViewDelegate {
public:
    static constexpr double kColumnWidth = 120;

    static std::shared_ptr<SignalViewController> create();
    ~SignalViewController() override;

    void loadView() override;
    void viewDidLoad() override;    // getData, then creatTableView
    void viewWillAppear() override; // the title
    // Starts the refresh timer (once).
    void getData();
    void creatTableView();
    // One refresh on the main queue; nothing outside a meeting.
    void refresh();

    int numberOfRows(pf::ui::TableView& table) override;
    pf::Value objectValue(pf::ui::TableView& table, const std::string& column, int row) override;
    std::shared_ptr<pf::ui::View> viewFor(pf::ui::TableView& table, const std::string& column,
                                          int row) override;
    bool shouldSelectRow(pf::ui::TableView&, int) override { return false; }

    std::shared_ptr<pf::ui::TableView> tableView() const { return m_tableView; }
    const std::vector<StreamStatsRow>& rows() const { return m_rows; }
    // The text of a cell by column identifier ("0column" ... "7column"; any other: bandwidth).
    std::string cellText(const std::string& column, int row) const;

protected:
    SignalViewController() = default;

private:
    std::shared_ptr<pf::ui::ScrollView> m_scrollView;
    std::shared_ptr<pf::ui::TableView> m_tableView;
    std::vector<std::shared_ptr<KPStreamStats>> m_sgnalArr; // the last statistics read
    std::vector<StreamStatsRow> m_rows;                     // their texts, one entry per row
    std::shared_ptr<pf::Timer> m_timer;
};
