// The object map: the classes whose class objects other programs make
// objects through, entered once before the class objects are registered.
#include "src/app/atlclasses/Application.h"
#include "src/app/atlclasses/OrvidaModule.h"

void RKFillObjectMap() {
  // A second start of the automation in one process (the tests') finds the map filled.
  static bool filled = false;
  if (filled) return;
  filled = true;
  RKAddToObjectMap<CApplication>();
}
