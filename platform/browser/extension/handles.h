// The program's objects that page script holds, by handle. A handle belongs
// to one document and counts the script's references to it; an object has one
// handle per document.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "com/dispatch.h"

namespace lumatap::browser::extension {

class HandleTable {
 public:
  struct Entry {
    IDispatch* proxy = nullptr;
    std::uint64_t object = 0;  // the remote object's id, 0 when unknown
    std::uint64_t doc = 0;
    int refs = 0;
  };

  // Takes over proxy's reference. A known object (object != 0) of the
  // document gets its handle again, with one more reference.
  std::uint64_t add(std::uint64_t doc, IDispatch* proxy, std::uint64_t object);
  const Entry* find(std::uint64_t handle) const;
  // One reference less; the last one releases the proxy.
  void release(std::uint64_t handle);
  // Releases every handle of the document.
  void drop_document(std::uint64_t doc);
  // (document, handle) of each handle of the remote object.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> holders(std::uint64_t object) const;

 private:
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, Entry> entries_;
};

}  // namespace lumatap::browser::extension
