#pragma once
// Hooks for the tests of programs built on the connection: what a test needs
// to make a real situation quicker, never what changes its outcome.
#include "sq/RKSQExport.h"
#include "win32/WinTypes.h"

class CRKSQLite;

namespace plat::sq {

// The lock wait of the calling thread's handle of the connection, in place
// of the busy time it was opened with, so that a test holding the database
// from elsewhere need not wait out the program's; answers the wait it
// replaced (0, and nothing changed, without a handle on this thread).
RKSQ_API DWORD SetBusyTimeForTesting(CRKSQLite& connection, DWORD ms);

}  // namespace plat::sq
