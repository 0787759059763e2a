#pragma once
// Test hooks of the connection. Internal.
#include "sq/RKSQExport.h"
#include "sq/RKSQLite.h"

namespace plat::sq {

// The next statement the calling thread's handle runs is interrupted after
// it has made some progress, as a progress handler stopping it would.
RKSQ_API bool InterruptNextStatementForTesting(CRKSQLite& connection);

// While hold is true, the connection's checkpoint thread makes no copy it
// is asked for (CDeferredCheckpoints); Close still ends it.
RKSQ_API bool HoldDeferredCheckpointsForTesting(CRKSQLite& connection, bool hold);

}  // namespace plat::sq
