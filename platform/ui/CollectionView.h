// A collection view of items in a flow layout (rows of equal items), with a data source and a
// delegate. Items are view controllers made on demand for the visible index paths and reused
// by identifier (makeItem: the pool, else a registered factory). A person's click selects an
// item (delegate told, `onClick` next turn); the program's selection tells nobody.
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/EventPublisher.h"
#include "platform/ui/View.h"
#include "platform/ui/CollectionViewItem.h"

namespace pf::ui {

class CollectionView;


class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItems(CollectionView&, int section) = 0;
    virtual std::shared_ptr<CollectionViewItem> itemFor(CollectionView&, IndexPath indexPath) = 0;
};

class CollectionViewDelegate {
public:
    virtual ~CollectionViewDelegate() = default;
    virtual bool shouldSelect(CollectionView&, IndexPath) { return true; }
    virtual void didSelect(CollectionView&, const std::set<IndexPath>&) {}
    virtual void didDeselect(CollectionView&, const std::set<IndexPath>&) {}
};

struct FlowLayout {
    Size itemSize{100, 100};
    double interitemSpacing = 10;
    double lineSpacing = 10;
    EdgeInsets sectionInset;
};

class CollectionView : public View {
public:
    using ItemFactory = std::function<std::shared_ptr<CollectionViewItem>()>;
    static std::shared_ptr<CollectionView> create(Rect frame = {});

    void setDataSource(std::weak_ptr<CollectionViewDataSource> d) { m_dataSource = std::move(d); }
    void setDelegate(std::weak_ptr<CollectionViewDelegate> d) { m_delegate = std::move(d); }
    const FlowLayout& collectionViewLayout() const { return m_layout; } // not layout(): that one places subviews
    void setLayout(FlowLayout layout) { m_layout = layout; }
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool s) { m_selectable = s; }
    bool allowsMultipleSelection() const { return m_multiple; }
    void setAllowsMultipleSelection(bool m) { m_multiple = m; }
    bool isFlipped() const override { return true; }

    void registerItem(const std::string& identifier, ItemFactory factory);
    std::shared_ptr<CollectionViewItem> makeItem(const std::string& identifier, IndexPath indexPath);
    void reloadData();
    int numberOfSections() const { return static_cast<int>(m_counts.size()); }
    int numberOfItems(int section) const;
    std::shared_ptr<CollectionViewItem> item(IndexPath indexPath) const; // visible items only
    std::vector<IndexPath> visibleIndexPaths() const;
    Rect frameOfItem(IndexPath indexPath) const;
    int itemsMade() const { return m_itemsMade; }

    double scrollOffset() const { return m_scrollOffset; }
    void scrollTo(double offset);

    const std::set<IndexPath>& selectionIndexPaths() const { return m_selection; }
    void setSelectionIndexPaths(std::set<IndexPath> paths); // the program's selection

    bool clickItem(IndexPath indexPath); // a person's click
    bool doubleClickItem(IndexPath indexPath);
    std::function<void(IndexPath)> onClick;
    std::function<void(IndexPath)> onDoubleClick;
    EventSource<IndexPath>& clickEvents() { return m_clickEvents; } // right after onClick

    std::string automationState() const override;
    std::vector<std::shared_ptr<View>> automationChildren() const override;

protected:
    explicit CollectionView(Rect frame) : View(frame) {}

private:
    int columns() const;
    double sectionHeight(int section) const;
    void recycle(IndexPath path);
    void fillVisible();

    std::weak_ptr<CollectionViewDataSource> m_dataSource;
    std::weak_ptr<CollectionViewDelegate> m_delegate;
    FlowLayout m_layout;
    bool m_selectable = true;
    bool m_multiple = false;
    std::vector<int> m_counts;
    double m_scrollOffset = 0;
    std::map<std::string, ItemFactory> m_factories;
    std::map<std::string, std::vector<std::shared_ptr<CollectionViewItem>>> m_pool;
    std::map<IndexPath, std::shared_ptr<CollectionViewItem>> m_visible;
    std::set<IndexPath> m_selection;
    int m_itemsMade = 0;
    EventPublisher<IndexPath> m_clickEvents;
};

} // namespace pf::ui
