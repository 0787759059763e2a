// RKTaskPropagatesToVersions (RKTaskVersions.h).
#include "src/app/tasks/RKTaskVersions.h"

#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"

namespace {
constexpr int kTaskVersionsOptPropagate = 71;
}

bool RKTaskPropagatesToVersions(CRKEngine5* pEngine) {
  if (!pEngine) return false;
  const VXProperty* option = pEngine->VXPGetProperty(kTaskVersionsOptPropagate);
  // An option the engine does not hold takes its default, which is on.
  return !option || option->IsNull() || option->GetInt() != 0;
}
