#pragma once
// CRKSearchEngine: the full-text search over the stored metadata values
// for scripts (coclass RKSearchEngine, creatable, interface
// IRKSearchEngine). A search text is matched ("contains") against the
// stored values of the open database's files, optionally narrowed to tag
// groups or tags named by parts of their ids, to a language and to the
// object's own file scope; the matches come back as records
// (RKSearchEngineResult.h) or as the files they name. Each request is one
// call of the query manager's metadata search.
//
// Filter terms reach the database only as bound parameters: no text of a
// script becomes part of a statement. A filter that holds no term once
// split (";") restricts nothing, as one that names no group or tag.
//
// Used on the thread of the calling script; no worker thread, no locks.
// The scope is the object's own: copied ids, shared with nothing.
//
// Error rule: the method pattern (RKScriptHelper.h). A search that fails
// is logged and leaves the records empty; Query and QueryFiles still
// answer S_OK. A Files argument that is no Files object of ours is
// E_POINTER without error information.
#include <vector>

#include "Orvida.h"
#include "base/BitVector.h"
#include "engine/query/RKQueryManager.h"
#include "src/app/atlclasses/RKComClass.h"
#include "win32/WinString.h"

class CRKSearchEngine : public CRKComClass<CRKSearchEngine, IRKSearchEngine, CLSID_RKSearchEngine> {
 public:
  typedef CRKQueryManager::SMBResult SRecord;
  static constexpr const char16_t* kSource = u"atlclasses/RKSearchEngine";
  // Group filters with a meaning of their own (compared with regard to case).
  static constexpr const char16_t* kSearchScopeFilter = u"@search_scope";
  static constexpr const char16_t* kFileNameFilter = u"@search_filename";

  CRKSearchEngine() = default;

  // The search: records of the values that contain the pattern, by file id
  // then tag id, at most limit of them when limit is above 0. An empty
  // language searches the values stored without one. False, with no
  // records, when the search or a filter's statement failed.
  bool RunQuery(const CString& pattern, const CString& groupFilter, const CString& tagFilter, const CString& lang,
                LONG limit, std::vector<SRecord>& records) const;

  // IRKSearchEngine
  HRESULT Query(BSTR Pattern, VARIANT GroupFilter, VARIANT TagFilter, VARIANT Lang, VARIANT Limit,
                IRKSearchEngineResult** Results) override;
  HRESULT QueryFiles(BSTR Pattern, VARIANT Filter, VARIANT TagFilter, VARIANT Lang, VARIANT Limit,
                     IFiles** ppFiles) override;
  HRESULT Tags(VARIANT* Result) override;
  HRESULT SetScope(IFiles* pFiles) override;
  HRESULT GetScope(IFiles** ppFiles) override;
  HRESULT ClearScope() override;

 private:
  // The arguments of Query and QueryFiles as texts and a number, omitted ones their defaults.
  struct SArguments {
    CString pattern, groupFilter, tagFilter, lang;
    LONG limit = 0;
  };
  static SArguments ReadArguments(BSTR pattern, const VARIANT& groupFilter, const VARIANT& tagFilter,
                                  const VARIANT& lang, const VARIANT& limit);
  // The ids of the table's rows whose id contains one of the filter's
  // ';'-separated terms; false when the statement failed.
  static bool FilterIds(const char16_t* table, const CString& filter, std::vector<UINT>& ids);

  bool m_scopeSet = false;
  CBitVector m_scope;
};
