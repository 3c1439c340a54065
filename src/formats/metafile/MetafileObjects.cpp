/*
 * Keeps the objects of one playing in a fixed number of slots, beside a min-heap of slots that may
 * be free. Heap entries are only hints: the slot itself decides, and it is checked when its index
 * is popped.
 */
#include "formats/metafile/MetafileObjects.h"

#include <algorithm>
#include <functional>

namespace metafile {

ObjectTable::ObjectTable(std::size_t size) : objects_(size), freeSlots_(size) {
    // Ascending order is already a min-heap.
    for (std::size_t i = 0; i < size; ++i) freeSlots_[i] = i;
}

void ObjectTable::Store(std::size_t slot, Object object) {
    if (slot < objects_.size()) objects_[slot] = std::move(object);
}

void ObjectTable::StoreInLowestFreeSlot(Object object) {
    // Slots taken since they were freed (by Store) are dropped on the way.
    while (!freeSlots_.empty()) {
        std::pop_heap(freeSlots_.begin(), freeSlots_.end(), std::greater<>());
        const std::size_t slot = freeSlots_.back();
        freeSlots_.pop_back();
        if (std::holds_alternative<std::monostate>(objects_[slot])) {
            objects_[slot] = std::move(object);
            return;
        }
    }
}

// A pointer that Get takes from here may dangle once the slot changes.
const Object* ObjectTable::At(std::size_t slot) const { return slot < objects_.size() ? &objects_[slot] : nullptr; }

void ObjectTable::Delete(std::size_t slot) {
    // Leaving an empty slot alone keeps a repeated delete from pushing its index again.
    if (slot >= objects_.size() || std::holds_alternative<std::monostate>(objects_[slot])) return;
    objects_[slot] = std::monostate{};
    freeSlots_.push_back(slot);
    std::push_heap(freeSlots_.begin(), freeSlots_.end(), std::greater<>());
}

}  // namespace metafile
