#pragma once
// Faults the engine raises for tests of its callers' exception handling,
// each set for the life of a guard. Nothing here runs unless a test set it.
#include "engine/RKEngineExport.h"
#include "win32/WinTypes.h"

// While set (0, the start value, for none), CRKEngine5::IsFileOnline of that
// file id throws a CRKException of code 10002 instead of answering.
RKENGINE_API void RKEngineThrowOnFileOnlineForTesting(UINT fileId);

class RKEngineFileOnlineFaultForTesting {
 public:
  explicit RKEngineFileOnlineFaultForTesting(UINT fileId) { RKEngineThrowOnFileOnlineForTesting(fileId); }
  ~RKEngineFileOnlineFaultForTesting() { RKEngineThrowOnFileOnlineForTesting(0); }
  RKEngineFileOnlineFaultForTesting(const RKEngineFileOnlineFaultForTesting&) = delete;
  RKEngineFileOnlineFaultForTesting& operator=(const RKEngineFileOnlineFaultForTesting&) = delete;
};
