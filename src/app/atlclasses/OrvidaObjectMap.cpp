// RKFillObjectMap: the classes whose objects other callers create, entered
// in the program's object map (and, for the in-process classes, the
// process's own class table) before the class objects are registered.
#include "src/app/atlclasses/OrvidaObjectMap.h"

#include "src/app/atlclasses/RKComClass.h"
#include "src/app/atlclasses/RKRegExp.h"

void RKFillObjectMap() {
  RKAddToObjectMap<CRKRegExp>();
}
