// The id parsers of folders, files, collections and timeline nodes; the
// categories' parser is in OrvidaWebServicesParsersCategories.cpp, the shared
// replies and the session's restriction in OrvidaWebServicesParsers.cpp.
//
// Paths name catalogue records: folders and files are looked up in the
// catalogue alone, with no look at the disk (a client's path must not make
// the service stat, open or resolve anything on the machine). A client
// sends a path in the form it sees (POSIX) or in the catalogue's Windows
// form; a regular expression over folders matches either form.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/VXFileSystem.h"
#include "base/VXRegExp.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/history/RKTimeline.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/service/RKWSClientPaths.h"
#include "webservices/sessions/RKWSACL.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"

namespace {

constexpr DWORD kParsersOidsEngineOk = 10001;
constexpr const char16_t* kParsersOidsRegExpSyntax = u"Invalid number of parameters. Syntax: regexp={path,desc},regexp";
constexpr const char16_t* kParsersOidsTimelineFormat =
    u"Invalid format. Supported are: YYYY-MM-DD, YYYY-MM and YYYY. Examples: 2015-01-01, 2015-01, 2015.";

bool ParsersOidsGiven(const CRKWSRequestInfo& request, const char16_t* name) {
  const CRKWSRequestInfo::SValues* values = request.GetParam(name);
  return values && !values->values.empty();
}

// The medium serial "mediaid" names as the catalogue stores it: empty (any
// medium) for 0 or none; false for a number no serial can be, which selects
// nothing.
bool ParsersOidsMediaSerial(const CRKWSRequestInfo& request, CString& serial) {
  serial.Empty();
  __int64 media = 0;
  request.GetParam(u"mediaid", media);
  if (media < 0 || media > UINT32_MAX) return false;
  if (media != 0) serial.Format(u"%I64d", media);
  return true;
}

// A client's path that names nothing (a NUL in it, relative, a drive no
// table maps) selects nothing.
UINT ParsersOidsFolderAt(CRKCatalog& catalog, const CString& sent, const CString& serial) {
  CString path;
  if (!rkws::PathFromClient(sent, path)) return 0;
  return catalog.LookupFolder(CRKURI(path, true), CString(), serial);
}

UINT ParsersOidsFileAt(CRKCatalog& catalog, const CString& sent, const CString& serial) {
  CString path;
  if (!rkws::PathFromClient(sent, path)) return 0;
  const UINT folder = catalog.LookupFolder(CRKURI(VXFileSystem::GetPathFromFileName(path), true), CString(), serial);
  return folder == 0 ? 0 : catalog.LookupFile(VXFileSystem::GetNameExtFromFileName(path), folder);
}

// The folder's text an attribute tests, in the catalogue's Windows form: 0
// its path without the trailing backslash, 1 its own name.
CString ParsersOidsFolderText(const CRKFolder5& folder, int attribute) {
  if (attribute == 1) return CString(folder.URI().LastName().c_str());
  CString path(folder.URI().WindowsPath().c_str());
  if (path.GetLength() > 0 && path[path.GetLength() - 1] == u'\\') path = path.Left(path.GetLength() - 1);
  return path;
}

// Whether the pattern matches the folder's text as a client sees it or,
// for the clients of earlier builds, as the catalogue keeps it.
bool ParsersOidsFolderMatches(VXRegExp& pattern, const CRKFolder5& folder, int attribute) {
  const CString text = ParsersOidsFolderText(folder, attribute);
  const CString shown = rkws::ClientPath(text.view());
  return pattern.Match(shown.GetString()) == VXRegExp::ReMatch || pattern.Match(text.GetString()) == VXRegExp::ReMatch;
}

// The leading decimal digits of part of a date ("2x" is 2, "x" 0).
int ParsersOidsDatePart(const CString& text, int first, int count) {
  int value = 0;
  for (int i = first; i < first + count && i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = value * 10 + (text[i] - u'0');
  return value;
}

// The timeline's key of a path of 10, 7 or 4 characters; false for another length.
bool ParsersOidsTimelineKey(const CString& path, CRKTimelineNode::SKey& key) {
  const int year = ParsersOidsDatePart(path, 0, 4);
  switch (path.GetLength()) {
    case 10: {
      const COleDateTime date(year, ParsersOidsDatePart(path, 5, 2), ParsersOidsDatePart(path, 8, 2), 12, 0, 0);
      const bool valid = date.GetStatus() == COleDateTime::valid;
      key = {CRKTimelineNode::eDay, valid ? date.GetYear() : -1, valid ? date.GetDayOfYear() : 0, 0, 0};
      return true;
    }
    case 7:
      key = {CRKTimelineNode::eMonth, year, ParsersOidsDatePart(path, 5, 2), 0, 0};
      return true;
    case 4:
      key = {CRKTimelineNode::eYear, year, year, 0, 0};
      return true;
    default:
      return false;
  }
}

// Keeps the ids in the set, ascending and each once, without making a bit
// vector of the client's largest id.
void ParsersOidsKeepIn(std::vector<UINT>& oids, const CBitVector& set) {
  std::erase_if(oids, [&](UINT id) { return !set.Test(id); });
  std::sort(oids.begin(), oids.end());
  oids.erase(std::unique(oids.begin(), oids.end()), oids.end());
}

}  // namespace

bool COrvidaWebServices::ParseFolderOids(CRKWSRequestInfo* request, std::vector<UINT>& oids) {
  oids.clear();
  CRKEngine5& engine = *m_engine;
  if (ParsersOidsGiven(*request, u"id")) {
    if (request->GetParam(u"id")->HasValue(u"root"))
      engine.GetRootFolders(oids);
    else if (!ParseIdValues(request, oids))
      return false;
  } else if (ParsersOidsGiven(*request, u"path")) {
    CString serial;
    if (ParsersOidsMediaSerial(*request, serial))
      for (const CString& path : request->GetParam(u"path")->values)
        if (const UINT id = ParsersOidsFolderAt(engine.Catalog(), path, serial)) oids.push_back(id);
  } else if (const CRKWSRequestInfo::SValues* regexp = request->GetParam(u"regexp")) {
    if (regexp->values.size() != 2) {
      InvalidJSONParameter(request, u"regexp", kParsersOidsRegExpSyntax);
      return false;
    }
    const CString& attribute = regexp->values[0];
    if (attribute != u"path" && attribute != u"name") {
      InvalidJSONParameter(request, u"regexp", u"Invalid 'attribute'. Supported are: path, desc.");
      return false;
    }
    VXRegExp pattern;
    if (pattern.SetPattern(regexp->values[1].GetString(), false) != VXRegExp::RePatternSet) {
      InvalidRegExpJSONParameter(request, u"regexp");
      return false;
    }
    std::vector<UINT> folders;
    engine.GetFolders(folders);
    CRKFolder5 record;
    for (const UINT folder : folders)
      if (engine.GetFolder(folder, &record) == kParsersOidsEngineOk &&
          ParsersOidsFolderMatches(pattern, record, attribute == u"name" ? 1 : 0))
        oids.push_back(folder);
  } else if (!request->HasParam(u"id") && !request->HasParam(u"path")) {
    engine.GetFolders(oids);
  }
  RestrictToSession(request, oids, CRKWSACL::SACLSet::eFolders);
  return true;
}

bool COrvidaWebServices::ParseFileOids(CRKWSRequestInfo* request, std::vector<UINT>& oids, bool* selected) {
  oids.clear();
  if (selected) *selected = false;
  if (ParsersOidsGiven(*request, u"id")) {
    if (selected) *selected = true;
    if (!ParseIdValues(request, oids)) return false;
    CBitVector existing;
    if (ReadOnly())
      existing = m_allFiles;
    else
      m_engine->GetFiles(existing);
    ParsersOidsKeepIn(oids, existing);
  } else if (ParsersOidsGiven(*request, u"idlist")) {
    if (selected) *selected = true;
    if (!ParseFileIdList(request, oids)) return false;
  } else if (ParsersOidsGiven(*request, u"path")) {
    if (selected) *selected = true;
    CString serial;
    if (ParsersOidsMediaSerial(*request, serial))
      for (const CString& path : request->GetParam(u"path")->values)
        if (const UINT id = ParsersOidsFileAt(m_engine->Catalog(), path, serial)) oids.push_back(id);
  }
  RestrictToSession(request, oids, CRKWSACL::SACLSet::eFiles);
  return true;
}

// The whole saved list, or with a limit its next ids from the read position.
bool COrvidaWebServices::ParseFileIdList(CRKWSRequestInfo* request, std::vector<UINT>& oids) {
  if (request->AuthToken().IsEmpty()) return false;
  __int64 limit = 0;
  request->GetParam(u"limit", limit);
  limit = std::clamp<__int64>(limit, 0, UINT32_MAX);
  CString name;
  request->GetParam(u"idlist", name);
  if (ReadIDList(GetIDListKey(request, name), static_cast<size_t>(limit), oids)) return true;
  // Answered outside the lock: a slow client must not hold up the other sessions' lists.
  InvalidJSONParameter(request, u"idlist", u"An idlist with the given id does not exist.");
  return false;
}

bool COrvidaWebServices::ReadIDList(const CString& key, size_t limit, std::vector<UINT>& oids) {
  VXCriticalSectionLock lock(&m_csIDLists);
  const auto found = m_idLists.find(key);
  if (found == m_idLists.end()) return false;
  SOIDList& list = found->second;
  if (limit == 0) {
    oids = list.oids;
    return true;
  }
  for (; list.readPosition < list.oids.size() && oids.size() < limit; ++list.readPosition)
    oids.push_back(list.oids[list.readPosition]);
  return true;
}

bool COrvidaWebServices::ParseCollectionOids(CRKWSRequestInfo* request, std::vector<UINT>& oids) {
  oids.clear();
  CRKCollectionManager& manager = m_engine->CollectionManager();
  std::vector<int> ids;
  if (ParsersOidsGiven(*request, u"id")) {
    if (request->GetParam(u"id")->HasValue(u"root")) {
      manager.GetCollections(ids);
      for (const int id : ids) {
        const CRKCollection* collection = manager.GetCollection(id, true);
        if (collection && !collection->Parent() && id > 0) oids.push_back(static_cast<UINT>(id));
      }
    } else if (!ParseIdValues(request, oids)) {
      return false;
    }
  } else if (ParsersOidsGiven(*request, u"path")) {
    for (CString path : request->GetParam(u"path")->values) {
      path.Replace(u"Collections|", u"");
      const int id = manager.GetCollection(path.GetString(), true, true);
      if (id > 0) oids.push_back(static_cast<UINT>(id));
    }
  } else if (!request->HasParam(u"id") && !request->HasParam(u"path")) {
    manager.GetCollections(ids);
    for (const int id : ids)
      if (id > 0) oids.push_back(static_cast<UINT>(id));
  }
  RestrictToSession(request, oids, CRKWSACL::SACLSet::eCollections);
  return true;
}

bool COrvidaWebServices::ParseTimelineOids(CRKWSRequestInfo* request, std::vector<UINT>& oids) {
  oids.clear();
  CRKTimeline* timeline = m_engine->Timeline();
  if (ParsersOidsGiven(*request, u"id")) {
    if (request->GetParam(u"id")->HasValue(u"root")) {
      if (timeline) timeline->GetNodeChildren(0, oids, false);
    } else if (!ParseIdValues(request, oids)) {
      return false;
    }
  } else if (ParsersOidsGiven(*request, u"path")) {
    for (const CString& path : request->GetParam(u"path")->values) {
      CRKTimelineNode::SKey key;
      if (!ParsersOidsTimelineKey(path, key)) {
        InvalidJSONParameter(request, u"path", kParsersOidsTimelineFormat);
        return false;
      }
      if (const CRKTimelineNode* node = timeline ? timeline->GetNode(key) : nullptr)
        oids.push_back(static_cast<UINT>(node->ID()));
    }
  }
  RestrictToSession(request, oids, CRKWSACL::SACLSet::eTimeline);
  return true;
}
