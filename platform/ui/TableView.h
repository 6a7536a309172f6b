// A table view with a data source and a delegate. reloadData() asks the data source for the
// row count and the delegate for the views of the rows that are visible; views scrolled out
// or reloaded go to a reuse pool by identifier, where makeView() finds them again (else it
// loads a registered nib). A person's click selects a row (delegate told, `onClick` on the next
// turn); a double click also fires `onDoubleClick`. The program's selection tells nobody.
// Rows are laid out from the top (the table is flipped). Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Color.h"
#include "platform/ui/EventPublisher.h"
#include "platform/ui/View.h"

namespace pf::ui {

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfRows(TableView&) { return 0; }
    virtual Value objectValue(TableView&, const std::string& /*column*/, int /*row*/) { return {}; }
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // The view of one cell; null leaves the cell empty.
    virtual std::shared_ptr<View> viewFor(TableView&, const std::string& /*column*/, int /*row*/) { return nullptr; }
    virtual double heightOfRow(TableView& table, int row);
    virtual bool shouldSelectRow(TableView&, int /*row*/) { return true; }
    virtual void selectionDidChange(TableView&) {}
};

struct TableColumn {
    TableColumn() = default;
    TableColumn(std::string identifier, double width, std::string title)
        : identifier(std::move(identifier)), width(width), title(std::move(title)) {}

    std::string identifier;
    double width = 100;
    std::string title;
    std::optional<Color> headerBackgroundColor; // the header cell's; unset: the standard header look
    bool editable = true; // whether a double click may edit a cell in place (not modelled: shown only)
};

class TableView : public View {
public:
    static std::shared_ptr<TableView> create(Rect frame = {});

    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> d) { m_dataSource = std::move(d); }
    std::shared_ptr<TableViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> d) { m_delegate = std::move(d); }

    const std::vector<TableColumn>& tableColumns() const { return m_columns; }
    void addTableColumn(TableColumn column);
    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double h) { m_rowHeight = h; }
    bool usesAlternatingRowBackgroundColors() const { return m_alternating; }
    void setUsesAlternatingRowBackgroundColors(bool a) { m_alternating = a; }
    bool highlightsSelection() const { return m_highlight; }
    void setHighlightsSelection(bool h) { m_highlight = h; }
    bool allowsEmptySelection() const { return m_allowsEmpty; }
    void setAllowsEmptySelection(bool a) { m_allowsEmpty = a; }
    bool isFlipped() const override { return true; }

    void reloadData();
    int numberOfRows() const { return m_rowCount; }
    // A reusable view with the identifier: from the pool, else from a registered nib (loaded
    // with `owner`), else null.
    std::shared_ptr<View> makeView(const std::string& identifier, Responder* owner);
    void registerNib(const std::string& nibName, const std::string& identifier);
    // The view of a visible cell, or null.
    std::shared_ptr<View> view(int column, int row) const;
    std::vector<int> visibleRows() const;
    int viewsMade() const { return m_viewsMade; } // views the delegate handed out (tests)

    // Scrolling, in points from the top of the first row.
    double scrollOffset() const { return m_scrollOffset; }
    void scrollTo(double offset);
    void scrollRowToVisible(int row);
    Rect rectOfRow(int row) const;
    // Fits the table to its content and its width: the last column takes the width the others
    // leave (0 when they fill it), and the table becomes as tall as its rows, scrolled to the
    // top, so every row shows; the rows' views are placed again and rows that come into view get
    // theirs. Lists in panels sized by their content call it after reloading.
    void sizeToFit();

    int selectedRow() const { return m_selection.empty() ? -1 : *m_selection.begin(); }
    const std::set<int>& selectedRowIndexes() const { return m_selection; }
    void selectRow(int row);   // the program's selection; -1 clears
    void deselectAll() { m_selection.clear(); }
    int clickedRow() const { return m_clickedRow; }

    // A person's clicks; false when hidden, out of range or refused by the delegate.
    bool clickRow(int row);
    bool doubleClickRow(int row);
    std::function<void(int)> onClick;
    std::function<void(int)> onDoubleClick;
    // Every listener of a person's click or double click, right after the slot.
    EventSource<int>& clickEvents() { return m_clickEvents; }
    EventSource<int>& doubleClickEvents() { return m_doubleClickEvents; }

    // "rows=N", the selected row, and the column headings when the columns have titles:
    // rows=2 headings: "Name" | "Codec".
    std::string automationState() const override;
    std::vector<std::shared_ptr<View>> automationChildren() const override;
    // Beside the view's own: the row height, the looks, and one line per column ("column N":
    // identifier, title, width, header background, "not editable").
    AutomationProperties automationProperties() const override;

protected:
    explicit TableView(Rect frame) : View(frame) {}

private:
    double heightOf(int row) const;
    void recycleRow(int row);
    void fillVisibleRows();

    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    std::vector<TableColumn> m_columns;
    double m_rowHeight = 24;
    bool m_alternating = false;
    bool m_highlight = true;
    bool m_allowsEmpty = true;
    int m_rowCount = 0;
    double m_scrollOffset = 0;
    std::map<int, std::vector<std::shared_ptr<View>>> m_rows; // visible row -> view per column
    std::map<std::string, std::vector<std::shared_ptr<View>>> m_pool;
    std::map<std::string, std::string> m_nibs; // identifier -> nib name
    std::set<int> m_selection;
    int m_clickedRow = -1;
    int m_viewsMade = 0;
    EventPublisher<int> m_clickEvents;
    EventPublisher<int> m_doubleClickEvents;
};

} // namespace pf::ui
