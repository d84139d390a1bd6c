#include "browser/extension/bootstrap.h"

namespace lumatap::browser::extension {

// The constants all on the first line, so that the script's lines keep their
// numbers in messages.
const char kBootstrap[] =
    "(function () { 'use strict'; const Access = Object.freeze({ "
#define BRIDGE_ACCESS(name, value) #name ": " #value ", "
#include "browser/extension/bridge_codes.def"
    "}); const Status = Object.freeze({ "
#define BRIDGE_STATUS(name, value) #name ": " #value ", "
#include "browser/extension/bridge_codes.def"
    "}); const Tag = Object.freeze({ "
#define BRIDGE_TAG(name, character) #name ": " #character ", "
#include "browser/extension/bridge_codes.def"
    "}); const Name = Object.freeze({ "
#define BRIDGE_NAME(name, text) #name ": " #text ", "
#include "browser/extension/bridge_codes.def"
    "}); return ("
#include "bootstrap.js.inc"
    "\n); })()";

}  // namespace lumatap::browser::extension
