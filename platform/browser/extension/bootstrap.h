// The bootstrap script as the module evaluates it: bootstrap.js, embedded at
// build time, with the codes of bridge_codes.def declared around it. Its
// value is the function that takes the native functions.
#pragma once

namespace lumatap::browser::extension {

extern const char kBootstrap[];

}  // namespace lumatap::browser::extension
