// The hive files of the installation: cached reading and locked writing.
// Readers re-parse a hive only when its file changed (one stat per access);
// writers lock the hive, re-read it, and replace the file by rename of a
// temporary file of their own, so concurrent writers lose nothing and a killed
// writer leaves the old file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/types.h"
#include "registry/hive.h"

namespace lumatap::registry {

enum class HiveId { Machine, User };

// "HKEY_LOCAL_MACHINE" / "HKEY_CURRENT_USER": the root name the file's keys carry.
const char* hive_root_name(HiveId id);
// <prefix>/system.reg or <prefix>/user.reg, for the prefix of this moment.
std::string hive_file(HiveId id);

// Where a full key name such as "HKCR\CLSID\{…}" lives: the hive, the path
// inside it, and the root name the user wrote it with, in its long form.
struct KeyLocation {
  HiveId hive = HiveId::Machine;
  std::string path;          // inside the hive, no leading backslash
  std::string display_root;  // "HKEY_CLASSES_ROOT" …
  std::string base;          // the part of `path` the root stands for ("Software\Classes" for HKCR)
};
bool locate(std::string_view full_key, KeyLocation& out);

// The damage found when the hive file was last read.
struct Damage {
  std::string file;
  std::vector<hive::Diagnostic> errors;
  std::size_t error_count = 0;
};

// A borrowed callable: no allocation on the read path.
template <class Sig>
class FunctionRef;
template <class R, class... A>
class FunctionRef<R(A...)> {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef>)
      FunctionRef(F&& f)  // NOLINT: converts like std::function
      : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))), call_([](void* o, A... a) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<A>(a)...);
        }) {}
  R operator()(A... a) const { return call_(obj_, std::forward<A>(a)...); }

 private:
  void* obj_;
  R (*call_)(void*, A...);
};

// A reader's check of the hive file: which tree it found, and when.
struct Seen {
  std::uint64_t generation = 0;  // 0: nothing seen
  std::int64_t checked_ns = 0;   // steady clock
};

// How long after a check a reader may reuse it instead of checking again.
inline constexpr std::int64_t kReuseWindowNs = 1000000;

// Runs `fn` on the current content of the hive, under the registry's lock,
// after checking the file; records that check in `seen` when given.
LONG read(HiveId id, FunctionRef<LONG(const hive::Key& root)> fn, Seen* seen = nullptr);

// Like read(), but without checking the file again when `seen` is younger
// than kReuseWindowNs and the tree it saw is still the current one (nothing
// was re-read or written in this process since).
LONG read_again(HiveId id, const Seen& seen, FunctionRef<LONG(const hive::Key& root)> fn);

// Under the hive's file lock: re-reads the hive, runs `fn` on it and, when it
// returns ERROR_SUCCESS with `changed` set, writes the result. `fn` must not
// leave a half-made change behind when it fails.
// A damaged hive is written as far as it was read soundly, after its file has
// been kept as <hive>.damaged-<UTC time> (named in `kept_damaged`, and once on
// standard error); when it cannot be kept, nothing is written.
LONG modify(HiveId id, FunctionRef<LONG(hive::Key& root, bool& changed)> fn,
            std::string* kept_damaged = nullptr);

// A copy of the current content and its damage.
std::unique_ptr<hive::Key> snapshot(HiveId id, Damage* damage);

// Modification time of the hive file as read last (nanoseconds since 1970), 0 when missing.
std::int64_t last_write_ns(HiveId id);

}  // namespace lumatap::registry
