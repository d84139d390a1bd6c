// Shared pieces of the reg commands: switches, key names, value types and
// their text forms, damage reports and confirmation.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry/hive.h"
#include "registry/hive_store.h"

namespace reg {

// Exit codes.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;

using Args = std::vector<std::string>;

// "/v", "-v" and "/V" are the same switch.
bool is_switch(std::string_view arg, std::string_view name);
bool looks_like_switch(std::string_view arg);

// Prints "ERROR: <message>" to stderr and returns kFailed.
int fail(const std::string& message);

// Resolves a key name given on the command line; reports a bad one.
bool parse_key(const std::string& text, lumatap::registry::KeyLocation& out);
// The key's name as shown: long root name and the path below it.
std::string display_name(const lumatap::registry::KeyLocation& loc);

// Reports the damage of a hive (one line each) and tells whether there was any.
bool report_damage(const lumatap::registry::Damage& damage);
// Writes a change to a hive, as hive_store's modify(); when the hive was
// damaged, says on standard output where its damaged file is kept.
LONG modify_hive(lumatap::registry::HiveId id,
                 lumatap::registry::FunctionRef<LONG(lumatap::hive::Key& root, bool& changed)> fn);

std::optional<std::uint32_t> type_from_name(std::string_view name);
std::string type_name(std::uint32_t type);
// The bytes `reg add /t TYPE /d DATA` stores; an error message on bad data.
std::optional<std::string> encode(std::uint32_t type, const std::string& data, const std::string& separator,
                                  std::string& error);
// The data as `reg query` shows it.
std::string format_data(const lumatap::hive::Value& v);

// Asks on a terminal; without one, the answer is no.
bool confirm(const std::string& question);

int usage(int code);

int cmd_add(const Args& args);
int cmd_query(const Args& args);
int cmd_delete(const Args& args);
int cmd_import(const Args& args);
int cmd_export(const Args& args);

}  // namespace reg
