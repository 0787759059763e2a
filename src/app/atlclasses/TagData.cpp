// CTagData (TagData.h): the file's value set, the tag values handed out and
// taken back, and the write-back in one transaction.
#include "src/app/atlclasses/TagData.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKURI.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/TagValues.h"
#include "win32/Paths.h"

namespace {

constexpr DWORD kTagDataUnknownKey = 45501;
// The engine's option that gives a master's metadata on to its versions (on by default).
constexpr int kTagDataOptPropagate = 71;
// What the metadata panel's edits store: keywords promoted, the file pending write-back.
constexpr UINT kTagDataStoreFlags = VXMetabase::eSFVPromoteKeywords | VXMetabase::eSFVPending;

// The application's store while a database is open; null otherwise.
VXMetabase* TagDataStore() {
  CRKEngine5* engine = RKGetEngine();
  return engine && engine->IsOpen() ? &engine->Metabase() : nullptr;
}

// A new TagValues object of the tag's record into the out pointer.
HRESULT TagDataHandOut(UINT tagOid, std::shared_ptr<const VXMetabase::CTagValues::STagData> record, ITagValues** pVal) {
  CTagValues* values = CTagValues::Create(tagOid, std::move(record));
  return values ? RKHandOut(values, IID_ITagValues, pVal) : S_OK;
}

}  // namespace

CTagData::CTagData() : CTagData(0) {}
CTagData::CTagData(UINT fileId) : m_fileId(fileId) {
  auto own = std::make_shared<VXMetabase::CTagValues>(TagDataStore());
  m_own = own.get();
  m_values = std::move(own);
}
CTagData::~CTagData() = default;

VXMetabase::CTagValues& CTagData::ChangedValues() {
  if (m_own == nullptr || m_values.use_count() > 1) {
    auto own = std::make_shared<VXMetabase::CTagValues>(*m_values);
    m_own = own.get();
    m_values = std::move(own);
  }
  return *m_own;
}

std::shared_ptr<const VXMetabase::CTagValues::STagData> CTagData::SharedRecord(
    const VXMetabase::CTagValues::STagData& record) const {
  return {m_values, &record};
}

CTagData* CTagData::Create(UINT fileId) {
  try {
    auto* data = new CTagData(fileId);
    // The store's cached set itself while nothing changes it: reading a
    // file's tags copies no value.
    if (VXMetabase* store = data->m_values->Metabase()) {
      if (std::shared_ptr<const VXMetabase::CTagValues> read = store->GetSharedFileValues(fileId, false)) {
        data->m_values = std::move(read);
        data->m_own = nullptr;
      }
    }
    return data;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT CTagData::get_Count(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = static_cast<LONG>(m_values->Data().size());
  return S_OK;
}

HRESULT CTagData::get___NewEnum(IUnknown** ppEnum) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(ppEnum)) return ReportInvalidArgument();
  *ppEnum = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // The value set as it is now (a change copies it first), walked on as
    // the script comes to each tag, from the start again after a reset.
    const std::shared_ptr<const VXMetabase::CTagValues> set = m_values;
    return RKMakeEnumerator(
        set->Data().size(),
        [set, at = set->Data().begin(), next = size_t{0}](size_t i, VARIANT* item) mutable {
          if (i < next) {
            at = set->Data().begin();
            next = 0;
          }
          for (; next < i; ++next) ++at;
          // The script reads the tag's texts next: asked for together here,
          // they come from memory at once instead of one after the other.
          for (const VXMetabase::STagValue& value : at->second.values)
            __builtin_prefetch(value.value.Value().GetString());
          ITagValues* values = nullptr;
          if (SUCCEEDED(TagDataHandOut(at->first, {set, &at->second}, &values)) && values) item->AttachDispatch(values);
          ++at;
          ++next;
        },
        ppEnum);
  });
}

HRESULT CTagData::Values(BSTR TagKey, ITagValues** pVal) {
  const CRKModuleState moduleState;
  if (TagKey == nullptr || !RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    VXMetabase* store = TagDataStore();
    VXMetabase::STag tag;
    if (!store || !store->GetTag(CString(TagKey, static_cast<int>(SysStringLen(TagKey))), tag, true))
      return ReportRefusal(kTagDataUnknownKey);
    // A tag the file has no value for gives an empty record.
    const auto found = m_values->Data().find(tag.oid);
    return TagDataHandOut(tag.oid,
                          found != m_values->Data().end()
                              ? SharedRecord(found->second)
                              : std::make_shared<const VXMetabase::CTagValues::STagData>(),
                          pVal);
  });
}

HRESULT CTagData::Update(ITagValues* TagValues) {
  const CRKModuleState moduleState;
  if (TagValues == nullptr) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    CTagValues* values = nullptr;
    const HRESULT hr = RKGetScriptObject(TagValues, IID_ITagValues, &values);
    if (FAILED(hr)) return hr;
    // The entry becomes a copy of the record, deleted values included.
    // The record stays alive while the object does, also when it lies in
    // the set copied here.
    const VXMetabase::CTagValues::STagData& record = values->Record();
    VXMetabase::CTagValues& set = ChangedValues();
    set.SetWriteFlag(values->TagOid(), record.writeFlag, record.lang.GetString());
    *set.MutableValues(values->TagOid()) = record.values;
    return S_OK;
  });
}

bool CTagData::Failed(const char16_t* step, int line) const {
  CString text;
  CRKURI location;
  CRKEngine5* engine = RKGetEngine();
  const std::u16string path = engine && engine->GetFileURI(m_fileId, location) == rk::kEngineSuccess
                                  ? plat::DisplayPath(location.WindowsPath())
                                  : std::u16string(u"?");
  text.Format(u"TagData.WriteBack: %s failed for file %u (%s)", step, m_fileId, path.c_str());
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddWarning(text.GetString(), 1, line, kSource);
  return false;
}

bool CTagData::StoreValues() {
  // The originator is this object: listeners can tell a script's change from their own.
  const auto originator = static_cast<ULONG>(reinterpret_cast<uintptr_t>(this));
  return RKGetEngine()->Metabase().SetFileValues(m_fileId, ChangedValues(), kTagDataStoreFlags, originator) ||
         Failed(u"storing the values", __LINE__);
}

// The store adds the versions itself while the propagation option is on:
// with it off, a script's write-back leaves the versions' files alone.
bool CTagData::WriteIntoFile() {
  std::vector<VXMetabase::SFileDef> files(1);
  files[0].fileId = m_fileId;
  files[0].status = VXMetabase::eWBToDo;
  RKGetEngine()->Metabase().WriteBack(files, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // Only a file written (or with nothing to write) counts: one refused or
  // off-line keeps its values pending.
  return files[0].status == VXMetabase::eWBWritten || Failed(u"writing the metadata into the file", __LINE__);
}

bool CTagData::GiveToVersions(bool flush) {
  CRKEngine5& engine = *RKGetEngine();
  const VXProperty* option = engine.VXPGetProperty(kTagDataOptPropagate);
  if (option && option->GetInt() == 0) return true;
  return engine.RelationManager().Propagate(m_fileId, flush, nullptr, nullptr, false) ||
         Failed(u"giving the metadata to the versions", __LINE__);
}

// Result says whether the values were stored: a script that is told so
// must find them in the database and, with Flush, in the file. A store that
// failed leaves nothing of the values behind; a write into the file or to
// the versions that failed keeps the stored values, which stay pending for
// the next write-back.
HRESULT CTagData::WriteBack(VARIANT_BOOL Flush, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    const bool flush = Flush != VARIANT_FALSE;
    CSQLiteTransaction transaction(&RKGetEngine()->DB(), false, u"CTagData::WriteBack", __LINE__);
    if (!transaction.BeginTrans()) {
      Failed(u"beginning the transaction", __LINE__);
      return S_OK;
    }
    if (!StoreValues()) {
      transaction.Rollback();
      return S_OK;
    }
    bool written = !flush || WriteIntoFile();
    written = GiveToVersions(flush) && written;
    const bool committed = transaction.Commit() || Failed(u"committing the transaction", __LINE__);
    *Result = written && committed ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}
