// CDatabase's part as the event source of the open database: the bridge
// that turns the engine's change events into _IDatabaseEvents. The rest of
// the class is in Database.cpp, the firing itself in RKEventProxies.h.
//
// Each event's argument objects are made from the ids it carries (the ids
// are not checked, but for the few events the engine raises also for what
// may be gone) and held here, one reference each, while every sink hears
// it; an object no sink kept goes when the event has been delivered.
#include "src/app/atlclasses/Database.h"

#include "base/VXEvent.h"
#include "com/ComPtr.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/atlclasses/Category.h"
#include "src/app/atlclasses/CollectionScript.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/atlclasses/RKAttribute.h"

namespace {

// The engine's groups of change events, and its answer for a catalogued file.
constexpr UINT kDbEventsGroupEngine = 10000, kDbEventsGroupAttributes = 5700;
constexpr DWORD kDbEventsFileCatalogued = 10001;

_com_ptr_t<IFile> DbEventsFile(UINT id) { return _com_ptr_t<IFile>(CFileScript::Create(id)); }
_com_ptr_t<IRKFolder> DbEventsFolder(UINT id) { return _com_ptr_t<IRKFolder>(CFolder::Create(id)); }
_com_ptr_t<ICategory> DbEventsCategory(UINT id) { return _com_ptr_t<ICategory>(CCategory::Create(id)); }
_com_ptr_t<ICollection> DbEventsCollection(UINT id) {
  return _com_ptr_t<ICollection>(CCollectionScript::Create(static_cast<int>(id)));
}
ULONGLONG DbEventsOid(UINT id) { return static_cast<ULONGLONG>(id); }

// The Attribute object of the definition the attribute database holds for
// the id; nothing for an id it does not know.
_com_ptr_t<IRKAttribute> DbEventsAttribute(CRKEngine5& engine, UINT id) {
  const VXSimpleDB::AttributePtr definition = engine.SimpleDB().GetAttribute(id);
  if (!definition) return nullptr;
  return _com_ptr_t<IRKAttribute>(CRKAttribute::Create(*definition));
}

using DbEventsFire = void (*)(CDatabase& db, CRKEngine5& engine, const VXEvent& e);

struct DbEventsRoute {
  UINT group;
  UINT code;
  DbEventsFire fire;
};

// Fires the file event when the file object of the id was made.
template <HRESULT (CProxy_IDatabaseEvents::*Fire)(IFile*)>
void DbEventsFileEvent(CDatabase& db, UINT id) {
  if (_com_ptr_t<IFile> file = DbEventsFile(id)) (db.*Fire)(file);
}

template <HRESULT (CProxy_IDatabaseEvents::*Fire)(IFile*, IRKAttribute*)>
void DbEventsAttributeEvent(CDatabase& db, CRKEngine5& engine, const VXEvent& e) {
  _com_ptr_t<IFile> file = DbEventsFile(e.Data1());
  if (!file) return;
  _com_ptr_t<IRKAttribute> attribute = DbEventsAttribute(engine, e.Data2());
  (db.*Fire)(file, attribute);
}

void DbEventsFolderRenamed(CDatabase& db, CRKEngine5&, const VXEvent& e) {
  if (_com_ptr_t<IRKFolder> folder = DbEventsFolder(e.Data1())) db.Fire_FolderRenamed(folder, e.String1());
}

void DbEventsCategoryMoved(CDatabase& db, CRKEngine5&, const VXEvent& e) {
  // Always fired: a category moved to the top level has no new parent.
  _com_ptr_t<ICategory> category = DbEventsCategory(e.Data1());
  _com_ptr_t<ICategory> parent = e.Data2() == 0 ? nullptr : DbEventsCategory(e.Data2());
  db.Fire_CategoryMoved(category, parent);
}

const DbEventsRoute kDbEventsRoutes[] = {
    {kDbEventsGroupEngine, 100,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) {
       if (_com_ptr_t<IRKFolder> folder = DbEventsFolder(e.Data1())) db.Fire_FolderAdded(folder);
     }},
    {kDbEventsGroupEngine, 101,
     [](CDatabase& db, CRKEngine5& engine, const VXEvent& e) {
       if (!engine.FolderExists(e.Data1())) return;
       if (_com_ptr_t<IRKFolder> folder = DbEventsFolder(e.Data1())) db.Fire_FolderUpdated(folder);
     }},
    {kDbEventsGroupEngine, 102, &DbEventsFolderRenamed},
    {kDbEventsGroupEngine, 103, &DbEventsFolderRenamed},
    {kDbEventsGroupEngine, 105,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) { db.Fire_FolderDeleted(DbEventsOid(e.Data1())); }},
    {kDbEventsGroupEngine, 200,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) {
       DbEventsFileEvent<&CProxy_IDatabaseEvents::Fire_FileAdded>(db, e.Data1());
     }},
    // The engine raises it also for a file it removed in the same change.
    {kDbEventsGroupEngine, 201,
     [](CDatabase& db, CRKEngine5& engine, const VXEvent& e) {
       if (engine.FileExists(e.Data1())) DbEventsFileEvent<&CProxy_IDatabaseEvents::Fire_FileUpdated>(db, e.Data1());
     }},
    {kDbEventsGroupEngine, 202,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) {
       if (_com_ptr_t<IFile> file = DbEventsFile(e.Data1())) db.Fire_FileRenamed(file, e.String1());
     }},
    {kDbEventsGroupEngine, 203,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) {
       _com_ptr_t<IFile> file = DbEventsFile(e.Data1());
       _com_ptr_t<IRKFolder> folder = DbEventsFolder(e.Data2());
       if (file && folder) db.Fire_FileMoved(file, folder);
     }},
    {kDbEventsGroupEngine, 205,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) { db.Fire_FileRemoved(DbEventsOid(e.Data1())); }},
    {kDbEventsGroupEngine, 240,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) {
       DbEventsFileEvent<&CProxy_IDatabaseEvents::Fire_FileTransformsChanged>(db, e.Data1());
     }},
    {kDbEventsGroupEngine, 400,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) {
       if (_com_ptr_t<ICollection> collection = DbEventsCollection(e.Data1())) db.Fire_CollectionUpdated(collection);
     }},
    {kDbEventsGroupEngine, 500,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) {
       if (_com_ptr_t<ICategory> category = DbEventsCategory(e.Data1())) db.Fire_CategoryAdded(category);
     }},
    {kDbEventsGroupEngine, 501,
     [](CDatabase& db, CRKEngine5& engine, const VXEvent& e) {
       if (!engine.GroupExists(e.Data1())) return;
       if (_com_ptr_t<ICategory> category = DbEventsCategory(e.Data1())) db.Fire_CategoryUpdated(category, e.Data2());
     }},
    {kDbEventsGroupEngine, 503,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) { db.Fire_CategoryDeleted(DbEventsOid(e.Data1())); }},
    {kDbEventsGroupEngine, 504, &DbEventsCategoryMoved},
    {kDbEventsGroupEngine, 600,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) {
       DbEventsFileEvent<&CProxy_IDatabaseEvents::Fire_MetadataUpdate>(db, e.Data1());
     }},
    {kDbEventsGroupEngine, 601,
     [](CDatabase& db, CRKEngine5& engine, const VXEvent& e) {
       if (engine.GetFile(e.Data1(), nullptr) == kDbEventsFileCatalogued)
         DbEventsFileEvent<&CProxy_IDatabaseEvents::Fire_MetadataUpdate>(db, e.Data1());
     }},
    {kDbEventsGroupEngine, 602,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) {
       DbEventsFileEvent<&CProxy_IDatabaseEvents::Fire_MetadataLabelChanged>(db, e.Data1());
     }},
    {kDbEventsGroupEngine, 603,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) {
       DbEventsFileEvent<&CProxy_IDatabaseEvents::Fire_MetadataRatingChanged>(db, e.Data1());
     }},
    {kDbEventsGroupEngine, 1100,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) {
       DbEventsFileEvent<&CProxy_IDatabaseEvents::Fire_AnnotationsUpdate>(db, e.Data1());
     }},
    {kDbEventsGroupEngine, 1101,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) {
       DbEventsFileEvent<&CProxy_IDatabaseEvents::Fire_AnnotationsUpdate>(db, e.Data1());
     }},
    // The file of this one travels as the second number.
    {kDbEventsGroupEngine, 1102,
     [](CDatabase& db, CRKEngine5&, const VXEvent& e) {
       DbEventsFileEvent<&CProxy_IDatabaseEvents::Fire_AnnotationsUpdate>(db, e.Data2());
     }},
    {kDbEventsGroupAttributes, 300, &DbEventsAttributeEvent<&CProxy_IDatabaseEvents::Fire_AttributeFileDataAdd>},
    {kDbEventsGroupAttributes, 310, &DbEventsAttributeEvent<&CProxy_IDatabaseEvents::Fire_AttributeFileDataUpdate>},
    {kDbEventsGroupAttributes, 320, &DbEventsAttributeEvent<&CProxy_IDatabaseEvents::Fire_AttributeFileDataDelete>},
};

}  // namespace

void CDatabase::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType != eAppEventEngine || !event.m_pEvent) return;
  const VXEvent& engineEvent = *event.m_pEvent;
  RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    if (!engine) return S_OK;
    for (const DbEventsRoute& route : kDbEventsRoutes)
      if (route.group == engineEvent.Major() && route.code == engineEvent.Minor()) {
        route.fire(*this, *engine, engineEvent);
        break;
      }
    return S_OK;
  });
}
