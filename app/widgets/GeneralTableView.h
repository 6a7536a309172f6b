// GeneralTableView: the drop-down list a page opens under a field or button to pick one value:
// the UI language, a meeting number from the history, a camera, microphone or speaker, or a
// server line for the network test. reloadData(kind) fills it (from the settings file or the
// media SDK through kpsdk::shared()); each row is a GeneralCell. A choice applies a device to
// the SDK itself, tells the host through its callback and hides the list; a history row can be
// deleted. The host shows the list, calls reloadData and sizes it to 32 points per row plus 8.
// The list consumes clicks on its own area; a click on a row (the table's or the row's choose
// button) is the row's choice. Made from the nib "GeneralTableView". Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/core/NibView.h"
#include "app/core/StateHolders.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/TableView.h"

class GeneralCell;

// One row of a list: a text (languages, meeting numbers), a device or a server line.
using GeneralListEntry = std::variant<std::string, std::shared_ptr<KPDevice>, std::shared_ptr<KPServerInfo>>;

class GeneralTableView : public NibView,
                         public pf::ui::TableViewDataSource,
                         public pf::ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 32;

    // A list of type camera with no rows, its nib loaded.
    static std::shared_ptr<GeneralTableView> create(pf::ui::Rect frame = {});
    // Registers the nib "GeneralTableView": the white panel and its table `tabView`.
    static void registerNib();

    // The nib's table; null before the nib is loaded.
    std::shared_ptr<pf::ui::TableView> tabView() const { return m_tabView.lock(); }
    const std::vector<GeneralListEntry>& listArr() const { return m_listArr; }
    // The kind last asked for.
    GeneralTableViewTypes type() const { return m_type; }

    // Told the choice before the list hides itself: a language's row text, a meeting number, a
    // device (after the SDK switched to it), a server line. Unset: only the list hides.
    std::function<void(const std::string&)> chooseLanguage;
    std::function<void(const std::string&)> chooseHistoryNumber;
    std::function<void(const std::shared_ptr<KPDevice>&)> chooseDevice;
    std::function<void(const std::shared_ptr<KPServerInfo>&)> chooseServerInfo;

    // Records `kind`, refills the rows and reloads the table:
    //   language: "中文", "English"; historyNumber: the stored history, newest first (none when
    //   missing); camera, microphone, speaker: the SDK's devices of that kind in its order;
    //   serverLine: the SDK's server lines of the signed-in server (private: "privateAddress"
    //   and "port" of the settings; cloud: the deployment's address and port, "0" when empty).
    // A private server without an address leaves the rows as they are and reloads nothing. A
    // kind outside these shows no rows and logs it.
    void reloadData(GeneralTableViewTypes kind);

    // The table's data source and delegate: a row per entry; its object value is the entry's
    // text (a device's name, a server's address); its view a GeneralCell (see the .cpp).
    int numberOfRows(pf::ui::TableView& table) override;
    pf::Value objectValue(pf::ui::TableView& table, const std::string& column, int row) override;
    std::shared_ptr<pf::ui::View> viewFor(pf::ui::TableView& table, const std::string& column,
                                          int row) override;

    // Clicks on the list's own area go no further.
    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;
    // Keeps the panel over the whole list.
    void layout() override;
    // Styles the panel and the table and reloads the table: rows are rebuilt at every draw.
    void draw(pf::ui::Rect dirtyRect) override;

protected:
    explicit GeneralTableView(pf::ui::Rect frame) : NibView(frame) {}

private:
    // Server lines of the signed-in server into the rows; false when a private server has no
    // address (the rows stay).
    bool loadServerLines();
    void fillLanguageRow(GeneralCell& cell, const std::string& text);
    void fillDeviceRow(GeneralCell& cell, const std::shared_ptr<KPDevice>& device);
    // What the rows' callbacks do.
    void choseText(const std::function<void(const std::string&)>& callback, const std::string& text);
    void choseDevice(const std::shared_ptr<KPDevice>& device);
    void choseServerInfo(const std::shared_ptr<KPServerInfo>& info);
    void deleteHistoryRow(int row);
    void reloadTable();

    std::weak_ptr<pf::ui::TableView> m_tabView; // the nib's panel owns it
    std::vector<GeneralListEntry> m_listArr;
    GeneralTableViewTypes m_type = GeneralTableViewTypes::camera;
};
