/*
 * Implements the ANSI registry calls on top of the hive store. An entry point turns its HKEY into
 * a key path in one hive, checks arguments and access bits, and then runs a lambda on the hive
 * tree through a store read or modify. The lambda looks the key up by path afresh, because a
 * handle holds no pointer into the tree and the key may have been deleted since the handle was
 * opened. A writing lambda sets `changed` only after it has altered the tree. Open handles sit in
 * one mutex-guarded set, which decides whether an HKEY is valid.
 */
#include "registry/registry.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "registry/hive_store.h"

namespace {

using lumatap::hive::Key;
using lumatap::hive::Value;
using lumatap::registry::HiveId;
namespace hive = lumatap::hive;
namespace store = lumatap::registry;

// What an HKEY stands for: a key path in one hive. Predefined roots are
// resolved to one of these on each call.
struct KeyRef {
  HiveId hive = HiveId::Machine;
  // Path from the hive's root, empty for the root itself. For HKEY_CLASSES_ROOT it is already the
  // full path "Software\Classes".
  std::string path;
  // Rights granted at opening, already mapped by map_access, so the entry points can test single
  // KEY_ bits.
  REGSAM access = KEY_ALL_ACCESS;
  bool root = false;  // a predefined key: always there, never deleted
  store::Seen seen;   // the check of the hive file made when the handle was opened
};

using RefPtr = std::shared_ptr<const KeyRef>;

// The object whose address is the HKEY value. Its KeyRef is const and shared, so a call in
// progress can go on using it after the handle is freed.
struct KeyHandle {
  RefPtr ref;
};

// Guards the set and the handles in it. It is held just for a lookup, insert or erase, not across
// a hive read or write.
std::mutex g_handles_mutex;
std::unordered_set<KeyHandle*> g_handles;

constexpr REGSAM kDelete = 0x00010000;
constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericAll = 0x10000000u;
constexpr REGSAM kMaximumAllowed = 0x02000000u;

// Reduces a requested mask to registry-specific bits. Generic all and maximum allowed become
// KEY_ALL_ACCESS; generic read alone becomes KEY_READ plus the delete bit. Bits outside
// KEY_ALL_ACCESS are dropped without an error.
REGSAM map_access(REGSAM sam) {
  if (sam & (kGenericAll | kMaximumAllowed)) return KEY_ALL_ACCESS;
  REGSAM out = sam & KEY_ALL_ACCESS;
  if (sam & kGenericRead) out |= KEY_READ;
  if (sam & kGenericWrite) out |= KEY_WRITE;
  return out | kDelete;
}

// Null for a handle that is not open. Holding the result keeps the key's
// name alive even when another thread closes the handle meanwhile.
RefPtr resolve(HKEY key) {
  // HKEY_CLASSES_ROOT is a view into the machine hive: HKCR\X and HKLM\Software\Classes\X name the
  // same key.
  static const RefPtr classes =
      std::make_shared<const KeyRef>(KeyRef{HiveId::Machine, "Software\\Classes", KEY_ALL_ACCESS, true, {}});
  static const RefPtr user =
      std::make_shared<const KeyRef>(KeyRef{HiveId::User, "", KEY_ALL_ACCESS, true, {}});
  static const RefPtr machine =
      std::make_shared<const KeyRef>(KeyRef{HiveId::Machine, "", KEY_ALL_ACCESS, true, {}});
  auto v = reinterpret_cast<ULONG_PTR>(key);
  if (v == 0x80000000u) return classes;
  if (v == 0x80000001u) return user;
  if (v == 0x80000002u) return machine;
  std::lock_guard lock(g_handles_mutex);
  auto* h = reinterpret_cast<KeyHandle*>(key);
  // The pointer value is looked up before it is dereferenced, so a stale or made-up handle gives
  // null instead of a bad read. The reference is copied while the lock is still held; otherwise
  // RegCloseKey could free the handle in between.
  if (!g_handles.count(h)) return nullptr;
  return h->ref;
}

// Checks a caller's sub-key path below the key at `base`; an empty result
// names the key itself. What passes here is what the hive file can hold.
LONG check_sub_key(LPCSTR sub_key, const std::string& base) {
  if (!sub_key) return ERROR_SUCCESS;
  // Reading stops one character past the limit, which is enough to tell that a path is too long.
  std::size_t n = ::strnlen(sub_key, hive::kMaxKeyPathLength + 1);
  if (n > hive::kMaxKeyPathLength || n + base.size() + 1 > hive::kMaxKeyPathLength + 32)
    return ERROR_INVALID_PARAMETER;
  std::size_t part = 0;
  // Depth counts from the hive root, so the base's own components use up part of kMaxKeyDepth.
  // Below "Software\Classes" counting starts at 2, and "CLSID\X" brings it to 4.
  std::size_t depth = hive::split_path(base).size();
  for (std::size_t i = 0; i < n; ++i) {
    char c = sub_key[i];
    if (hive::name_error(std::string_view(&c, 1))) return ERROR_INVALID_PARAMETER;
    // `part` is the length of the current component and returns to 0 at a backslash. Depth grows
    // at a component's first character, so doubled or trailing backslashes add no level.
    part = c == '\\' ? 0 : part + 1;
    if (part > hive::kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    if (part == 1 && ++depth > hive::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  }
  return ERROR_SUCCESS;
}

// Adds the separator only between two non-empty pieces, so a path below a hive root gets no
// leading backslash: "" and "Software" give "Software".
std::string join(const std::string& base, LPCSTR sub_key) {
  if (!sub_key || !*sub_key) return base;
  if (base.empty()) return sub_key;
  return base + "\\" + sub_key;
}

// Null is accepted and means the default value, which value_name_of turns into an empty name.
LONG check_value_name(LPCSTR name) {
  if (!name) return ERROR_SUCCESS;
  std::size_t n = ::strnlen(name, hive::kMaxValueNameLength + 1);
  if (n > hive::kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  if (hive::name_error(std::string_view(name, n))) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

std::string_view value_name_of(LPCSTR name) { return name ? std::string_view(name) : std::string_view(); }

// The key a handle names, or the error for a key that is gone.
const Key* find_key(const Key& root, const KeyRef& ref, LONG& error) {
  const Key* k = hive::find_path(root, ref.path);
  if (k) return k;
  static const Key empty;
  // A predefined key whose path does not exist yet reads as a key without values or sub-keys. The
  // shared empty key is const and never enters a tree.
  if (ref.root) return &empty;  // HKEY_CLASSES_ROOT before its first key
  error = ERROR_KEY_DELETED;
  return nullptr;
}

// Write-side counterpart of find_key: a missing predefined key is created on the spot, while a
// missing ordinary key is reported as deleted and not brought back. Callers set `changed`
// themselves, since creating the path here does not.
Key* find_key_for_write(Key& root, const KeyRef& ref, LONG& error) {
  if (ref.root) return &hive::create_path(root, ref.path);
  Key* k = hive::find_path(root, ref.path);
  if (!k) error = ERROR_KEY_DELETED;
  return k;
}

// The handle must be in the set before its value reaches the caller, because resolve refuses
// pointers it does not find there. RegCloseKey takes it out and frees it.
HKEY new_handle(KeyRef ref) {
  auto* h = new KeyHandle{std::make_shared<const KeyRef>(std::move(ref))};
  std::lock_guard lock(g_handles_mutex);
  g_handles.insert(h);
  return reinterpret_cast<HKEY>(h);
}

// Queries through an opened handle right after its opening reuse the check
// the opening made; a predefined key is opened anew by every call.
LONG read_key(const KeyRef& ref, store::FunctionRef<LONG(const Key& root)> fn) {
  if (ref.root) return store::read(ref.hive, fn);
  return store::read_again(ref.hive, ref.seen, fn);
}

// No exception may leave the API.
template <class F>
LONG guarded(F&& f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_CANTREAD;
  }
}

// Copies bytes to a caller's buffer with the usual size protocol.
LONG copy_out(const std::string& bytes, LPBYTE data, LPDWORD data_size) {
  if (!data_size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  // The capacity must be saved before the needed size overwrites it. With 10 bytes stored and room
  // for 4, the caller gets ERROR_MORE_DATA, a size of 10 and an untouched buffer; a null buffer
  // with a size pointer gets the size and success.
  DWORD capacity = *data_size;
  *data_size = static_cast<DWORD>(bytes.size());
  if (!data) return ERROR_SUCCESS;
  if (capacity < bytes.size()) return ERROR_MORE_DATA;
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}

// Shared body of open and create. It first looks the key up with a plain read and takes the hive's
// write path only when the key is missing and `create` is set.
LONG open_or_create(HKEY key, LPCSTR sub_key, REGSAM sam, bool create, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (create && !sub_key) return ERROR_INVALID_PARAMETER;
  RefPtr held = resolve(key);
  if (!held) return ERROR_INVALID_HANDLE;
  const KeyRef& base = *held;
  if (LONG e = check_sub_key(sub_key, base.path)) return e;
  KeyRef ref{base.hive, join(base.path, sub_key), map_access(sam), false, {}};
  bool self = !sub_key || !*sub_key || hive::split_path(sub_key).empty();
  // Opening a predefined key through itself keeps the root flag, so the new handle also stays
  // valid while its path does not exist.
  if (self) ref = {base.hive, base.path, map_access(sam), base.root, {}};

  LONG error = ERROR_SUCCESS;
  bool exists = false;
  // The check recorded in ref.seen goes into the new handle and lets a query that follows at once
  // skip another look at the file. If the key is created below, that check predates the write, so
  // read_again will not reuse it.
  store::read(
      ref.hive,
      [&](const Key& root) {
        exists = find_key(root, ref, error) != nullptr;
        return ERROR_SUCCESS;
      },
      &ref.seen);
  if (!exists && !create) return self ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
  DWORD how = REG_OPENED_EXISTING_KEY;
  if (!exists) {
    // The create right is needed only when a key is really missing; opening an existing one
    // through RegCreateKeyExA passes without it.
    if (!base.root && !(base.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    LONG r = store::modify(ref.hive, [&](Key& root, bool& changed) -> LONG {
      LONG err = ERROR_SUCCESS;
      Key* parent = find_key_for_write(root, base, err);
      if (!parent) return err;
      // Looked up again under the file lock, since another thread or process may have created the
      // key after the read above. In that case nothing is written and the disposition stays
      // REG_OPENED_EXISTING_KEY.
      if (!hive::find_path(*parent, sub_key)) {
        hive::create_path(*parent, sub_key);
        changed = true;
        how = REG_CREATED_NEW_KEY;
      }
      return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS) return r;
  }
  if (disposition) *disposition = how;
  *result = new_handle(std::move(ref));
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM sam, PHKEY result) {
  return guarded([&] { return open_or_create(key, sub_key, sam, false, result, nullptr); });
}

LONG RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR klass, DWORD options, REGSAM sam,
                     SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition) {
  return guarded([&] { return open_or_create(key, sub_key, sam, true, result, disposition); });
}

LONG RegCloseKey(HKEY key) {
  auto v = reinterpret_cast<ULONG_PTR>(key);
  // Predefined keys are not in the handle set, so closing one succeeds and does nothing.
  if (v >= 0x80000000u && v <= 0x80000002u) return ERROR_SUCCESS;
  return guarded([&]() -> LONG {
    auto* h = reinterpret_cast<KeyHandle*>(key);
    {
      std::lock_guard lock(g_handles_mutex);
      // The erase decides who owns the handle: when two threads close it at once, one erases and
      // deletes it, and the other gets ERROR_INVALID_HANDLE.
      if (!g_handles.erase(h)) return ERROR_INVALID_HANDLE;
    }
    delete h;
    return ERROR_SUCCESS;
  });
}

LONG RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD data_size) {
  return guarded([&]() -> LONG {
    if (reserved || (data && !data_size)) return ERROR_INVALID_PARAMETER;
    RefPtr held = resolve(key);
    if (!held) return ERROR_INVALID_HANDLE;
    const KeyRef& ref = *held;
    if (!(ref.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (LONG e = check_value_name(value_name)) return e;
    return read_key(ref, [&](const Key& root) -> LONG {
      LONG error = ERROR_SUCCESS;
      const Key* k = find_key(root, ref, error);
      if (!k) return error;
      const Value* v = k->value(value_name_of(value_name));
      if (!v) return ERROR_FILE_NOT_FOUND;
      // Set before the copy, so the type is also known to a caller that only asks for the size or
      // whose buffer is too small.
      if (type) *type = v->type;
      return copy_out(v->data, data, data_size);
    });
  });
}

LONG RegSetValueExA(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD data_size) {
  return guarded([&]() -> LONG {
    if ((!data && data_size) || data_size > hive::kMaxValueSize) return ERROR_INVALID_PARAMETER;
    RefPtr held = resolve(key);
    if (!held) return ERROR_INVALID_HANDLE;
    const KeyRef& ref = *held;
    if (!(ref.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (LONG e = check_value_name(value_name)) return e;
    std::string bytes(reinterpret_cast<const char*>(data), data ? data_size : 0);
    return store::modify(ref.hive, [&](Key& root, bool& changed) -> LONG {
      LONG error = ERROR_SUCCESS;
      Key* k = find_key_for_write(root, ref, error);
      if (!k) return error;
      const Value* old = k->value(value_name_of(value_name));
      // Type and bytes must both match. Leaving `changed` unset then spares the rewrite of the
      // hive file.
      if (old && old->type == type && old->data == bytes)  // nothing to write
        return ERROR_SUCCESS;
      k->set_value(value_name_of(value_name), type, std::move(bytes));
      changed = true;
      return ERROR_SUCCESS;
    });
  });
}

LONG RegSetValueA(HKEY key, LPCSTR sub_key, DWORD type, LPCSTR data, DWORD data_size) {
  return guarded([&]() -> LONG {
    if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
    RefPtr held = resolve(key);
    if (!held) return ERROR_INVALID_HANDLE;
    const KeyRef& ref = *held;
    if (LONG e = check_sub_key(sub_key, ref.path)) return e;
    if (!(ref.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    std::size_t n = ::strnlen(data, hive::kMaxValueSize);
    // A length equal to the limit is refused too, because the closing zero must still fit: "abc"
    // is stored as 4 bytes.
    if (n >= hive::kMaxValueSize) return ERROR_INVALID_PARAMETER;
    std::string bytes(data, n + 1);  // the text and its closing zero, whatever data_size says
    return store::modify(ref.hive, [&](Key& root, bool& changed) -> LONG {
      LONG error = ERROR_SUCCESS;
      Key* k = find_key_for_write(root, ref, error);
      if (!k) return error;
      // A missing sub-key is created on the way, unlike in RegQueryValueA, which reports it as not
      // found.
      Key& target = sub_key ? hive::create_path(*k, sub_key) : *k;
      target.set_value("", REG_SZ, std::move(bytes));
      changed = true;
      return ERROR_SUCCESS;
    });
  });
}

LONG RegQueryValueA(HKEY key, LPCSTR sub_key, LPSTR data, PLONG data_size) {
  return guarded([&]() -> LONG {
    if (data && !data_size) return ERROR_INVALID_PARAMETER;
    // Refused before the cast to DWORD below, where -1 would turn into a capacity of 4294967295.
    if (data_size && *data_size < 0) return ERROR_INVALID_PARAMETER;
    RefPtr held = resolve(key);
    if (!held) return ERROR_INVALID_HANDLE;
    const KeyRef& ref = *held;
    if (LONG e = check_sub_key(sub_key, ref.path)) return e;
    return read_key(ref, [&](const Key& root) -> LONG {
      LONG error = ERROR_SUCCESS;
      const Key* k = find_key(root, ref, error);
      if (!k) return error;
      if (sub_key && !hive::split_path(sub_key).empty()) {
        k = hive::find_path(*k, sub_key);
        if (!k) return ERROR_FILE_NOT_FOUND;
      }
      // A key without a default value reads as empty text.
      std::string text;
      if (const Value* v = k->value("")) text = v->data;
      // The result ends in a zero even if the stored bytes do not, so a missing default value
      // comes back as 1 byte.
      if (text.empty() || text.back() != '\0') text.push_back('\0');
      if (!data_size) return ERROR_SUCCESS;
      DWORD size = static_cast<DWORD>(*data_size);
      LONG r = copy_out(text, reinterpret_cast<LPBYTE>(data), &size);
      *data_size = static_cast<LONG>(size);
      return r;
    });
  });
}

LONG RegDeleteValueA(HKEY key, LPCSTR value_name) {
  return guarded([&]() -> LONG {
    RefPtr held = resolve(key);
    if (!held) return ERROR_INVALID_HANDLE;
    const KeyRef& ref = *held;
    if (!(ref.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (LONG e = check_value_name(value_name)) return e;
    return store::modify(ref.hive, [&](Key& root, bool& changed) -> LONG {
      // Uses the plain lookup, not find_key_for_write, so that deleting a value never creates a
      // predefined key's path.
      Key* k = hive::find_path(root, ref.path);
      if (!k) return ref.root ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
      if (!k->remove_value(value_name_of(value_name))) return ERROR_FILE_NOT_FOUND;
      changed = true;
      return ERROR_SUCCESS;
    });
  });
}

LONG RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
  return guarded([&]() -> LONG {
    if (!sub_key) return ERROR_INVALID_PARAMETER;
    RefPtr held = resolve(key);
    if (!held) return ERROR_INVALID_HANDLE;
    const KeyRef& ref = *held;
    if (LONG e = check_sub_key(sub_key, ref.path)) return e;
    // The full path is split from the hive root because a key is removed through its parent. With
    // HKCR and "CLSID" the parts are Software, Classes and CLSID: the loop walks the first two,
    // and the last is the victim.
    std::string path = join(ref.path, sub_key);
    auto parts = hive::split_path(path);
    auto base_parts = hive::split_path(ref.path);
    // An empty sub-key names the handle's own key. That is refused for a predefined key, while an
    // ordinary handle may delete the key it stands for.
    if (parts.size() <= base_parts.size() && ref.root) return ERROR_ACCESS_DENIED;
    // Keeps the hive's root from being deleted and guarantees that parts.back() below has an
    // element.
    if (parts.empty()) return ERROR_ACCESS_DENIED;
    return store::modify(ref.hive, [&](Key& root, bool& changed) -> LONG {
      Key* parent = &root;
      for (std::size_t i = 0; parent && i + 1 < parts.size(); ++i) parent = parent->find(parts[i]);
      Key* victim = parent ? parent->find(parts.back()) : nullptr;
      if (!victim) return ERROR_FILE_NOT_FOUND;
      // Only a key without sub-keys can go, so a tree has to be deleted from its leaves upwards.
      // The key's values disappear with it.
      if (!victim->subkeys.empty()) return ERROR_ACCESS_DENIED;
      parent->subkeys.erase(parent->subkeys.find(parts.back()));
      changed = true;
      return ERROR_SUCCESS;
    });
  });
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved, LPSTR klass,
                   LPDWORD class_size, PFILETIME last_write) {
  return guarded([&]() -> LONG {
    if (!name || !name_size || reserved) return ERROR_INVALID_PARAMETER;
    RefPtr held = resolve(key);
    if (!held) return ERROR_INVALID_HANDLE;
    const KeyRef& ref = *held;
    if (!(ref.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    LONG r = read_key(ref, [&](const Key& root) -> LONG {
      LONG error = ERROR_SUCCESS;
      const Key* k = find_key(root, ref, error);
      if (!k) return error;
      // Must come before std::advance, which may not step past the end. Positions are those of the
      // current tree: removing a sub-key moves the later ones down by one.
      if (index >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
      auto it = k->subkeys.begin();
      std::advance(it, index);
      const std::string& n = it->second->name;
      // Equality is too small as well, since the zero needs a place: a 5-character name needs a
      // size of 6, and 5 is returned. On ERROR_MORE_DATA the size is left as it was.
      if (*name_size <= n.size()) return ERROR_MORE_DATA;
      std::memcpy(name, n.data(), n.size());
      name[n.size()] = '\0';
      *name_size = static_cast<DWORD>(n.size());
      return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS) return r;
    // Key classes are not kept, so the class is reported as empty text of length 0.
    if (class_size) {
      if (klass && *class_size > 0) klass[0] = '\0';
      *class_size = 0;
    }
    if (last_write) {
      // FILETIME counts 100 ns steps since 1601.
      std::int64_t ns = store::last_write_ns(ref.hive);
      // The constant is the span from 1601 to 1970 in these steps: 134774 days of 864000000000
      // each. The time is that of the whole hive file, so sibling keys show the same one.
      std::uint64_t ticks = static_cast<std::uint64_t>(ns / 100) + 116444736000000000ull;
      last_write->dwLowDateTime = static_cast<DWORD>(ticks);
      last_write->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    }
    return ERROR_SUCCESS;
  });
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD data_size) {
  return guarded([&]() -> LONG {
    if (!name || !name_size || reserved || (data && !data_size)) return ERROR_INVALID_PARAMETER;
    RefPtr held = resolve(key);
    if (!held) return ERROR_INVALID_HANDLE;
    const KeyRef& ref = *held;
    if (!(ref.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    return read_key(ref, [&](const Key& root) -> LONG {
      LONG error = ERROR_SUCCESS;
      const Key* k = find_key(root, ref, error);
      if (!k) return error;
      if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
      const Value& v = k->values[index];
      if (*name_size <= v.name.size()) return ERROR_MORE_DATA;
      std::memcpy(name, v.name.data(), v.name.size());
      name[v.name.size()] = '\0';
      *name_size = static_cast<DWORD>(v.name.size());
      if (type) *type = v.type;
      // Name, name size and type are already filled in when this reports ERROR_MORE_DATA. The
      // caller must reset the name size before trying again: after "Path" it holds 4, which the
      // check above would refuse.
      return copy_out(v.data, data, data_size);
    });
  });
}
