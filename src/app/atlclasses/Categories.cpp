// CCategories (Categories.h): the list, the look-ups by position and by
// name, and the enumerator over copies of its items.
#include "src/app/atlclasses/Categories.h"

#include <algorithm>
#include <new>

#include "com/Connect.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "src/app/atlclasses/Category.h"

namespace {

// The root's name as scripts may give it, and its prefix before a full name.
constexpr const char16_t* kCategoriesRootName = u"@ALL";
constexpr const char16_t* kCategoriesRootPrefix = u"@ALL|";
constexpr int kCategoriesRootPrefixLength = 5;

}  // namespace

CCategories* CCategories::Create(const std::vector<UINT>& ids) {
  try {
    return new CCategories(ids);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CCategories* CCategories::CreateAll(CRKEngine5& engine, DWORD& result) {
  std::vector<UINT> ids;
  result = engine.GetGroups(ids);
  if (result != rk::kEngineSuccess) return nullptr;
  const auto root = std::find(ids.begin(), ids.end(), engine.GetAllGroupOid());
  if (root != ids.end()) ids.erase(root);
  return Create(ids);
}

HRESULT CCategories::HandOut(UINT id, VARIANT* pItem) {
  CCategory* category = CCategory::Create(id);
  if (category == nullptr) return E_OUTOFMEMORY;
  return RKHandOutDispatch(category, pItem);
}

bool CCategories::FindByName(CRKEngine5& engine, const CString& name, bool fullName, UINT& id) const {
  for (const UINT candidate : m_ids) {
    CString shown;
    if (fullName) {
      if (engine.GetFullGroupName(candidate, shown) != rk::kEngineSuccess) return false;
    } else {
      CRKGroup5 record;
      if (engine.GetGroup(candidate, &record) != rk::kEngineSuccess) return false;
      shown = record.Name();
    }
    if (shown.CompareNoCase(name.GetString()) == 0) {
      id = candidate;
      return true;
    }
  }
  return false;
}

HRESULT CCategories::get_Count(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = static_cast<LONG>(m_ids.size());
  return S_OK;
}

HRESULT CCategories::Item(VARIANT Index, VARIANT* pItem) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pItem)) return ReportInvalidArgument();
  pItem->AttachDispatch(nullptr);
  return RKGuarded(kSource, __LINE__, [&] {
    // A position as a script most often gives it needs no copy or conversion.
    if (Index.vt == VT_I4) return ItemAt(Index.lVal, pItem);
    VARIANT index;
    if (FAILED(VariantCopyInd(&index, &Index))) return E_INVALIDARG;
    if (index.vt == VT_BSTR) {
      CString name = index.Text();
      name.Trim();
      if (name.IsEmpty()) return E_INVALIDARG;
      CRKEngine5* engine = RKGetEngine();
      if (engine == nullptr) return S_OK;
      CString upper = name;
      upper.MakeUpper();
      // The root answers by its name in every list, listed or not.
      if (upper.Compare(kCategoriesRootName) == 0) return HandOut(engine->GetAllGroupOid(), pItem);
      const bool fullName = name.Find(u'|') >= 0;
      if (upper.Find(kCategoriesRootPrefix) == 0) name = name.Mid(kCategoriesRootPrefixLength);
      UINT id = 0;
      if (!FindByName(*engine, name, fullName, id)) return S_OK;
      // A found category whose object cannot be made counts as no match.
      const HRESULT hr = HandOut(id, pItem);
      return hr == E_OUTOFMEMORY ? S_OK : hr;
    }
    if (FAILED(VariantChangeType(&index, &index, 0, VT_I4))) return E_INVALIDARG;
    return ItemAt(index.lVal, pItem);
  });
}

HRESULT CCategories::ItemAt(LONG position, VARIANT* pItem) const {
  if (position < 1 || static_cast<size_t>(position) > m_ids.size()) return E_INVALIDARG;
  return HandOut(m_ids[static_cast<size_t>(position) - 1], pItem);
}

HRESULT CCategories::__NewEnum(IUnknown** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // The enumerator owns its copies: the list may be gone before the loop ends.
    std::vector<VARIANT> items(m_ids.size());
    for (size_t i = 0; i < m_ids.size(); ++i) {
      const HRESULT hr = HandOut(m_ids[i], &items[i]);
      // An object that could not be made ends the filling; the rest stay empty.
      if (hr == E_OUTOFMEMORY) break;
      if (FAILED(hr)) return E_FAIL;
    }
    return RKMakeEnumerator(std::move(items), pVal);
  });
}
