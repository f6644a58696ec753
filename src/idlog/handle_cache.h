// A small table of shared handles by key that keeps at most a fixed number,
// letting go of the least recently used one to make room. Not thread-safe:
// its owner locks it.
#ifndef OSTREL_IDLOG_HANDLE_CACHE_H_
#define OSTREL_IDLOG_HANDLE_CACHE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ostrel {

template <typename Key, typename T>
class HandleCache {
 public:
  explicit HandleCache(size_t capacity) : capacity_(capacity) {}

  // The handle kept for `key`, marked as used; null when there is none.
  template <typename Wanted>
  std::shared_ptr<T> Find(const Wanted& key) {
    Slot* slot = Lookup(key);
    return slot != nullptr ? slot->handle : nullptr;
  }

  // Keeps `handle` for `key`. Returns the handle it displaced (the one kept
  // for `key` before, or the least recently used one), so that the caller
  // drops it after unlocking: closing a file can take a while.
  std::shared_ptr<T> Put(Key key, std::shared_ptr<T> handle) {
    if (Slot* slot = Lookup(key)) return std::exchange(slot->handle, std::move(handle));
    std::shared_ptr<T> dropped;
    if (slots_.size() >= capacity_) {
      auto oldest = std::min_element(slots_.begin(), slots_.end(),
                                     [](const Slot& a, const Slot& b) { return a.used < b.used; });
      dropped = std::move(oldest->handle);
      slots_.erase(oldest);
    }
    slots_.push_back({std::move(key), std::move(handle), ++clock_});
    return dropped;
  }

  // Takes `key` out; its handle is returned.
  template <typename Wanted>
  std::shared_ptr<T> Remove(const Wanted& key) {
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
      if (it->key == key) {
        std::shared_ptr<T> handle = std::move(it->handle);
        slots_.erase(it);
        return handle;
      }
    }
    return nullptr;
  }

  // Every handle, taken out. The table's storage goes with them: a cache
  // that lives in an unloaded library must hold no memory.
  std::vector<std::shared_ptr<T>> Clear() {
    std::vector<Slot> slots;
    slots.swap(slots_);
    std::vector<std::shared_ptr<T>> handles;
    for (Slot& slot : slots) handles.push_back(std::move(slot.handle));
    return handles;
  }

 private:
  struct Slot {
    Key key;
    std::shared_ptr<T> handle;
    uint64_t used = 0;
  };

  template <typename Wanted>
  Slot* Lookup(const Wanted& key) {
    for (Slot& slot : slots_) {
      if (slot.key == key) {
        slot.used = ++clock_;
        return &slot;
      }
    }
    return nullptr;
  }

  size_t capacity_;
  uint64_t clock_ = 0;
  std::vector<Slot> slots_;
};

}  // namespace ostrel

#endif  // OSTREL_IDLOG_HANDLE_CACHE_H_
