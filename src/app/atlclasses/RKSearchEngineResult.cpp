// CRKSearchEngineResult and CRKSearchEngineResultItem
// (RKSearchEngineResult.h): the copied records, the look-up by position,
// the enumerator, and what an item tells of its record.
#include "src/app/atlclasses/RKSearchEngineResult.h"

#include <new>

#include "engine/core/RKEngine5.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/TagInfo.h"

namespace {

// Gives scripts access to the records of a search. Both Item and __NewEnum wrap a record in a new
// item object through SearchResultHandOutItem, and that item answers from its own copy without
// going back to the result. Value and language come straight from the copy, whereas the tag
// definition is looked up in the open database at the call. Script members check their out pointer
// before writing to it.
BSTR SearchResultBstr(const CString& text) {
  return SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
}

// A new item of the record as a dispatch value; E_OUTOFMEMORY when it
// cannot be made.
HRESULT SearchResultHandOutItem(const CRKQueryManager::SMBResult& record, VARIANT* pItem) {
  // Running out of memory has its own code here because both callers treat it apart from other
  // failures: Item answers Nothing, __NewEnum stops filling.
  CRKSearchEngineResultItem* item = CRKSearchEngineResultItem::Create(record);
  if (item == nullptr) return E_OUTOFMEMORY;
  return RKHandOutDispatch(item, pItem);
}

}  // namespace

HRESULT RKSearchEngineTagInfo(UINT tagId, ITagInfo** ppInfo) {
  CRKEngine5* engine = RKGetEngine();
  VXMetabase::STag tag;
  // The engine test has to come first, since the later ones use the pointer. This exit leaves
  // ppInfo unwritten, so a caller must set it to null beforehand, as get_TagInfo does.
  if (engine == nullptr || !engine->IsOpen() || !engine->Metabase().GetTag(tagId, tag, nullptr, true)) return S_OK;
  CTagInfo* info = CTagInfo::Create(tag);
  if (info == nullptr) return E_OUTOFMEMORY;
  return RKHandOut(info, IID_ITagInfo, ppInfo);
}

// ---- the item

CRKSearchEngineResultItem* CRKSearchEngineResultItem::Create(const SRecord& record) {
  // Copying the record can run out of memory just as the allocation can; both end as null here.
  try {
    return new CRKSearchEngineResultItem(record);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT CRKSearchEngineResultItem::get_File(IFile** File) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(File)) return ReportInvalidArgument();
  *File = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    if (m_record.File == 0) return S_OK;
    CFileScript* file = CFileScript::Create(m_record.File);
    if (file != nullptr) RKHandOut(file, IID_IFile, File);
    return S_OK;
  });
}

HRESULT CRKSearchEngineResultItem::get_TagInfo(ITagInfo** TagInfo) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(TagInfo)) return ReportInvalidArgument();
  *TagInfo = nullptr;
  return RKGuarded(kSource, __LINE__, [&] { return RKSearchEngineTagInfo(m_record.Tag, TagInfo); });
}

HRESULT CRKSearchEngineResultItem::get_Data(VARIANT* Data) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Data)) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    *Data = VARIANT(m_record.Value.Value());
    return S_OK;
  });
}

HRESULT CRKSearchEngineResultItem::get_LangID(BSTR* Lang) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Lang)) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    *Lang = SearchResultBstr(m_record.Value.LangID());
    return S_OK;
  });
}

// ---- the result

CRKSearchEngineResult* CRKSearchEngineResult::Create() {
  try {
    return new CRKSearchEngineResult();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT CRKSearchEngineResult::get_Count(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = static_cast<LONG>(m_records.size());
  return S_OK;
}

HRESULT CRKSearchEngineResult::Item(VARIANT Index, VARIANT* Item) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Item)) return ReportInvalidArgument();
  Item->AttachDispatch(nullptr);
  return RKGuarded(kSource, __LINE__, [&] {
    SRKItemIndex item;
    // Turns the script's index, counted from 1, into a vector position. With three records, 1 to 3
    // reach positions 0 to 2, while 0 and 4 are refused.
    if (FAILED(RKReadItemIndex(Index, m_records.size(), false, item))) return E_INVALIDARG;
    const HRESULT hr = SearchResultHandOutItem(m_records[item.position], Item);
    // The script sees Nothing, stored above, instead of an out-of-memory error; other failures
    // pass through.
    return hr == E_OUTOFMEMORY ? S_OK : hr;
  });
}

HRESULT CRKSearchEngineResult::__NewEnum(IUnknown** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // The enumerator owns its copies: the result may be gone before the loop ends.
    std::vector<VARIANT> items(m_records.size());
    // The vector already has its full size, so an early stop keeps the count: if the third of five
    // items cannot be made, two are filled and three stay empty.
    for (size_t i = 0; i < m_records.size(); ++i) {
      const HRESULT hr = SearchResultHandOutItem(m_records[i], &items[i]);
      // An item that could not be made ends the filling; the rest stay empty.
      if (hr == E_OUTOFMEMORY) break;
      // Other failures give up the whole enumeration, and pVal stays null.
      if (FAILED(hr)) return E_FAIL;
    }
    return RKMakeEnumerator(std::move(items), pVal);
  });
}
