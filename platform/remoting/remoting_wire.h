// Dispatch remoting, the wire: length-prefixed binary messages that carry
// GetIDsOfNames, Invoke, releases and events between two processes.
// Everything read from the wire is bounded; a malformed message is rejected
// whole and never half-applied.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "com/dispatch.h"
#include "com/guid.h"

namespace lumatap::com::remoting {

inline constexpr std::uint32_t kMaxMessage = 16u << 20;  // bytes of one message body
inline constexpr std::uint32_t kMaxCount = 1u << 16;     // names, arguments, parameters
inline constexpr std::uint32_t kMaxString = 4u << 20;    // UTF-16 units of one string

enum class Kind : std::uint8_t {
  Hello = 1,    // client → server: the token
  GetRoot = 2,  // client → server: an object by what it is for
  GetIds = 3,
  Invoke = 4,
  Release = 5,  // no reply
  Event = 6,    // server → client, no reply
  Reply = 0x80,
};

// What a client asks the server for when it has no object yet.
enum class RootKind : std::uint8_t {
  Named = 1,   // a well-known object of the server, by name ("external")
  Create = 2,  // a new instance of a class, with initialisation parameters
};

// A value as it travels. Interfaces travel as object ids of the server side.
struct WireValue {
  VARTYPE vt = VT_EMPTY;  // one of VT_EMPTY, VT_NULL, VT_I4, VT_I8, VT_R8, VT_BOOL, VT_BSTR, VT_ERROR, VT_DISPATCH
  std::int64_t integer = 0;  // I4, I8, BOOL (0/-1), ERROR, DISPATCH (object id, 0 = null)
  double real = 0;
  std::u16string text;
};

struct Message {
  Kind kind = Kind::Reply;
  std::uint32_t seq = 0;
  Kind reply_to = Kind::Reply;  // for replies: the kind answered
  HRESULT hr = S_OK;            // replies
  std::string token;            // Hello
  RootKind root_kind = RootKind::Named;
  GUID clsid = GUID_NULL;                                           // GetRoot Create
  std::u16string name;                                              // GetRoot Named, Event
  std::vector<std::pair<std::u16string, std::u16string>> params;    // GetRoot Create
  std::uint64_t object = 0;                                         // GetIds, Invoke, Release, Event, GetRoot reply
  std::vector<std::u16string> names;                                // GetIds
  std::vector<DISPID> ids;                                          // GetIds reply
  DISPID dispid = 0;                                                // Invoke
  WORD flags = 0;                                                   // Invoke
  std::vector<WireValue> args;      // Invoke (rgvarg order: last argument first), Event (natural order)
  std::vector<DISPID> named_args;   // Invoke
  WireValue result;                 // Invoke reply
  std::uint32_t arg_err = 0;        // Invoke reply
  std::u16string excep_source;      // Invoke reply with DISP_E_EXCEPTION
  std::u16string excep_description;
};

// The body of one message (without the 4-byte length prefix).
std::vector<std::uint8_t> encode(const Message& m);
// nullopt when the body is malformed, truncated, over a limit or has trailing bytes.
std::optional<Message> decode(const std::uint8_t* data, std::size_t size);

// Frames: a little-endian 32-bit body length, then the body.
void append_frame(std::vector<std::uint8_t>& out, const Message& m);

}  // namespace lumatap::com::remoting
