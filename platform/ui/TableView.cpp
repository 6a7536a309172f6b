// Table rows made on demand, reused, scrolled and selected.
#include "platform/ui/TableView.h"

#include <algorithm>

#include "platform/ui/AutomationProperties.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Storyboard.h"

namespace pf::ui {

// Shows a long list through few views: rows that cross the scrolled frame hold views in m_rows,
// and the others exist only as heights. reloadData, scrollTo and sizeToFit all go through
// fillVisibleRows, which first recycles rows that left the range into m_pool by identifier, then
// asks the delegate for the cells of rows that entered it. The delegate can take a pooled view
// back through makeView. A click changes the selection at once, while its click handlers are
// posted to the main run loop.
double TableViewDelegate::heightOfRow(TableView& table, int) { return table.rowHeight(); }

std::shared_ptr<TableView> TableView::create(Rect frame) {
    auto t = std::shared_ptr<TableView>(new TableView(frame));
    t->m_columns.push_back({"main", frame.width() > 0 ? frame.width() : 100, {}});
    return t;
}

void TableView::addTableColumn(TableColumn column) {
    PF_UI_MAIN_THREAD();
    if (m_columns.size() == 1 && m_columns[0].identifier == "main" && m_rowCount == 0) m_columns.clear();
    m_columns.push_back(std::move(column));
}

double TableView::heightOf(int row) const {
    auto d = delegate();
    return d ? d->heightOfRow(const_cast<TableView&>(*this), row) : m_rowHeight;
}

Rect TableView::rectOfRow(int row) const {
    double y = 0;
    // Heights may differ by row, so the top is the sum of those above: at 24 each, row 3 spans 72
    // to 96. The cost grows with the row number.
    for (int r = 0; r < row; ++r) y += heightOf(r);
    return {0, y, frame().width(), heightOf(row)};
}

std::vector<int> TableView::visibleRows() const {
    std::vector<int> rows;
    double top = m_scrollOffset, bottom = m_scrollOffset + frame().height(), y = 0;
    for (int r = 0; r < m_rowCount && y < bottom; ++r) {
        double h = heightOf(r);
        // Rows that only touch an edge are left out. With rows of 24, offset 24 and height 48, row
        // 0 ends at 24 and is skipped, rows 1 and 2 are taken, and the loop stops at y = 72.
        if (y + h > top) rows.push_back(r);
        y += h;
    }
    return rows;
}

void TableView::recycleRow(int row) {
    auto it = m_rows.find(row);
    if (it == m_rows.end()) return;
    for (auto& v : it->second) {
        if (!v) continue;
        v->removeFromSuperview();
        // The key is the view's own identifier, so makeView finds the view again only under that
        // name.
        m_pool[v->identifier()].push_back(v);
    }
    m_rows.erase(it);
}

void TableView::reloadData() {
    PF_UI_MAIN_THREAD();
    // The data source and delegate run during the reload and may drop the last outside reference
    // to the table.
    auto self = shared_from_this();
    while (!m_rows.empty()) recycleRow(m_rows.begin()->first);
    auto source = dataSource();
    // The old rows are already in the pool here, so the delegate can reuse their views for the new
    // ones. A negative count becomes 0.
    m_rowCount = source ? std::max(0, source->numberOfRows(*this)) : 0;
    // Selected rows that no longer exist are dropped, as on the platform.
    for (auto it = m_selection.begin(); it != m_selection.end();)
        it = *it >= m_rowCount ? m_selection.erase(it) : std::next(it);
    fillVisibleRows();
    setNeedsDisplay();
}

void TableView::fillVisibleRows() {
    auto rows = visibleRows();
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        // The iterator steps on before recycleRow erases this entry, which would invalidate it.
        int row = (it++)->first;
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) recycleRow(row);
    }
    auto d = delegate();
    if (!d) return;
    for (int row : rows) {
        // A row that has views is not asked for again, so changed data shows only after
        // reloadData.
        if (m_rows.count(row)) continue;
        auto& cells = m_rows[row];
        Rect rect = rectOfRow(row);
        double x = 0;
        for (auto& column : m_columns) {
            auto v = d->viewFor(*this, column.identifier, row);
            // Null is stored too, so that the position in the vector stays the column index that
            // view() uses.
            cells.push_back(v);
            if (v) {
                ++m_viewsMade;
                v->setFrame({x, rect.minY(), column.width, rect.height()});
                addSubview(v);
            }
            // An empty cell still takes its width, so the columns after it keep their place.
            x += column.width;
        }
    }
}

std::shared_ptr<View> TableView::makeView(const std::string& identifier, Responder* owner) {
    PF_UI_MAIN_THREAD();
    auto& pool = m_pool[identifier];
    if (!pool.empty()) {
        // The view comes back as it was left, old content included, so the caller must fill it
        // again.
        auto v = pool.back();
        pool.pop_back();
        return v;
    }
    auto nib = m_nibs.find(identifier);
    if (nib == m_nibs.end()) return nullptr;
    auto objects = Nib::load(nib->second, owner ? *owner : static_cast<Responder&>(*this));
    if (!objects) return nullptr;
    for (auto& o : objects.value())
        if (auto v = std::dynamic_pointer_cast<View>(o)) {
            // The first view in the nib gets the requested identifier, so recycleRow later files
            // it where the next makeView call looks.
            v->setIdentifier(identifier);
            return v;
        }
    return nullptr;
}

void TableView::registerNib(const std::string& nibName, const std::string& identifier) { m_nibs[identifier] = nibName; }

std::shared_ptr<View> TableView::view(int column, int row) const {
    auto it = m_rows.find(row);
    if (it == m_rows.end() || column < 0 || column >= static_cast<int>(it->second.size())) return nullptr;
    return it->second[static_cast<std::size_t>(column)];
}

void TableView::scrollTo(double offset) {
    PF_UI_MAIN_THREAD();
    double total = m_rowCount > 0 ? rectOfRow(m_rowCount - 1).maxY() : 0;
    // Ten rows of 24 in a frame 100 high allow offsets 0 to 140, so 300 becomes 140. The inner max
    // keeps the upper limit from falling below 0 for short content, which std::clamp does not
    // permit.
    m_scrollOffset = std::clamp(offset, 0.0, std::max(0.0, total - frame().height()));
    // Row views stay at their content positions; moving the bounds origin scrolls them.
    setBoundsOrigin({0, m_scrollOffset});
    fillVisibleRows();
}

void TableView::sizeToFit() {
    PF_UI_MAIN_THREAD();
    if (!m_columns.empty()) {
        double others = 0;
        for (std::size_t c = 0; c + 1 < m_columns.size(); ++c)
            others += m_columns[c].width;
        // In a frame 300 wide with other columns of 100 and 60, the last one gets 140.
        m_columns.back().width = std::max(0.0, frame().width() - others);
    }
    double total = m_rowCount > 0 ? rectOfRow(m_rowCount - 1).maxY() : 0;
    m_scrollOffset = 0;
    setBoundsOrigin({0, 0});
    setFrameSize({frame().width(), total});
    // fillVisibleRows skips rows that have views, so they must get the new column widths here.
    for (auto& [row, cells] : m_rows) {
        Rect rect = rectOfRow(row);
        double x = 0;
        // A column added after a row was filled has no cell in it, so both sizes limit the loop.
        for (std::size_t c = 0; c < cells.size() && c < m_columns.size(); ++c) {
            if (cells[c]) cells[c]->setFrame({x, rect.minY(), m_columns[c].width, rect.height()});
            x += m_columns[c].width;
        }
    }
    fillVisibleRows();
}

void TableView::scrollRowToVisible(int row) {
    if (row < 0 || row >= m_rowCount) return;
    Rect r = rectOfRow(row);
    // Moves no further than needed: a row above aligns with the top, a row below with the bottom.
    // Row 5 at 120 to 144, in a frame 100 high at offset 0, gives offset 44.
    if (r.minY() < m_scrollOffset) scrollTo(r.minY());
    else if (r.maxY() > m_scrollOffset + frame().height()) scrollTo(r.maxY() - frame().height());
}

void TableView::selectRow(int row) {
    PF_UI_MAIN_THREAD();
    m_selection.clear();
    if (row >= 0 && row < m_rowCount) m_selection.insert(row);
    setNeedsDisplay();
}

bool TableView::clickRow(int row) {
    PF_UI_MAIN_THREAD();
    if (isHiddenOrHasHiddenAncestor() || row < 0 || row >= m_rowCount) return false;
    auto self = shared_from_this();
    auto d = delegate();
    if (d && !d->shouldSelectRow(*this, row)) return false;
    m_clickedRow = row;
    // Must be compared before selectRow overwrites the selection. A click on the row that is
    // already the only selected one skips selectionDidChange but still posts the click.
    bool changed = m_selection != std::set<int>{row};
    selectRow(row);
    if (changed && d) d->selectionDidChange(*this);
    // The weak pointer lets the table go while the click waits; once locked, `table` keeps it
    // alive through both calls, even if onClick releases it.
    RunLoop::main().post([weak = std::weak_ptr<View>(std::static_pointer_cast<View>(self)), row] {
        auto table = std::static_pointer_cast<TableView>(weak.lock());
        if (!table) return;
        if (table->onClick) table->onClick(row);
        table->m_clickEvents.publish(row);
    });
    return true;
}

bool TableView::doubleClickRow(int row) {
    // The click is posted first, ahead of the double click, and a refused click stops both.
    if (!clickRow(row)) return false;
    RunLoop::main().post([weak = std::weak_ptr<View>(std::static_pointer_cast<View>(shared_from_this())), row] {
        auto table = std::static_pointer_cast<TableView>(weak.lock());
        if (!table) return;
        if (table->onDoubleClick) table->onDoubleClick(row);
        table->m_doubleClickEvents.publish(row);
    });
    return true;
}

std::string TableView::automationState() const {
    std::string s = "rows=" + std::to_string(m_rowCount);
    if (selectedRow() >= 0) s += " selected=" + std::to_string(selectedRow());
    // The column headings a person reads above the rows, when the columns have titles.
    const bool titled =
        std::any_of(m_columns.begin(), m_columns.end(), [](auto& c) { return !c.title.empty(); });
    // One titled column is enough to list them all; an untitled one then appears as "".
    for (std::size_t i = 0; titled && i < m_columns.size(); ++i)
        s += (i == 0 ? " headings: \"" : " | \"") + m_columns[i].title + "\"";
    return s;
}

AutomationProperties TableView::automationProperties() const {
    auto p = View::automationProperties();
    p.add("row height", m_rowHeight);
    if (m_alternating) p.add("alternating rows", true);
    if (!m_highlight) p.add("highlights selection", false);
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const TableColumn& c = m_columns[i];
        std::string text = "#" + c.identifier + " \"" + c.title + "\" width " + AutomationProperties::number(c.width);
        if (c.headerBackgroundColor) text += " header " + c.headerBackgroundColor->hexString();
        if (!c.editable) text += " not editable";
        p.add("column " + std::to_string(i), text);
    }
    return p;
}

std::vector<std::shared_ptr<View>> TableView::automationChildren() const {
    std::vector<std::shared_ptr<View>> out;
    // The map is ordered by row, so the children come top to bottom and, within a row, in column
    // order.
    for (auto& [row, cells] : m_rows)
        for (auto& v : cells)
            if (v) out.push_back(v);
    return out;
}

} // namespace pf::ui
