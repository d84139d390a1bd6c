// Values between page script and variants. Objects cross as handles, kept by
// whoever passes the two functions.
#pragma once
#include <jsc/jsc.h>

#include <cstdint>
#include <functional>
#include <string>

#include "com/dispatch.h"

namespace lumatap::browser::extension {

// The object of a handle, with a new reference; null when it is unknown.
using ObjectOfHandle = std::function<IDispatch*(std::uint64_t handle)>;
// A handle (never 0) for an object, taking over the reference given.
using NewHandle = std::function<std::uint64_t(IDispatch* object)>;

// The handle a number of script names; 0 for anything that names none.
std::uint64_t handle_number(double number);

// undefined → VT_EMPTY, null → VT_NULL, a boolean → VT_BOOL, a whole number
// of 32 bits → VT_I4, any other number → VT_R8, a handle marker → VT_DISPATCH,
// anything else → its string as VT_BSTR (which ends at a lone surrogate, as
// the engine converts it: the script sends text well formed). False (out
// empty) for a marker of an unknown handle.
bool from_js(JSCValue* value, VARIANT& out, const ObjectOfHandle& object_of);

// A new value for v. An interface becomes its handle's number, and *handle
// that handle; *handle stays 0 for every other value.
JSCValue* to_js(JSCContext* ctx, const VARIANT& v, const NewHandle& new_handle, std::uint64_t* handle);

// v as an answer in text, which the engine passes without wrapping it: the
// tag of bridge_codes.def for what v is to script, then the value (as to_js
// makes it). An interface becomes its handle, as in to_js.
std::string to_answer_text(const VARIANT& v, const NewHandle& new_handle, std::uint64_t* handle);

// A number in text that script's Number() reads back exactly.
std::string number_text(double d);

}  // namespace lumatap::browser::extension
