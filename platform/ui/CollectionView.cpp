// Collection items laid out in rows, made on demand, reused and selected.
#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/MainThread.h"

namespace pf::ui {

// Shows a data source's items in a grid, keeping items in place only for the paths in view.
// reloadData() caches the counts that the layout arithmetic uses, then fillVisible() recycles
// items that left the view and asks the source for the missing ones; the source can call back into
// makeItem(), which draws on the pool that recycle() fills. scrollTo() repeats only the fill step.
// A changed layout moves no item already in place until reloadData() runs, since fillVisible()
// skips those.
std::shared_ptr<CollectionView> CollectionView::create(Rect frame) {
    return std::shared_ptr<CollectionView>(new CollectionView(frame));
}

void CollectionView::registerItem(const std::string& identifier, ItemFactory factory) {
    m_factories[identifier] = std::move(factory);
}

std::shared_ptr<CollectionViewItem> CollectionView::makeItem(const std::string& identifier, IndexPath) {
    PF_UI_MAIN_THREAD();
    auto& pool = m_pool[identifier];
    // The pool comes first: a factory runs only when no recycled item is left, and replacing a
    // factory does not affect items already pooled.
    if (!pool.empty()) {
        auto item = pool.back();
        pool.pop_back();
        item->setSelected(false);
        return item;
    }
    auto factory = m_factories.find(identifier);
    PF_CHECK(factory != m_factories.end(), "makeItem: no item registered under that identifier");
    auto item = factory->second();
    PF_CHECK(item != nullptr, "makeItem: the registered factory made no item");
    item->m_identifier = identifier;
    return item;
}

// Reads the counts cached by the last reloadData(), not the data source. A section out of range
// has 0 items, which clickItem() relies on to reject it.
int CollectionView::numberOfItems(int section) const {
    return section >= 0 && section < numberOfSections() ? m_counts[static_cast<std::size_t>(section)] : 0;
}

// The last column needs no spacing after it, so one spacing is added before dividing: width 320
// without insets, items of 100 and spacing 10 give 330 / 110 = 3 columns. A view narrower than one
// item still gets one column, which keeps the divisions by columns() valid.
int CollectionView::columns() const {
    double usable = frame().width() - m_layout.sectionInset.left - m_layout.sectionInset.right;
    double step = m_layout.itemSize.width + m_layout.interitemSpacing;
    return std::max(1, static_cast<int>(std::floor((usable + m_layout.interitemSpacing) / step)));
}

double CollectionView::sectionHeight(int section) const {
    // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows. An empty section gives 0 rows and
    // keeps only its insets.
    int rows = (numberOfItems(section) + columns() - 1) / columns();
    double h = m_layout.sectionInset.top + m_layout.sectionInset.bottom;
    if (rows > 0) h += rows * m_layout.itemSize.height + (rows - 1) * m_layout.lineSpacing;
    return h;
}

Rect CollectionView::frameOfItem(IndexPath p) const {
    double y = 0;
    for (int s = 0; s < p.section; ++s) y += sectionHeight(s);
    int row = p.item / columns(), column = p.item % columns();
    return {m_layout.sectionInset.left + column * (m_layout.itemSize.width + m_layout.interitemSpacing),
            y + m_layout.sectionInset.top + row * (m_layout.itemSize.height + m_layout.lineSpacing), m_layout.itemSize.width,
            m_layout.itemSize.height};
}

std::vector<IndexPath> CollectionView::visibleIndexPaths() const {
    std::vector<IndexPath> out;
    double top = m_scrollOffset, bottom = m_scrollOffset + frame().height();
    for (int s = 0; s < numberOfSections(); ++s)
        for (int i = 0; i < numberOfItems(s); ++i) {
            Rect r = frameOfItem({s, i});
            if (r.maxY() > top && r.minY() < bottom) out.push_back({s, i});
        }
    return out;
}

// The path is taken by value because reloadData() passes a key of m_visible, which the erase below
// destroys.
void CollectionView::recycle(IndexPath path) {
    auto it = m_visible.find(path);
    if (it == m_visible.end()) return;
    if (it->second->isViewLoaded()) it->second->view()->removeFromSuperview();
    m_pool[it->second->identifier()].push_back(it->second);
    m_visible.erase(it);
}

void CollectionView::reloadData() {
    PF_UI_MAIN_THREAD();
    auto self = shared_from_this();
    while (!m_visible.empty()) recycle(m_visible.begin()->first);
    m_counts.clear();
    if (auto source = m_dataSource.lock()) {
        int sections = std::max(0, source->numberOfSections(*this));
        for (int s = 0; s < sections; ++s) m_counts.push_back(std::max(0, source->numberOfItems(*this, s)));
    }
    // Selected paths whose item no longer exists are dropped without telling the delegate.
    for (auto it = m_selection.begin(); it != m_selection.end();)
        it = it->item >= numberOfItems(it->section) ? m_selection.erase(it) : std::next(it);
    fillVisible();
}

void CollectionView::fillVisible() {
    auto paths = visibleIndexPaths();
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        // Copies the key and steps on first, because recycle() erases this entry and would
        // invalidate the iterator.
        auto path = (it++)->first;
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) recycle(path);
    }
    auto source = m_dataSource.lock();
    if (!source) return;
    for (auto& path : paths) {
        if (m_visible.count(path)) continue;
        auto item = source->itemFor(*this, path);
        if (!item) continue;
        ++m_itemsMade;
        item->setSelected(m_selection.count(path) != 0);
        auto v = item->view();
        v->setFrame(frameOfItem(path));
        addSubview(v);
        m_visible[path] = item;
    }
}

std::shared_ptr<CollectionViewItem> CollectionView::item(IndexPath p) const {
    auto it = m_visible.find(p);
    return it == m_visible.end() ? nullptr : it->second;
}

void CollectionView::scrollTo(double offset) {
    PF_UI_MAIN_THREAD();
    double total = 0;
    for (int s = 0; s < numberOfSections(); ++s) total += sectionHeight(s);
    // Content shorter than the view gives an upper limit of 0, so it cannot scroll.
    m_scrollOffset = std::clamp(offset, 0.0, std::max(0.0, total - frame().height()));
    setBoundsOrigin({0, m_scrollOffset});
    fillVisible();
}

void CollectionView::setSelectionIndexPaths(std::set<IndexPath> paths) {
    PF_UI_MAIN_THREAD();
    m_selection = std::move(paths);
    for (auto& [path, item] : m_visible) item->setSelected(m_selection.count(path) != 0);
}

bool CollectionView::clickItem(IndexPath p) {
    PF_UI_MAIN_THREAD();
    if (isHiddenOrHasHiddenAncestor() || p.section < 0 || p.item < 0 || p.item >= numberOfItems(p.section)) return false;
    auto self = shared_from_this();
    auto d = m_delegate.lock();
    if (m_selectable && (!d || d->shouldSelect(*this, p))) {
        // With 0:1 selected in single mode, clicking 0:3 gives removed = {0:1} and next = {0:3}.
        // In multiple mode a click only adds, so removed stays empty. Clicking a path already
        // selected skips didSelect().
        std::set<IndexPath> removed;
        if (!m_multiple)
            for (auto& old : m_selection)
                if (old != p) removed.insert(old);
        bool added = m_selection.count(p) == 0;
        auto next = m_multiple ? m_selection : std::set<IndexPath>{};
        next.insert(p);
        setSelectionIndexPaths(next);
        if (d && !removed.empty()) d->didDeselect(*this, removed);
        if (d && added) d->didSelect(*this, {p});
    }
    // Posted even when selection is off or the delegate refused. The weak pointer lets the view go
    // before that turn, and the lock then keeps it alive while its handlers run.
    RunLoop::main().post([weak = std::weak_ptr<View>(std::static_pointer_cast<View>(self)), p] {
        auto view = std::static_pointer_cast<CollectionView>(weak.lock());
        if (!view) return;
        if (view->onClick) view->onClick(p);
        view->m_clickEvents.publish(p);
    });
    return true;
}

bool CollectionView::doubleClickItem(IndexPath p) {
    if (!clickItem(p)) return false;
    RunLoop::main().post([weak = std::weak_ptr<View>(std::static_pointer_cast<View>(shared_from_this())), p] {
        auto view = std::static_pointer_cast<CollectionView>(weak.lock());
        if (view && view->onDoubleClick) view->onDoubleClick(p);
    });
    return true;
}

std::string CollectionView::automationState() const {
    int total = 0;
    for (int c : m_counts) total += c;
    std::string s = "items=" + std::to_string(total);
    // For example "items=7 selected=0:1 selected=0:3", in section then item order.
    for (auto& p : m_selection) s += " selected=" + std::to_string(p.section) + ":" + std::to_string(p.item);
    return s;
}

std::vector<std::shared_ptr<View>> CollectionView::automationChildren() const {
    std::vector<std::shared_ptr<View>> out;
    for (auto& [path, item] : m_visible)
        if (item->isViewLoaded()) out.push_back(item->view());
    return out;
}

} // namespace pf::ui
