// The match filter's checksum mode: per original, the other files with its
// checksum and size; a file listed once is not an original again.
#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryVisual.h"

bool CRKQueryMatch::RunCheckSums(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CRKEngine5* engine = Engine();
  CRKQueryManager* manager = engine ? engine->QueryManager() : nullptr;
  if (!manager || !originals) return true;
  CBitVector listed;
  CBitVector matches;
  for (UINT original = originals->NextSet(0); original != CBitVector::npos; original = originals->NextSet(original + 1)) {
    if (listed.Test(original)) continue;
    if (manager->GetCheckSumMatchesForFile(original, matches)) {
      if (scope) matches &= *scope;
      matches.Clear(original);
      listed |= matches;
      out.Add(original, matches);
    }
    if (Canceled()) break;
  }
  return true;
}
