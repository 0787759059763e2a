#pragma once
// The message form of calls between processes: a 32-bit length, then the
// message, all numbers little-endian. A message is its kind, its operation,
// the call's number on its connection, the call chain it belongs to, and a
// list of values, each a variant: its kind (VT_BYREF marks a value passed
// by reference, whose new value comes back), then its value. Objects go as
// a table number with the side whose table it is; strings as a length and
// UTF-16 units; arrays as their element kind, dimension count (1), bounds
// and elements.
//
// Reading is bounds-checked throughout: a length, count or kind that does
// not fit what is left, a nesting deeper than kMaxWireDepth or a message
// longer than kMaxWireMessage makes the message unreadable, and the
// connection that sent it is closed. (Exported for the tests.)
#include <cstdint>
#include <string>
#include <vector>

#include "com/Dispatch.h"
#include "com/Export.h"

namespace plat::com::remote {

inline constexpr uint32_t kMaxWireMessage = 16u << 20;
inline constexpr int kMaxWireDepth = 4;

enum class WireKind : uint8_t { kRequest = 1, kReply = 2, kNotice = 3 };

enum class WireOp : uint8_t {
  kHello = 1,          // notice: the server took the connection
  kCreate,             // clsid text -> hr, object
  kQueryInterface,     // object, iid text -> hr
  kGetIDsOfNames,      // object, names... -> hr, ids
  kInvoke,             // object, dispid, lcid, flags, wants result, named ids, args... -> hr, result, ...
  kRelease,            // notice: table number, count
  kFindConnectionPoint,  // object, iid text -> hr, connection point
  kAdvise,             // connection point, sink -> hr, cookie
  kUnadvise,           // connection point, cookie -> hr
};

// Whose table an object's number is in, from the sender's side.
enum class WireHome : uint8_t { kNull = 0, kSender = 1, kReceiver = 2 };

// How objects become table numbers and back, the connection's part.
class WireObjects {
 public:
  // The home and number that stand for the object in a message to the peer.
  virtual void Export(IUnknown* object, WireHome* home, uint64_t* id) = 0;
  // The object a home and number from the peer stand for, with a reference
  // for the caller; null when the number names nothing.
  virtual IUnknown* Import(WireHome home, uint64_t id) = 0;

 protected:
  ~WireObjects() = default;
};

struct WireMessage {
  WireKind kind = WireKind::kRequest;
  WireOp op = WireOp::kHello;
  uint64_t call = 0;
  uint64_t chain = 0;
  // Plain values (no VT_BYREF kind); refKinds[i], when there and not 0,
  // says the value goes by reference, as a reference of that kind
  // (VT_VARIANT: a reference to a variant holding it).
  std::vector<VARIANT> values;
  std::vector<VARTYPE> refKinds;
};

// The message with its length in front; false when a value cannot be
// carried (a kind outside the automation's, a reference to nothing) or the
// message would be longer than the limit.
COMP_API bool EncodeWireMessage(const WireMessage& message, WireObjects& objects, std::string* bytes);
// The message after its length; false when it is unreadable.
COMP_API bool DecodeWireMessage(const uint8_t* data, size_t size, WireObjects& objects, WireMessage* message);

}  // namespace plat::com::remote
