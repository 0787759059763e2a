#pragma once
// Calls between processes of one user: the class objects a program
// registers with CLSCTX_LOCAL_SERVER are published on a Unix-domain socket
// in a private folder of the user's runtime folder (mode 0700), and
// CoCreateInstance with CLSCTX_LOCAL_SERVER in another process finds the
// class in the class registry and connects. A server that does not run is
// CO_E_SERVER_EXEC_FAILURE (it is never started from here); a connection of
// another user (by its peer credentials) is refused, E_ACCESSDENIED, and so
// is a socket folder that is not the caller's own (another user could have
// put a server of theirs there).
//
// Calls are late-bound only: an object of the other side answers IUnknown,
// IDispatch, IConnectionPointContainer (and its connection points' Advise
// and Unadvise) and the ids of dispatch-only (event) interfaces that a
// registered type library describes; a dual interface's own id is
// E_NOINTERFACE, since no early-bound table crosses processes: such an
// object is used through IDispatch. Values go as copies: the scalars, BSTR,
// DATE, CY, VT_ERROR, safe arrays of them, references for out values (their
// new values come back), and objects, which stay in their own process and
// are reached through the other side's stand-in. The error information a
// failed call sets comes back to the caller's thread.
//
// The apartment: calls from other processes run on one thread of the
// process, the one the wake hook below leads to (the GUI thread of the
// program, through its message loop); without a hook, a thread of the
// runtime's own runs them. While a thread waits for the answer of its own
// call, it runs the calls that the other side makes in that call's name (a
// sink that calls back), so neither side waits for the other. A call waits
// for its answer at most the calling thread's call limit, then fails with
// RPC_E_CALL_REJECTED and is logged. A connection that closes releases every
// reference held for the other side.
#include <cstddef>
#include <string>

#include "com/Export.h"
#include "win32/WinTypes.h"

namespace plat::com {

// Called from any thread when calls from other processes wait; the woken
// thread then calls ServeIncomingCalls. The hook only posts (it runs under
// the runtime's lock and must not call into it); once SetIncomingCallWake
// returns, no call of the hook it replaced is under way. Null: the runtime's own thread runs
// them; null after a hook (the apartment's thread is ending): calls are
// answered CO_E_SERVER_STOPPING, and only the references the other
// processes give back are still released, by the runtime's thread.
typedef void (*IncomingCallWake)();
COMP_API void SetIncomingCallWake(IncomingCallWake wake);
// Runs the calls that wait, on the calling thread.
COMP_API void ServeIncomingCalls();

// How long an outgoing call of the calling thread waits for its answer, in
// milliseconds: the limit set here; without one (0), the delay of the
// thread's OLE message filter (com/MessageFilter.h), which a program's
// busy time-out sets; on a thread without a filter, kDefaultCallLimit.
inline constexpr DWORD kDefaultCallLimit = 60000;
COMP_API void SetCallLimit(DWORD milliseconds);
COMP_API DWORD GetCallLimit();

// ---- test hooks: the folder that holds the sockets in place of the user's
// runtime folder (empty: the user's again); the references this process
// holds for other processes.
COMP_API void SetLocalServerFolderForTesting(const std::string& folder);
COMP_API size_t HeldForOtherProcessesForTesting();
// ----

}  // namespace plat::com
