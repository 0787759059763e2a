#pragma once
// CRKQueryScript: the query object of scripts and outside callers (coclass
// RKQuery, creatable, interface IRKQuery). It owns one engine query, made
// with the object over the query manager of the engine current then, and
// runs its searches there: binary duplicates of the given files, visually
// similar files, or the chain of the database's named filters loaded by
// AddFilter. Each search first clears the engine query and its results, so
// only the last search's result is kept; Result hands out a copy of it
// (RKQueryResult.h) that no later search changes.
//
// Used on the thread of the calling script; the searches run there,
// synchronously; the query manager serialises its own work.
//
// Error rule: the method pattern (RKScriptHelper.h). OriginalFiles that
// hold no file give [45400] and E_FAIL and change nothing (neither the
// result nor the search kind); a Files argument that is no Files object of
// ours gives E_POINTER without error information. A Scope that is not a
// Files object is no scope. Searches that fail or are cancelled answer
// false with S_OK.
#include <memory>
#include <vector>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"
#include "win32/WinString.h"

class CBitVector;
class CRKQuery;

class CRKQueryScript : public CRKComClass<CRKQueryScript, IRKQuery, CLSID_RKQuery> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/RKQueryScript";
  // The search kinds a result window tells apart.
  enum ESearchKind : DWORD { eKindNone = 0, eKindBinaryDuplicates = 1, eKindVisuallySimilar = 2 };
  // The refusal of a search given no files.
  static constexpr DWORD kEmptyFilesRefusal = 45400;

  CRKQueryScript();
  ~CRKQueryScript() override;

  // What the application's result window shows: the engine query with its
  // result, and the kind of the search that made it.
  const CRKQuery& Query() const { return *m_query; }
  DWORD SearchKind() const { return m_kind; }
  // The filter names AddFilter loaded, in loading order.
  const std::vector<CString>& LoadedFilters() const { return m_filters; }

  // IRKQuery
  HRESULT get_Result(IRKQueryResult** pVal) override;
  HRESULT FindBinaryDuplicates(IFiles* OriginalFiles, VARIANT Scope, VARIANT_BOOL* Result) override;
  HRESULT FindVisuallySimilarFiles(IFiles* OriginalFiles, VARIANT Scope, VisualQueryType Type,
                                   VisualQueryShapeWeight ShapeWeight, ULONG MaxMatches,
                                   VARIANT_BOOL* Result) override;
  HRESULT GetFilters(VARIANT* Result) override;
  HRESULT ClearFilters() override;
  HRESULT AddFilter(BSTR FilterName, VARIANT_BOOL* Result) override;
  HRESULT ApplyFilters(IFiles* OriginalFiles) override;

 private:
  // The ids of a Files argument; S_OK with them, [45400] for none, or the
  // failure of an argument that is no Files object of ours.
  HRESULT ReadOriginals(IFiles* files, std::vector<UINT>& ids) const;
  // The scope a Scope argument names: scoped with its ids when it holds a
  // Files object of ours, not scoped for any other value; E_POINTER for an
  // object that answers as a Files collection but is not ours.
  static HRESULT ReadScope(const VARIANT& scope, bool& scoped, CBitVector& ids);
  // A search's start: the kind set, the engine query and its results
  // cleared, the scope mode for a given scope or the whole database, the
  // match filter switched on.
  void StartSearch(ESearchKind kind, bool scoped);
  // The query manager's names of the stored filter definitions, in its order.
  bool FilterNames(std::vector<CString>& names) const;
  // The loaded filters run as a chain over the files (ApplyFilters).
  void RunFilterChain(const std::vector<UINT>& files);

  std::unique_ptr<CRKQuery> m_query;
  ESearchKind m_kind = eKindNone;
  std::vector<CString> m_filters;
};
