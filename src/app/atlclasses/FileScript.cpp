// CFileScript (FileScript.h): the file's catalogue data, relation state,
// rating, label and propagation, each member asking the engine anew.
#include "src/app/atlclasses/FileScript.h"

#include <memory>
#include <new>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKURI.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/BuddyFile.h"
#include "src/app/atlclasses/CollectionsScript.h"
#include "src/app/atlclasses/FileHistory.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/atlclasses/RKAttributeCommon.h"
#include "src/app/atlclasses/RKAttributeItem.h"
#include "src/app/atlclasses/RKAttributeItems.h"
#include "src/app/atlclasses/RKScriptTask.h"
#include "src/app/atlclasses/RKStack.h"
#include "src/app/atlclasses/RelationLink.h"
#include "src/app/atlclasses/TagData.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "src/app/tasks/RKTasksRelations.h"
#include "win32/Gdi.h"

namespace {

BSTR FileScriptBstr(const std::u16string& text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

BSTR FileScriptBstr(const CString& text) {
  return SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
}

CString FileScriptText(BSTR text) { return CString(text ? text : u"", static_cast<int>(SysStringLen(text))); }

// The label definition's colour bytes as "#RRGGBB".
CString FileScriptLabelColor(COLORREF color) {
  const DWORD rgb = static_cast<DWORD>(color);
  CString text;
  text.Format(u"#%02X%02X%02X", unsigned(GetRValue(rgb)), unsigned(GetGValue(rgb)), unsigned(GetBValue(rgb)));
  return text;
}

constexpr DWORD kFileScriptNoSuchSet = 45600;

// The id of the file attribute set of the name; 0 when there is none (or
// it is a global set, or no database is open).
UINT FileScriptFileSet(const CString& name) {
  VXSimpleDB* store = RKAttributeStore();
  VXSimpleDB::DomainIterator set;
  if (store == nullptr || !store->GetDomain(name, set) || set->second.Class != asclassFile) return 0;
  return set->second.oid;
}

}  // namespace

CFileScript* CFileScript::Create(UINT fileId) { return new (std::nothrow) CFileScript(fileId); }

bool CFileScript::ReadRecord(CRKCatFile5& record) const {
  CRKEngine5* engine = RKGetEngine();
  return engine && engine->GetFile(m_fileId, &record) == rk::kEngineSuccess;
}

bool CFileScript::ReadLocation(CRKURI& location) const {
  CRKEngine5* engine = RKGetEngine();
  return engine && engine->GetFileURI(m_fileId, location) == rk::kEngineSuccess;
}

HRESULT CFileScript::ReportTaskFailure() {
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return ReportEngineError(RKEngineErrorText(rk::kEngineFailed));
}

template <typename Part>
HRESULT CFileScript::LocationText(BSTR* pVal, int line, Part part) const {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  return RKGuarded(kSource, line, [&] {
    CRKURI location;
    if (!ReadLocation(location)) return E_FAIL;
    *pVal = FileScriptBstr(part(location));
    return S_OK;
  });
}

template <typename T, typename Field>
HRESULT CFileScript::RecordField(T* pVal, int line, bool zeroFirst, Field field) const {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  if (zeroFirst) *pVal = 0;
  return RKGuarded(kSource, line, [&] {
    CRKCatFile5 record;
    if (!ReadRecord(record)) return E_FAIL;
    *pVal = field(record.Properties());
    return S_OK;
  });
}

HRESULT CFileScript::StatusBit(VARIANT_BOOL* pVal, UINT bit, int line) const {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = VARIANT_FALSE;
  return RKGuarded(kSource, line, [&] {
    CRKEngine5* engine = RKGetEngine();
    UINT status = 0;
    if (engine && engine->RelationManager().GetFileStatus(m_fileId, status) && (status & bit) != 0)
      *pVal = VARIANT_TRUE;
    return S_OK;
  });
}

template <typename I>
HRESULT CFileScript::NotYet(I** pVal, const char16_t* member) const {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return ReportNotImplemented(member);
}

HRESULT CFileScript::get_OID(ULONGLONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = m_fileId;
  return S_OK;
}

HRESULT CFileScript::get_FileName(BSTR* pVal) {
  return LocationText(pVal, __LINE__, [](const CRKURI& location) { return location.WindowsPath(); });
}

HRESULT CFileScript::get_NameExt(BSTR* pVal) {
  return LocationText(pVal, __LINE__, [](const CRKURI& location) { return location.FileName(); });
}

HRESULT CFileScript::get_Name(BSTR* pVal) {
  return LocationText(pVal, __LINE__, [](const CRKURI& location) { return location.NamePart(); });
}

HRESULT CFileScript::get_Ext(BSTR* pVal) {
  return LocationText(pVal, __LINE__, [](const CRKURI& location) { return location.ExtPart(); });
}

HRESULT CFileScript::get_CRC(ULONG* pVal) {
  return RecordField(pVal, __LINE__, false, [](const CRKCatFile5::SData& data) { return ULONG(data.CRC); });
}

HRESULT CFileScript::put_CRC(ULONG newVal) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CFileScript::put_CRC", __LINE__, kSource);
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    CRKCatFile5 record;
    if (!ReadRecord(record)) return E_FAIL;
    record.Properties().CRC = newVal;
    // The record's own store reports its failures in the log.
    RKGetEngine()->SetFile(&record, true, 0);
    return S_OK;
  });
}

HRESULT CFileScript::get_Size(ULONGLONG* pVal) {
  return RecordField(pVal, __LINE__, false, [](const CRKCatFile5::SData& data) { return data.Size; });
}

HRESULT CFileScript::get_LastModified(DATE* pVal) {
  // As the catalogue keeps it: UTC, not turned into local time.
  return RecordField(pVal, __LINE__, false, [](const CRKCatFile5::SData& data) { return DATE(data.LastUpdated); });
}

HRESULT CFileScript::get_Online(VARIANT_BOOL* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    *pVal = engine && engine->IsFileOnline(m_fileId) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CFileScript::get_ReadOnly(VARIANT_BOOL* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = VARIANT_TRUE;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    *pVal = engine && engine->IsFileMutable(m_fileId) ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT CFileScript::get_LTID(BSTR* pVal) {
  return RecordField(pVal, __LINE__, false, [](const CRKCatFile5::SData& data) {
    const GUID ltid = data.Ltid;
    return FileScriptBstr(VXGUID::GUIDToString(ltid, true, false));
  });
}

HRESULT CFileScript::get_FileClass(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    *pVal = FileScriptBstr(engine ? engine->GetPlugInFileClass(m_fileId) : CString());
    return S_OK;
  });
}

HRESULT CFileScript::get_FileFormat(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    *pVal = FileScriptBstr(engine ? engine->GetPlugInFileTag(m_fileId) : CString());
    return S_OK;
  });
}

HRESULT CFileScript::get_Width(ULONG* pVal) {
  return RecordField(pVal, __LINE__, true, [](const CRKCatFile5::SData& data) { return ULONG(data.Width); });
}

HRESULT CFileScript::get_Height(ULONG* pVal) {
  return RecordField(pVal, __LINE__, true, [](const CRKCatFile5::SData& data) { return ULONG(data.Height); });
}

HRESULT CFileScript::get_BPP(USHORT* pVal) {
  return RecordField(pVal, __LINE__, true, [](const CRKCatFile5::SData& data) { return USHORT(data.Bpp); });
}

HRESULT CFileScript::Folder(IRKFolder** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKCatFile5 record;
    if (!ReadRecord(record)) return E_FAIL;
    CFolder* folder = CFolder::Create(record.Properties().FolderId);
    return folder ? RKHandOut(folder, IID_IRKFolder, pVal) : S_OK;
  });
}

// The history object comes with the file history classes.
HRESULT CFileScript::History(IFileHistory** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CFileHistory* history = CFileHistory::Create(m_fileId);
    return history ? RKHandOut(history, IID_IFileHistory, pVal) : E_OUTOFMEMORY;
  });
}

// The category collection comes with the database's category classes.
HRESULT CFileScript::Categories(VARIANT_BOOL, VARIANT_BOOL, ICategories** pVal) {
  return NotYet(pVal, u"File.Categories");
}

// The deepest collections below the root that hold the file (each stands
// for its parents), in ascending id order; none without an open database.
HRESULT CFileScript::Collections(ICollections** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<int> ids;
    CRKEngine5* engine = RKGetEngine();
    CBitVector held;
    if (engine != nullptr && engine->IsOpen() &&
        engine->CollectionManager().GetFileCollections(m_fileId, CRKCollectionManager::eTypeRoot, held)) {
      std::vector<UINT> found;
      held.Convert(found);
      ids.assign(found.begin(), found.end());
    }
    CCollectionsScript* list = CCollectionsScript::Create(ids);
    return list ? RKHandOut(list, IID_ICollections, pVal) : E_OUTOFMEMORY;
  });
}

HRESULT CFileScript::get_IsMaster(VARIANT_BOOL* pVal) {
  return StatusBit(pVal, CRKRelationManager::eStatusMaster, __LINE__);
}

HRESULT CFileScript::get_IsVersion(VARIANT_BOOL* pVal) {
  return StatusBit(pVal, CRKRelationManager::eStatusVersion, __LINE__);
}

HRESULT CFileScript::get_IsManualMaster(VARIANT_BOOL* pVal) {
  return StatusBit(pVal, CRKRelationManager::eStatusManualMaster, __LINE__);
}

HRESULT CFileScript::get_IsManualVersion(VARIANT_BOOL* pVal) {
  return StatusBit(pVal, CRKRelationManager::eStatusManualVersion, __LINE__);
}

HRESULT CFileScript::get_GetVersionColor(ULONG* Color, VARIANT_BOOL* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Color) || !RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *Color = 0;
  *pVal = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    UINT color = 0;
    if (engine && engine->RelationManager().GetDominantColor(m_fileId, color)) {
      *Color = color;
      *pVal = VARIANT_TRUE;
    }
    return S_OK;
  });
}

// The relation and stack objects come with the database's relation classes.
// Taken now, the buddies of the buddies included: a snapshot for the script.
HRESULT CFileScript::BuddyFiles(IBuddyFiles** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CBuddyFiles* list = CBuddyFiles::Create();
    if (list == nullptr) return E_OUTOFMEMORY;
    std::vector<SBuddy> records;
    CRKEngine5* engine = RKGetEngine();
    if (engine != nullptr &&
        engine->RelationManager().GetBuddyFiles(m_fileId, records, CRKRelationManager::eBuddyRecursive))
      list->SetRecords(std::move(records));
    return RKHandOut(list, IID_IBuddyFiles, pVal);
  });
}
HRESULT CFileScript::Versions(IRelationLinks** pVal) { return VersionLinks(pVal, true); }
HRESULT CFileScript::Masters(IRelationLinks** pVal) { return VersionLinks(pVal, false); }

HRESULT CFileScript::VersionLinks(IRelationLinks** pVal, bool versions) const {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRelationLinks* list = CRelationLinks::Create();
    if (list == nullptr) return E_OUTOFMEMORY;
    std::vector<SRelationLink> links;
    CRKEngine5* engine = RKGetEngine();
    if (engine != nullptr && CRelationLinks::ReadVersionLinks(*engine, m_fileId, versions, links))
      list->SetRecords(std::move(links));
    return RKHandOut(list, IID_IRelationLinks, pVal);
  });
}
// The regular stack that has the file as an element, its top included.
HRESULT CFileScript::Stack(IRKStack** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    UINT stackId = 0;
    if (engine == nullptr ||
        !engine->RelationManager().StackGetStack(m_fileId, eRelationStack, stackId) ||
        stackId == 0)
      return S_OK;
    CRKStack* stack = nullptr;
    const HRESULT made = CRKStack::Create(&stack);
    if (FAILED(made)) return made;
    stack->SetStackId(stackId);
    return RKHandOut(stack, IID_IRKStack, pVal);
  });
}

HRESULT CFileScript::TagData(ITagData** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CTagData* data = CTagData::Create(m_fileId);
    return data ? RKHandOut(data, IID_ITagData, pVal) : E_OUTOFMEMORY;
  });
}

HRESULT CFileScript::get_Rating(DOUBLE* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = 0;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    double rating = 0;
    if (engine && engine->IsOpen() && engine->Metabase().GetRating(m_fileId, rating)) *pVal = rating;
    return S_OK;
  });
}

HRESULT CFileScript::put_Rating(DOUBLE newVal) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CFileScript::put_Rating", __LINE__, kSource);
  return RKGuarded(kSource, __LINE__, [&] {
    // A script's change stays off the undo stack: the task goes with the call.
    const bool set = RKRunScriptTask<CRKTaskMetabaseRating>(
        [&](CRKTaskMetabaseRating& task) { return task.SetRating({m_fileId}, newVal); });
    return set ? S_OK : ReportTaskFailure();
  });
}

HRESULT CFileScript::get_Label(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    CString label;
    if (engine && engine->IsOpen() && !engine->Metabase().GetLabel(m_fileId, label)) label.Empty();
    *pVal = FileScriptBstr(label);
    return S_OK;
  });
}

HRESULT CFileScript::put_Label(BSTR newVal) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CFileScript::put_Label", __LINE__, kSource);
  return RKGuarded(kSource, __LINE__, [&] {
    const CString label = FileScriptText(newVal);
    const bool set =
        RKRunScriptTask<CRKTaskMetabaseLabel>([&](CRKTaskMetabaseLabel& task) { return task.SetLabel({m_fileId}, label); });
    return set ? S_OK : ReportTaskFailure();
  });
}

HRESULT CFileScript::get_LabelColor(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    CString text;
    if (engine && engine->IsOpen() && !engine->Metabase().GetLabel(m_fileId, text)) text.Empty();
    // The first definition of exactly that name decides: its colour when
    // it is flagged for use, else the name stays.
    if (!text.IsEmpty() && engine) {
      for (const CRKEngine5::SLabelDef& definition : engine->XMPGetLabelDefs()) {
        if (definition.Name != text) continue;
        if (definition.Flags & 1) text = FileScriptLabelColor(definition.Color);
        break;
      }
    }
    *pVal = FileScriptBstr(text);
    return S_OK;
  });
}

// The file's items of any set by that name; a global set's items lie
// under no file, so for one the collection is normally empty.
HRESULT CFileScript::AttributeData(BSTR SetName, IRKAttributeItems** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB* store = RKAttributeStore();
    const UINT setId = store ? store->GetDomainOid(FileScriptText(SetName)) : 0;
    if (setId == 0) return ReportRefusal(kFileScriptNoSuchSet);
    CRKAttributeItems* items = CRKAttributeItems::Create(setId, m_fileId);
    if (items == nullptr) return E_FAIL;
    store->DataGet(m_fileId, items->Table(), setId, 0);
    return RKHandOut(items, IID_IRKAttributeItems, pVal);
  });
}

HRESULT CFileScript::AttributeCreateItem(BSTR SetName, IRKAttributeItem** pVal) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CFileScript::AttributeCreateItem", __LINE__,
                                  kSource);
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    const UINT setId = FileScriptFileSet(FileScriptText(SetName));
    if (setId == 0) return ReportRefusal(kFileScriptNoSuchSet);
    CRKAttributeItem* item = CRKAttributeItem::Create(setId, m_fileId, 0, nullptr);
    if (item == nullptr) return E_FAIL;
    return RKHandOut(item, IID_IRKAttributeItem, pVal);
  });
}

// The values deleted are this file's, whichever owner the item names.
HRESULT CFileScript::AttributeDeleteItem(IRKAttributeItem* Item, VARIANT_BOOL* pVal) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CFileScript::AttributeDeleteItem", __LINE__,
                                  kSource);
  if (Item == nullptr || !RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = VARIANT_FALSE;
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    CRKAttributeItem* item = nullptr;
    const HRESULT found = RKGetScriptObject(Item, IID_IRKAttributeItem, &item);
    if (FAILED(found)) return found;
    VXSimpleDB* store = RKAttributeStore();
    if (store && store->DataDeleteInstance(m_fileId, item->Data().setId, item->Data().instanceId, 0))
      *pVal = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT CFileScript::AttributeDeleteItems(BSTR SetName, VARIANT_BOOL* pVal) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CFileScript::AttributeDeleteItems", __LINE__,
                                  kSource);
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = VARIANT_FALSE;
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    const UINT setId = FileScriptFileSet(FileScriptText(SetName));
    if (setId == 0) return ReportRefusal(kFileScriptNoSuchSet);
    if (RKAttributeStore()->DataDelete(m_fileId, setId, 0)) *pVal = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT CFileScript::Propagate(VARIANT Versions) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CFileScript::Propagate", __LINE__, kSource);
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    UINT status = 0;
    if (!RKGetEngine()->RelationManager().GetFileStatus(m_fileId, status) ||
        (status & CRKRelationManager::eStatusMaster) == 0)
      return ReportRefusal(45012);
    // A Files collection restricts the versions; anything else (missing,
    // Nothing, another object or kind) means all of them.
    VARIANT argument;
    CFilesScript* files = nullptr;
    std::unique_ptr<CBitVector> scope;
    if (SUCCEEDED(VariantCopyInd(&argument, &Versions)) && argument.vt == VT_DISPATCH && argument.pdispVal &&
        SUCCEEDED(RKGetScriptObject(argument.pdispVal, IID_IFiles, &files)))
      scope = std::make_unique<CBitVector>(files->List());
    const bool propagated = RKRunScriptTask<CRKTaskRelations>(
        [&](CRKTaskRelations& task) { return task.Propagate({m_fileId}, false, scope.get(), nullptr); }, nullptr);
    return propagated ? S_OK : ReportTaskFailure();
  });
}
