// The doubly linked list of the portability layer.
#include "OList.h"

#include "Portability.h"

namespace hs::engine {

// Builds and edits a list known by its first node, so callers must keep the head that the editing
// calls return. New nodes start zeroed, and the insertions rely on those null links. When a node
// can't be allocated, the list comes back unchanged.
o_list* o_list_new(void* data) {
    auto* node = static_cast<o_list*>(hs_malloc0(sizeof(o_list)));
    if (node) node->data = data;
    return node;
}

o_list* o_list_prepend(o_list* list, void* data) {
    o_list* node = o_list_new(data);
    if (!node) return list;
    node->next = list;
    if (list) list->prev = node;
    return node;
}

o_list* o_list_append(o_list* list, void* data) {
    o_list* node = o_list_new(data);
    if (!node) return list;
    if (!list) return node;
    o_list* last = list;
    while (last->next)
        last = last->next;
    last->next = node;
    node->prev = last;
    return list;
}

void o_list_free(o_list* list) {
    while (list) {
        // Read before the release, since the node can't be touched afterwards.
        o_list* next = list->next;
        hs_free(list);
        list = next;
    }
}

o_list* o_list_free_with_data(o_list* list, void (*function)(void*)) {
    for (o_list* node = list; node; node = node->next)
        if (function) function(node->data);
    o_list_free(list);
    return nullptr;
}

o_list* o_list_remove_link(o_list* list, o_list* node) {
    if (!node) return list;
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    // Removing A from A, B makes B the head; its prev has already become null, taken from A.
    if (node == list) list = node->next;
    hs_free(node);
    return list;
}

o_list* o_list_remove(o_list* list, const void* data) {
    // Returns right after the removal because node is then released; later duplicates stay linked.
    for (o_list* node = list; node; node = node->next)
        if (node->data == data) return o_list_remove_link(list, node);
    return list;
}

} // namespace hs::engine
