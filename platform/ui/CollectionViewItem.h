// An item of a collection view and its index path: a view controller whose view shows one
// element, with a selected flag the collection sets, and optional text and image outlets.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

namespace pf::ui {

struct IndexPath {
    int section = 0;
    int item = 0;
    auto operator<=>(const IndexPath&) const = default;
};

class CollectionViewItem : public ViewController {
public:
    static std::shared_ptr<CollectionViewItem> create();
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected) { m_selected = selected; }
    const std::string& identifier() const { return m_identifier; }
    std::weak_ptr<TextField> textField; // outlets a factory may connect
    std::weak_ptr<ImageView> imageView;

protected:
    CollectionViewItem() = default;

private:
    friend class CollectionView;
    bool m_selected = false;
    std::string m_identifier;
};

} // namespace pf::ui
