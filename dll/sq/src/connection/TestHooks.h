#pragma once
// Test hooks of the connection. Internal.
#include "sq/RKSQExport.h"
#include "sq/RKSQLite.h"

namespace plat::sq {

// The next statement the calling thread's handle runs is interrupted after
// it has made some progress, as a progress handler stopping it would.
RKSQ_API bool InterruptNextStatementForTesting(CRKSQLite& connection);

}  // namespace plat::sq
