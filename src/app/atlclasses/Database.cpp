// CDatabase (Database.h): the open database's identity and state, the name
// checks, the metadata short codes and tag keys, the file and folder
// look-ups and the evaluation of a category formula.
#include "src/app/atlclasses/Database.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXLangString.h"
#include "base/VXRegExp.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFileSubjects.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKGroupParser.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKSorter.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Categories.h"
#include "src/app/atlclasses/CollectionsScript.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

// The explicit length keeps embedded nulls, and an empty text becomes an allocated empty BSTR, not
// a null one. The caller owns the result.
BSTR DatabaseText(const CString& text) { return SysAllocStringLen(text.GetString(), UINT(text.GetLength())); }

// A null BSTR counts as an empty string, the automation convention. The length comes from the
// BSTR's own prefix, so a null character inside the text does not cut it short.
CString DatabaseString(BSTR text) { return text ? CString(std::u16string_view(text, SysStringLen(text))) : CString(); }

// Ascending by the texts' code units, with regard to case.
void DatabaseSortByCodeUnits(std::vector<CString>& texts) {
  // No locale takes part, so the order is the same on every machine: "Zebra" comes before "apple",
  // because Z (0x5A) is below a (0x61).
  std::sort(texts.begin(), texts.end(), [](const CString& a, const CString& b) { return a.view() < b.view(); });
}

// A new collection of the ids into the out pointer with one reference;
// false when it cannot be made.
template <class Interface>
bool DatabaseHandOutFiles(const std::vector<UINT>& ids, Interface** out) {
  // On failure the out pointer is left untouched, so the caller must have set it to null
  // beforehand.
  CFilesScript* files = CFilesScript::Create(ids);
  if (files == nullptr) return false;
  // This is the reference the script receives with the pointer and later releases.
  files->AddRef();
  *out = files;
  return true;
}

// A pattern's match over a text: no match, a match, or an error of the
// library (a runaway match ends as one).
enum class DatabaseMatch { kNo, kYes, kFailed };

// Every result other than a match or a plain miss falls into kFailed. GetMetadataTags and
// MatchingFiles rely on that to end with E_INVALIDARG instead of taking a broken-off match for a
// miss.
DatabaseMatch DatabaseMatchText(const VXRegExp& pattern, LPCWSTR text) {
  switch (pattern.Match(text)) {
    case VXRegExp::ReMatch: return DatabaseMatch::kYes;
    case VXRegExp::ReNoMatch: return DatabaseMatch::kNo;
    default: return DatabaseMatch::kFailed;
  }
}

}  // namespace

// A closed database has no name and no identity: the engine may still hold
// the last one's, which a script must not take for the open database's.
HRESULT CDatabase::get_FileName(BSTR* pVal) {
  const CRKModuleState moduleState;
  // The check has to come before the line that writes null through the pointer. Emptying the
  // result ahead of the guarded body means that a failure inside leaves the caller a null and no
  // stale value; the other members that hand out a text or an object follow the same order.
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // No engine and a closed database are no errors here: both give an empty text and S_OK.
    CRKEngine5* engine = RKGetEngine();
    *pVal = DatabaseText(engine && engine->IsOpen() ? engine->DB().GetFileName() : CString());
    return S_OK;
  });
}

// A null pointer is refused without error information, so that this one
// member that skips the pattern still never writes through it.
HRESULT CDatabase::get_ReadOnly(VARIANT_BOOL* ReadOnly) {
  if (ReadOnly == nullptr) return E_POINTER;
  *ReadOnly = RKIsDatabaseReadOnly() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Each alias tag becomes one text of three fields, alias|key|name. An alias "kw" standing for a
// tag with the key "dc:subject" and the name "Keywords" would give "kw|dc:subject|Keywords".
// Without an engine the list is empty.
HRESULT CDatabase::GetMetadataShortCodes(BSTR LangID, VARIANT* ShortCodes) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(ShortCodes)) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<CString> codes;
    if (CRKEngine5* engine = RKGetEngine()) {
      VXMetabase& store = engine->Metabase();
      // The store keeps language codes in lower case and compares them exactly.
      CString lang = DatabaseString(LangID);
      lang.MakeLower();
      for (const VXMetabase::STag& alias : store.OwnTagDefsOfClass(VXMetabase::eClassAlias)) {
        // front() on an empty list is undefined, hence the test. The pointer leads into
        // alias.names and is used only while that alias is still at hand; Format copies the
        // characters.
        const LPCWSTR first = alias.names.empty() ? u"" : alias.names.front().Value().GetString();
        CString code;
        code.Format(u"%s|%s|%s", alias.tag.GetString(), store.GetTagKey(alias.aliasOid).GetString(),
                    VXLangString::FindByLang(alias.names, lang, true, first));
        codes.push_back(std::move(code));
      }
    }
    // The whole line is compared, not the alias alone. As "|" (0x7C) is above letters and digits,
    // "ab|..." is listed before "a|...".
    DatabaseSortByCodeUnits(codes);
    return RKTextArray(codes, ShortCodes);
  });
}

// Lists the tag keys whose group id and tag name pass their patterns. Either pattern may be left
// out and then restricts nothing. Both are compiled before the engine is asked for, so a pattern
// that does not compile is refused even when there is no engine.
HRESULT CDatabase::GetMetadataTags(VARIANT GroupPattern, VARIANT TagPattern, VARIANT* Tags) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Tags)) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    CString groupText, tagText;
    HRESULT hr = RKOptionalString(GroupPattern, CString(), groupText);
    // The second argument is converted only if the first one succeeded, so the error returned is
    // that of the first bad argument.
    if (SUCCEEDED(hr)) hr = RKOptionalString(TagPattern, CString(), tagText);
    if (FAILED(hr)) return hr;
    VXRegExp groupPattern, tagPattern;
    // An empty text is never compiled. Its pattern object stays unset, and accepts below reads
    // that as "let everything through".
    if ((!groupText.IsEmpty() && groupPattern.SetPattern(groupText, false) != VXRegExp::RePatternSet) ||
        (!tagText.IsEmpty() && tagPattern.SetPattern(tagText, false) != VXRegExp::RePatternSet))
      return E_INVALIDARG;
    std::vector<CString> keys;
    // The matching runs in callbacks that can answer only yes or no, so an error of the expression
    // library leaves them through this flag. Once it is set, both callbacks answer no without
    // matching again, which keeps a runaway pattern from being run on each remaining tag.
    bool failed = false;
    const auto accepts = [&failed](const VXRegExp& pattern, const CString& text) {
      if (!pattern.PatternValid()) return true;
      const DatabaseMatch match = DatabaseMatchText(pattern, text.GetString());
      failed = failed || match == DatabaseMatch::kFailed;
      return match == DatabaseMatch::kYes;
    };
    if (CRKEngine5* engine = RKGetEngine())
      engine->Metabase().SelectTagKeys(
          [&](const VXMetabase::STagGroup& group) { return !failed && accepts(groupPattern, group.id); },
          [&](const VXMetabase::STag& tag) { return !failed && accepts(tagPattern, tag.tag); }, keys);
    // Keys gathered before the failure are dropped; the script gets the error and no partial list.
    if (failed) return E_INVALIDARG;
    DatabaseSortByCodeUnits(keys);
    return RKTextArray(keys, Tags);
  });
}

HRESULT CDatabase::get_GUID(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // Same rule as in get_FileName: only an open database has an identity, otherwise the text is
    // empty.
    CRKEngine5* engine = RKGetEngine();
    *pVal = DatabaseText(engine && engine->IsOpen() ? engine->GetUniqueIDString() : CString());
    return S_OK;
  });
}

HRESULT CDatabase::IsValidCategoryName(BSTR Name, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    // The engine answers with a status code. Only success counts as valid, and the reason for a
    // refusal is not passed on. Without an engine no name is valid.
    if (engine && engine->IsValidGroupName(DatabaseString(Name).str()) == rk::kEngineSuccess) *Result = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT CDatabase::IsValidAttributeName(BSTR Name, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    if (engine && engine->SimpleDB().IsValidName(DatabaseString(Name).GetString())) *Result = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT CDatabase::Files(IFiles** pFiles) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pFiles)) return ReportInvalidArgument();
  *pFiles = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<UINT> ids;
    // Without an engine the script gets an empty collection, whereas Folders and RootFolders
    // answer E_FAIL in that case.
    if (CRKEngine5* engine = RKGetEngine()) engine->GetFiles(ids);
    return DatabaseHandOutFiles(ids, pFiles) ? S_OK : E_FAIL;
  });
}

HRESULT CDatabase::Folders(IRKFolders** pFolders) { return HandOutFolders(false, pFolders, __LINE__); }

HRESULT CDatabase::RootFolders(IRKFolders** pFolders) { return HandOutFolders(true, pFolders, __LINE__); }

// The shared body of Folders and RootFolders. The line is handed in by the caller so that
// RKGuarded is given the place of the member the script called and not that of this helper.
HRESULT CDatabase::HandOutFolders(bool rootsOnly, IRKFolders** pFolders, int line) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pFolders)) return ReportInvalidArgument();
  *pFolders = nullptr;
  return RKGuarded(kSource, line, [&] {
    CRKEngine5* engine = RKGetEngine();
    std::vector<UINT> ids;
    if (engine == nullptr || !CollectFolders(*engine, rootsOnly, ids)) return E_FAIL;
    CFolders* folders = CFolders::Create(ids);
    if (folders == nullptr) return E_OUTOFMEMORY;
    folders->AddRef();
    *pFolders = folders;
    return S_OK;
  });
}

// Every category but the root "@All", in the engine's order.
HRESULT CDatabase::Categories(ICategories** pCategories) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pCategories)) return ReportInvalidArgument();
  *pCategories = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    if (engine == nullptr) return E_FAIL;
    DWORD result = rk::kEngineSuccess;
    CCategories* all = CCategories::CreateAll(*engine, result);
    // The status is looked at before the pointer, so an engine error reaches the script with its
    // text. A null without an engine error is a bare E_FAIL.
    if (result != rk::kEngineSuccess) return ReportEngineError(RKEngineErrorText(result));
    if (all == nullptr || FAILED(RKHandOut(all, IID_ICategories, pCategories))) return E_FAIL;
    return S_OK;
  });
}

// Every collection, in the collection manager's order.
HRESULT CDatabase::Collections(ICollections** pCollections) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pCollections)) return ReportInvalidArgument();
  *pCollections = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CCollectionsScript* all = CCollectionsScript::Create();
    if (all == nullptr || FAILED(RKHandOut(all, IID_ICollections, pCollections))) return E_FAIL;
    return S_OK;
  });
}

HRESULT CDatabase::GetFile(ULONGLONG OID, IFile** pFile) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pFile)) return ReportInvalidArgument();
  *pFile = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // Only the low 32 bits select the file: 0x100000005 looks up file 5.
    const UINT id = static_cast<UINT>(OID & 0xFFFFFFFFull);
    CRKEngine5* engine = RKGetEngine();
    // An unknown id is an answer and no error: the script gets Nothing and S_OK. The call passes
    // no record to fill, since only the status is of interest.
    if (engine == nullptr || engine->GetFile(id, nullptr) != rk::kEngineSuccess) return S_OK;
    if (CFileScript* file = CFileScript::Create(id)) {
      file->AddRef();
      *pFile = file;
    }
    return S_OK;
  });
}

HRESULT CDatabase::GetFiles(BSTR Name, VARIANT_BOOL IsRegExp, IFiles** pFiles) {
  const CRKModuleState moduleState;
  if (Name == nullptr || !RKIsWritableOut(pFiles)) return ReportInvalidArgument();
  *pFiles = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<UINT> ids;
    if (CRKEngine5* engine = RKGetEngine()) {
      // Only VARIANT_TRUE (-1) asks for an expression; any other value, 1 included, has the name
      // compared as plain text.
      const HRESULT hr = MatchingFiles(*engine, DatabaseString(Name), IsRegExp == VARIANT_TRUE, ids);
      if (FAILED(hr)) return hr;
    }
    DatabaseHandOutFiles(ids, pFiles);
    return S_OK;
  });
}

// Compares one subject per file, the bare name or the whole path. The expression \d+\.jpg holds
// single backslashes only and runs over names; Trips\\2019 holds an escaped one and runs over
// paths. As a plain name, a single backslash is enough to choose paths.
HRESULT CDatabase::MatchingFiles(CRKEngine5& engine, const CString& name, bool regExp, std::vector<UINT>& files) {
  // Decided once: an escaped backslash in an expression, or any backslash
  // in a plain name, compares whole Windows paths.
  const bool fullPath = regExp ? name.Find(u"\\\\") >= 0 : name.Find(u'\\') >= 0;
  VXRegExp pattern;
  if (regExp && pattern.SetPattern(name, false) != VXRegExp::RePatternSet) return E_INVALIDARG;
  CBitVector all;
  engine.GetFiles(all);
  CRKCatalog& catalog = engine.Catalog();
  // The shared pointer keeps this set of columns alive for the whole loop. Folder locations are
  // likewise fetched once, before the loop, and looked up per file.
  const std::shared_ptr<const CRKCatalog::SFileColumns> columns = catalog.FileColumns();
  std::unordered_map<UINT, std::u16string> locations;
  catalog.FolderLocations(locations);
  CRKFileSubjects subjects(fullPath);
  std::u16string subject;
  // Walking the bits upwards is what makes the result ascending. The ids and the columns come from
  // separate calls, so an id may lie beyond the columns; the size test must therefore come before
  // the bit test and the indexing.
  for (UINT id = all.NextSet(0); id != CBitVector::npos; id = all.NextSet(id + 1)) {
    // A file whose location cannot be read is passed over.
    if (id >= columns->held.Size() || !columns->held.Test(id)) continue;
    const auto location = locations.find(columns->folder[id]);
    if (location == locations.end()) continue;
    subjects.Subject(columns->Name(id), location->first, location->second, subject);
    if (!regExp) {
      // A plain name has to equal the whole subject, with case ignored: "img_1.JPG" finds
      // "IMG_1.jpg", but "img" does not.
      if (CString(subject).CompareNoCase(name.GetString()) == 0) files.push_back(id);
      continue;
    }
    switch (DatabaseMatchText(pattern, subject.c_str())) {
      case DatabaseMatch::kYes: files.push_back(id); break;
      case DatabaseMatch::kNo: break;
      case DatabaseMatch::kFailed: return E_INVALIDARG;
    }
  }
  return S_OK;
}

// With rootsOnly the sub-folders are never read. Otherwise the tree is walked with an explicit
// stack, so its depth does not burden the call stack.
bool CDatabase::CollectFolders(CRKEngine5& engine, bool rootsOnly, std::vector<UINT>& folders) {
  folders.clear();
  std::vector<UINT> roots;
  if (engine.GetRootFolders(roots) != rk::kEngineSuccess) return false;
  if (rootsOnly) {
    folders = roots;
  } else {
    // Depth first, each folder before its sub-folders; a folder met twice
    // (a damaged tree that loops) is listed once and not walked again.
    std::vector<UINT> pending(roots.rbegin(), roots.rend());
    std::unordered_set<UINT> seen;
    while (!pending.empty()) {
      const UINT id = pending.back();
      pending.pop_back();
      if (!seen.insert(id).second) continue;
      CRKFolder5 record;
      // One folder that cannot be read fails the whole call; the caller then hands out nothing,
      // not a list with gaps.
      if (engine.GetFolder(id, &record) != rk::kEngineSuccess) return false;
      folders.push_back(id);
      // Pushed in reverse because the stack is taken from its end. With roots 1 and 2, and 3 and 4
      // below 1, the stack goes from 2,1 to 2,4,3 and the walk lists 1, 3, 4, 2.
      pending.insert(pending.end(), record.Children().rbegin(), record.Children().rend());
    }
  }
  // The walk only supplies the sorter's input; the order the script sees is the sorter's. A failed
  // sort fails the call as an unreadable folder does.
  CRKSorter sorter(&engine);
  return sorter.SortFolders(folders, CRKSortDefinition::eAscending, VXStringHelper::eCompareCollate) ==
         rk::kEngineSuccess;
}

HRESULT CDatabase::CategoryFormula(BSTR Formula, IFiles** pFiles, BSTR* ErrorMessage, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  // All three out pointers are checked before the first one is written, so a refused call changes
  // none of them.
  if (Formula == nullptr || !RKIsWritableOut(pFiles) || !RKIsWritableOut(ErrorMessage) || !RKIsWritableOut(Result))
    return ReportInvalidArgument();
  *pFiles = nullptr;
  *ErrorMessage = nullptr;
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    if (engine == nullptr) return E_FAIL;
    CString formula = DatabaseString(Formula);
    // Trimmed before parsing, so a reported position counts within the trimmed formula. Two
    // leading blanks in the script's text put it two places off from there.
    formula.Trim();
    CRKGroup5 scratch(0);
    const CRKGroupParser::SError parsed = scratch.SetExpression(engine->Catalog(), formula);
    std::vector<UINT> ids;
    CString message;
    if (parsed.Code == CRKGroupParser::eParseSuccess) {
      // The cache is neither asked nor filled: the record is no category.
      scratch.Calculate(engine->Catalog(), ids, true);
      *Result = VARIANT_TRUE;
    } else {
      const DWORD code = static_cast<DWORD>(parsed.Code);
      // The parser's code doubles as the number of the message text. A negative position is shown
      // as 0, because the cast to unsigned would otherwise print a huge number.
      message.Format(u"'%s' at position %lu", CRKResManager::Instance()->GetErrorMessage(code).GetString(),
                     static_cast<ULONG>(parsed.Position < 0 ? 0 : parsed.Position));
      if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddWarning(message, 1, __LINE__, kSource);
    }
    *ErrorMessage = DatabaseText(message);
    // Both outcomes arrive here. An invalid formula still hands out a Files collection, an empty
    // one, next to Result false and the message; a valid one comes with an empty message.
    return DatabaseHandOutFiles(ids, pFiles) ? S_OK : E_FAIL;
  });
}

HRESULT CDatabase::get_MetadataLangID(BSTR* Lang) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Lang)) return ReportInvalidArgument();
  *Lang = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // No test for an open database here, unlike get_FileName: whatever language the store holds is
    // returned, and an empty text without an engine.
    CRKEngine5* engine = RKGetEngine();
    // Set when the store opened, before its load: no wait for the load.
    *Lang = DatabaseText(engine ? engine->LoadingMetabase().LangID() : CString());
    return S_OK;
  });
}
