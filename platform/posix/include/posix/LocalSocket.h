#pragma once
// Unix-domain stream sockets between processes of one user: a private
// folder of the user's runtime folder to keep them in, listening,
// connecting, the peer's user id, and sends that never raise SIGPIPE.
//
// Error rule: functions that can fail return an invalid descriptor (or
// false, or -1) and leave the reason in errno, as the system calls they wrap
// do; none throws. Every descriptor is close-on-exec.
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "posix/Fd.h"

namespace posix {

// The folder `name` inside the user's runtime folder ($XDG_RUNTIME_DIR when
// it is an absolute path, else /tmp/<name>-<uid>), made with mode 0700 when
// missing. A folder that is not the caller's own, or that others may enter,
// is refused (empty, errno EACCES): another user could then reach or replace
// what is kept in it. The path, or empty on failure.
std::string PrivateRuntimeFolder(const std::string& name);
// The same check for a given folder (made 0700 when missing).
bool MakePrivateFolder(const std::string& path);

// A socket listening at the path (a stale socket file there is replaced).
UniqueFd ListenLocal(const std::string& path, int backlog = 16);
// The next connection of a listening socket (a non-blocking listener gives
// -1 with EAGAIN when none waits).
UniqueFd AcceptLocal(int listener);
// A connection to the socket at the path.
UniqueFd ConnectLocal(const std::string& path);
// The user id of the process at the other end, as it was when it connected.
bool PeerUserId(int socket, uid_t* uid);
// Sends the whole buffer; a peer that has gone is -1/EPIPE, never SIGPIPE.
bool SendAll(int socket, const void* buffer, size_t length);

}  // namespace posix
