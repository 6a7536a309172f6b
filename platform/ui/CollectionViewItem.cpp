// Collection items.
#include "platform/ui/CollectionViewItem.h"

namespace pf::ui {

// Creates a plain collection item, since its constructor is not public.
std::shared_ptr<CollectionViewItem> CollectionViewItem::create() {
    return std::shared_ptr<CollectionViewItem>(new CollectionViewItem());
}

} // namespace pf::ui
