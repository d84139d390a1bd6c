// The codes of bridge_codes.def as C++ enumerations and names; bootstrap.cpp
// declares the same for the script.
#pragma once

namespace lumatap::browser::extension {

enum class Access {
#define BRIDGE_ACCESS(name, value) name = value,
#include "browser/extension/bridge_codes.def"
};

enum class Status {
#define BRIDGE_STATUS(name, value) name = value,
#include "browser/extension/bridge_codes.def"
};

namespace tags {
#define BRIDGE_TAG(name, character) inline constexpr char name = character;
#include "browser/extension/bridge_codes.def"
}  // namespace tags

namespace names {
#define BRIDGE_NAME(name, text) inline constexpr char name[] = text;
#include "browser/extension/bridge_codes.def"
}  // namespace names

}  // namespace lumatap::browser::extension
