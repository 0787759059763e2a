// The object map: every automation class whose class object the program
// registers at start-up, so that other programs can make its objects.
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/OrvidaModule.h"
#include "src/app/atlclasses/RKComClass.h"
#include "src/app/atlclasses/ResourceFile.h"
#include "src/app/atlclasses/ScriptSettings.h"

void RKFillObjectMap() {
  // Once: a second start of the frame in one process finds the map made.
  static const bool filled = [] {
    RKAddToObjectMap<CFileScript>();
    RKAddToObjectMap<CFilesScript>();
    RKAddToObjectMap<CResourceFile>();
    RKAddToObjectMap<CScriptSettings>();
    return true;
  }();
  (void)filled;
}
