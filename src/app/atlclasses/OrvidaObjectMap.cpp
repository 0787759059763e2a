// RKFillObjectMap: the classes whose objects other callers create, entered
// in the program's object map (and, for the in-process classes, the
// process's own class table) before the class objects are registered.
#include "src/app/atlclasses/OrvidaObjectMap.h"

#include "src/app/atlclasses/Application.h"
#include "src/app/atlclasses/BuddyFile.h"
#include "src/app/atlclasses/Categories.h"
#include "src/app/atlclasses/CollectionScript.h"
#include "src/app/atlclasses/CollectionsScript.h"
#include "src/app/atlclasses/Category.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/DatabaseTransaction.h"
#include "src/app/atlclasses/ExecutionContext.h"
#include "src/app/atlclasses/FileHistory.h"
#include "src/app/atlclasses/FileHistoryEvent.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/FileWindow.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/atlclasses/ImageScript.h"
#include "src/app/atlclasses/ProgressDialog.h"
#include "src/app/atlclasses/RKAttribute.h"
#include "src/app/atlclasses/RKAttributeItem.h"
#include "src/app/atlclasses/RKAttributeItems.h"
#include "src/app/atlclasses/RKAttributeSet.h"
#include "src/app/atlclasses/RKAttributeSets.h"
#include "src/app/atlclasses/RKAttributeValue.h"
#include "src/app/atlclasses/RKAttributeValues.h"
#include "src/app/atlclasses/RKAttributes.h"
#include "src/app/atlclasses/RKCollectionContainer.h"
#include "src/app/atlclasses/RKComClass.h"
#include "src/app/atlclasses/RKDictionary.h"
#include "src/app/atlclasses/RKQueryResult.h"
#include "src/app/atlclasses/RKQueryScript.h"
#include "src/app/atlclasses/RKSearchEngine.h"
#include "src/app/atlclasses/RKSearchEngineResult.h"
#include "src/app/atlclasses/RKStack.h"
#include "src/app/atlclasses/RelationLink.h"
#include "src/app/atlclasses/RKRegExp.h"
#include "src/app/atlclasses/ResourceFile.h"
#include "src/app/atlclasses/ScriptSettings.h"
#include "src/app/atlclasses/TagData.h"
#include "src/app/atlclasses/TagInfo.h"
#include "src/app/atlclasses/TagValues.h"
#include "src/app/atlclasses/XMLWriter.h"

// Makes the program's classes known to COrvidaModule, one template call per class, so that its map
// holds them when the class objects are registered. A static flag turns every call after the first
// into a no-op. Two classes, CRKDictionary and CRKCollectionContainer, go through
// RKAddInprocClass, the others through RKAddToObjectMap. The flag is a plain bool without a lock,
// so the calls belong on one thread, the one that registers the class objects.
void RKFillObjectMap() {
  // The map takes each class once, however often start-up (or a test) asks.
  static bool filled = false;
  // Without this test a repeated call would run the whole list again, and AddClassObject takes a
  // reference each time a class is entered.
  if (filled) return;
  // Set before the first entry, so a call that arrives while the list is being built returns at
  // once. It also stays set when an entry throws: a later call does not resume the list.
  filled = true;
  RKAddToObjectMap<CApplication>();
  // RegisterClassObjects offers the map to local callers; this class must also be found through
  // the process's own class table. Entering it with RKAddToObjectMap instead would leave that
  // table without it.
  RKAddInprocClass<CRKDictionary>();
  RKAddToObjectMap<CRKRegExp>();
  RKAddToObjectMap<CXMLWriter>();
  RKAddToObjectMap<CResourceFile>();
  RKAddToObjectMap<CScriptSettings>();
  RKAddToObjectMap<CRKQueryScript>();
  RKAddToObjectMap<CRKQueryResult>();
  // This class and the item class below have no include of their own name: they come in through
  // the headers listed above.
  RKAddToObjectMap<CRKQueryResultGroup>();
  RKAddToObjectMap<CRKQueryResultItem>();
  RKAddToObjectMap<CRKSearchEngine>();
  RKAddToObjectMap<CRKSearchEngineResult>();
  RKAddToObjectMap<CRKSearchEngineResultItem>();
  RKAddToObjectMap<CFileScript>();
  RKAddToObjectMap<CFilesScript>();
  RKAddToObjectMap<CFolder>();
  RKAddToObjectMap<CFolders>();
  RKAddToObjectMap<CExecutionContext>();
  RKAddToObjectMap<CTagValues>();
  RKAddToObjectMap<CTagValue>();
  RKAddToObjectMap<CTagData>();
  RKAddToObjectMap<CTagInfo>();
  RKAddToObjectMap<CProgressDialog>();
  RKAddToObjectMap<CCategory>();
  RKAddToObjectMap<CCategories>();
  RKAddToObjectMap<CDatabase>();
  RKAddToObjectMap<CDatabaseTransaction>();
  RKAddToObjectMap<CCollectionScript>();
  RKAddToObjectMap<CCollectionsScript>();
  RKAddToObjectMap<CRKStack>();
  RKAddToObjectMap<CBuddyFile>();
  RKAddToObjectMap<CBuddyFiles>();
  RKAddToObjectMap<CRelationLink>();
  RKAddToObjectMap<CRelationLinks>();
  RKAddToObjectMap<CRKAttributeSets>();
  RKAddToObjectMap<CRKAttributeSet>();
  RKAddToObjectMap<CRKAttributes>();
  RKAddToObjectMap<CRKAttribute>();
  RKAddToObjectMap<CRKAttributeItems>();
  RKAddToObjectMap<CRKAttributeItem>();
  RKAddToObjectMap<CRKAttributeValues>();
  RKAddToObjectMap<CRKAttributeValue>();
  RKAddToObjectMap<CImageScript>();
  RKAddToObjectMap<CFileWindow>();
  RKAddToObjectMap<CFileHistory>();
  RKAddToObjectMap<CFileHistoryEvent>();
  // Needs the same two entries as CRKDictionary: one in the map, one in the process's class table.
  RKAddInprocClass<CRKCollectionContainer>();
}
