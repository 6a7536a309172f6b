// A small doubly linked list of untyped pointers, used by the logger core for its domains and
// held lines. A list is its first node; the empty list is null. Nodes are allocated with
// hs_malloc; the data belongs to the caller unless released through o_list_free_with_data.
#pragma once

namespace hs::engine {

struct o_list {
    o_list* next;
    o_list* prev;
    void* data;
};

// One zeroed node holding data.
o_list* o_list_new(void* data);
// Links a new node in front of list and returns it.
o_list* o_list_prepend(o_list* list, void* data);
// Links a new node after the last one; returns list, or the new node when list was empty.
o_list* o_list_append(o_list* list, void* data);
// Releases every node, not the data.
void o_list_free(o_list* list);
// Calls function on each node's data, then releases the nodes. Returns null.
o_list* o_list_free_with_data(o_list* list, void (*function)(void*));
// Unlinks and releases node; returns the new first node.
o_list* o_list_remove_link(o_list* list, o_list* node);
// Unlinks the first node whose data pointer equals data; returns the new first node.
o_list* o_list_remove(o_list* list, const void* data);

} // namespace hs::engine
