#include "browser/extension/handles.h"

namespace lumatap::browser::extension {

std::uint64_t HandleTable::add(std::uint64_t doc, IDispatch* proxy, std::uint64_t object) {
  for (auto& [h, e] : entries_) {
    if (e.doc == doc && object && e.object == object) {
      proxy->Release();
      ++e.refs;
      return h;
    }
  }
  std::uint64_t h = next_++;
  entries_[h] = Entry{proxy, object, doc, 1};
  return h;
}

const HandleTable::Entry* HandleTable::find(std::uint64_t handle) const {
  auto it = entries_.find(handle);
  return it == entries_.end() ? nullptr : &it->second;
}

void HandleTable::release(std::uint64_t handle) {
  auto it = entries_.find(handle);
  if (it == entries_.end()) return;
  if (--it->second.refs > 0) return;
  IDispatch* p = it->second.proxy;
  entries_.erase(it);
  p->Release();
}

void HandleTable::drop_document(std::uint64_t doc) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.doc == doc) {
      IDispatch* p = it->second.proxy;
      it = entries_.erase(it);
      p->Release();
    } else {
      ++it;
    }
  }
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> HandleTable::holders(std::uint64_t object) const {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (auto& [h, e] : entries_)
    if (e.object == object) out.emplace_back(e.doc, h);
  return out;
}

}  // namespace lumatap::browser::extension
