// Buddy files of a file found on disk by the enabled buddy definitions whose
// master pattern the file's name matches, with the file's XMP sidecar, and
// on request the buddies of those buddies.
#include <algorithm>
#include <cwctype>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "base/VXRegExp.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKRelationManager.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "win32/Crt.h"
#include "win32/FolderFiles.h"

namespace {

constexpr const char16_t* kRelationBuddiesSource = u"RKRelationManager";
constexpr DWORD kRelationBuddiesSuccess = 10001;
// Bits of a format's user word that send its XMP to a sidecar anyway.
constexpr DWORD kRelationBuddiesSidecarUser = 0x10 | 0x20;

// Appended unless an entry already there equals it (the one there decides how).
bool RelationBuddiesAppend(std::vector<SBuddy>& buddies, SBuddy buddy) {
  if (std::any_of(buddies.begin(), buddies.end(), [&](const SBuddy& held) { return held == buddy; })) return false;
  buddies.push_back(std::move(buddy));
  return true;
}

}  // namespace

bool SBuddy::operator==(const SBuddy& o) const {
  if (Oid != 0) return Oid == o.Oid;
  return CString(Location.AsString().c_str()).CompareNoCase(CString(o.Location.AsString().c_str())) == 0;
}

// ---- the listings of one operation

namespace {

// A path in the form in which paths equal ignoring case (as the file
// system's mapping compares names) are equal: folded once for a look-up in
// every listing, instead of compared ignoring case at each step of a tree.
std::u16string RelationBuddiesPathKey(const CString& path) {
  return plat::FoldForCompare(std::u16string_view(path.GetString(), static_cast<size_t>(path.GetLength())));
}

// The characters an expression starts with that every match must start with
// (after its "^"), upper-cased; empty when it does not start so plainly. Only
// letters, digits and "_" or "-" count, whose case folding is plain.
CString RelationBuddiesLiteralStart(const CString& expression) {
  CString start;
  const int length = expression.GetLength();
  if (length == 0 || expression[0] != u'^') return start;
  int at = 1;
  for (; at < length; ++at) {
    const char16_t c = expression[at];
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                       c == u'_' || c == u'-';
    if (!plain) break;
  }
  // A quantifier after the last character makes that one optional.
  if (at < length && (expression[at] == u'*' || expression[at] == u'?' || expression[at] == u'{')) --at;
  start = expression.Mid(1, std::max(at - 1, 0));
  start.MakeUpper();
  return start;
}

// Whether an upper-cased name surely fails an expression that must start
// with the literal start: it starts otherwise in plain ASCII (a character
// beyond ASCII may fold onto a letter, and is left to the expression).
bool RelationBuddiesCannotStartWith(const CString& upper, const CString& start) {
  for (int at = 0; at < start.GetLength(); ++at) {
    if (at >= upper.GetLength()) return true;
    if (upper[at] >= 0x80) return false;
    if (upper[at] != start[at]) return true;
  }
  return false;
}

// Whether the name holds printable ASCII alone: an expression without case
// matches it as its upper-cased form, and on one line.
bool RelationBuddiesPlainName(const CString& name) {
  const int length = name.GetLength();
  for (int at = 0; at < length; ++at)
    if (name[at] < 0x20 || name[at] > 0x7E) return false;
  return true;
}

// The one name an expression "^...$" of printable ASCII matches, its special
// characters escaped as VXRegExp::Escape writes them (as a pattern filled
// with a file's name is), upper-cased; false for any other expression.
bool RelationBuddiesWholeName(const CString& expression, CString& upper) {
  static constexpr std::u16string_view kSpecial = u"$()*+.?[\\]^{|}";
  const int length = expression.GetLength();
  if (length < 2 || expression[0] != u'^' || expression[length - 1] != u'$') return false;
  std::u16string name;
  for (int at = 1; at < length - 1; ++at) {
    char16_t c = expression[at];
    if (c == u'\\') {
      // "\$" at the end escapes the anchor itself.
      if (at + 1 >= length - 1) return false;
      c = expression[++at];
      if (kSpecial.find(c) == std::u16string_view::npos) return false;
    } else if (c < 0x20 || c > 0x7E || kSpecial.find(c) != std::u16string_view::npos) {
      return false;
    }
    name.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c);
  }
  upper = CString(std::move(name));
  return true;
}

// Whether the name after a path's last backslash is one the path's
// normalisation keeps as it is and the split finds whole: not "." or "..",
// without "/" or NUL, not ending in a dot or white space. Then the path's
// folder depends on the text before the name alone.
bool RelationBuddiesKeptName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u".." || name.back() == u'.' || iswspace(name.back())) return false;
  return std::none_of(name.begin(), name.end(), [](char16_t c) { return c == u'/' || c == u'\0'; });
}

// Whether the text before a path's name is absolute ("X:\" or "\\..."), so
// that its folder does not depend on the current one.
bool RelationBuddiesAbsolute(std::u16string_view prefix) {
  if (prefix.starts_with(u"\\\\")) return true;
  const bool letter =
      !prefix.empty() && ((prefix[0] >= u'A' && prefix[0] <= u'Z') || (prefix[0] >= u'a' && prefix[0] <= u'z'));
  return letter && prefix.size() >= 3 && prefix[1] == u':' && prefix[2] == u'\\';
}

// Compiled expressions an operation keeps by their text; more are compiled
// for their one use.
constexpr size_t kRelationBuddiesKeptExpressions = 64;

}  // namespace

struct CRKBuddyListings::SData {
  struct SEntry {
    CString name;
    CString upper;  // the name upper-cased, for the literal start (once indexed)
    CString full;
    bool gone = false;
  };
  // The entries by their upper-cased names in code-unit order, so that the
  // names with one start lie together.
  struct UpperLess {
    bool operator()(const std::pair<CString, size_t>& a, const std::pair<CString, size_t>& b) const {
      const int order = View(a.first).compare(View(b.first));
      return order != 0 ? order < 0 : a.second < b.second;
    }
  };
  static std::u16string_view View(const CString& text) {
    return std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength()));
  }
  // Texts in code-unit order, case kept.
  struct TextLess {
    bool operator()(const CString& a, const CString& b) const { return View(a) < View(b); }
  };
  struct SListing {
    CString root;  // in folder form
    DWORD loadFlags = 0;
    int depth = 0;
    std::vector<SEntry> entries;
    // By RelationBuddiesPathKey; the first entry of a key keeps it.
    std::unordered_map<std::u16string, size_t> byPath;
    // Built on the first name looked for, as a listing that only answers
    // whether paths exist needs none of it.
    bool indexed = false;
    std::set<std::pair<CString, size_t>, UpperLess> byUpper;
    // The entries whose upper-cased name ever held a character beyond
    // ASCII: a literal start cannot rule them out.
    std::vector<size_t> wide;
    // The entries whose name ever held a character other than printable
    // ASCII: only the expression itself tells whether it matches them.
    std::vector<size_t> odd;

    void Index(size_t at) {
      if (!indexed) return;
      SEntry& entry = entries[at];
      entry.upper = entry.name;
      entry.upper.MakeUpper();
      byUpper.emplace(entry.upper, at);
      const std::u16string_view view = View(entry.upper);
      if (std::any_of(view.begin(), view.end(), [](char16_t c) { return c >= 0x80; })) wide.push_back(at);
      if (!RelationBuddiesPlainName(entry.name)) odd.push_back(at);
    }
    void EnsureIndexed() {
      if (indexed) return;
      indexed = true;
      for (size_t at = 0; at < entries.size(); ++at) Index(at);
    }
    void Add(CString name, CString full) {
      SEntry entry;
      entry.name = std::move(name);
      entry.full = std::move(full);
      byPath.emplace(RelationBuddiesPathKey(entry.full), entries.size());
      entries.push_back(std::move(entry));
      Index(entries.size() - 1);
    }
    // The entry at the index under another name (another case of it).
    void Rename(size_t at, CString name, CString full) {
      SEntry& entry = entries[at];
      if (indexed) byUpper.erase({entry.upper, at});
      entry.name = std::move(name);
      entry.full = std::move(full);
      Index(at);
    }
    // The entries a name must be among to start with the upper-cased
    // literal start, in listing order (all of them without a start).
    std::vector<size_t> Candidates(const CString& start) {
      std::vector<size_t> found;
      if (start.IsEmpty()) {
        found.resize(entries.size());
        for (size_t at = 0; at < found.size(); ++at) found[at] = at;
        return found;
      }
      EnsureIndexed();
      const std::u16string_view prefix = View(start);
      for (auto it = byUpper.lower_bound({start, 0}); it != byUpper.end() && View(it->first).starts_with(prefix); ++it)
        found.push_back(it->second);
      found.insert(found.end(), wide.begin(), wide.end());
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
      return found;
    }
    // The entries that may be named by the upper-cased name in printable
    // ASCII, in listing order: those of that upper-cased name, and those
    // that only the expression can decide.
    std::vector<size_t> Named(const CString& upper) {
      EnsureIndexed();
      std::vector<size_t> found;
      for (auto it = byUpper.lower_bound({upper, 0}); it != byUpper.end() && View(it->first) == View(upper); ++it)
        found.push_back(it->second);
      found.insert(found.end(), odd.begin(), odd.end());
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
      return found;
    }
    // Whether a load of the listing's scope reaches the folder (in folder form).
    bool Covers(const CString& folder) const {
      if (folder.GetLength() < root.GetLength() || folder.Left(root.GetLength()).CompareNoCase(root) != 0)
        return false;
      int level = 0;
      for (int at = root.GetLength(); at < folder.GetLength(); ++at)
        if (folder[at] == u'\\') ++level;
      if (level == 0) return true;
      if (!(loadFlags & VXFSFolder::LoadRecursive)) return false;
      return depth <= 0 || level <= depth;
    }
  };
  using Key = std::tuple<CString, DWORD, int>;
  struct KeyLess {
    bool operator()(const Key& a, const Key& b) const {
      const int byName = std::get<0>(a).CompareNoCase(std::get<0>(b));
      if (byName != 0) return byName < 0;
      return std::make_pair(std::get<1>(a), std::get<2>(a)) < std::make_pair(std::get<1>(b), std::get<2>(b));
    }
  };
  std::map<Key, SListing, KeyLess> listings;
  // The master patterns compiled once for the operation's files.
  std::map<CString, VXRegExp, TextLess> masters;
  // The ids of the catalogued folders the files looked up lie in, by path.
  std::map<CString, UINT, TextLess> folderOids;
  // The folders of the paths looked up (as VXFileSystem::GetPathFromFileName
  // gives them), by the text before a name that does not change them.
  std::map<std::u16string, CString, std::less<>> folders;

  // The path's folder and name, as VXFileSystem::GetPathFromFileName and
  // GetNameExtFromFileName give them; each folder split once.
  CString Folder(const CString& path, CString* name = nullptr) {
    const std::u16string_view view = View(path);
    const size_t last = view.rfind(u'\\');
    if (last == std::u16string_view::npos || !RelationBuddiesKeptName(view.substr(last + 1)) ||
        !RelationBuddiesAbsolute(view.substr(0, last + 1))) {
      if (name) *name = VXFileSystem::GetNameExtFromFileName(path);
      return VXFileSystem::GetPathFromFileName(path);
    }
    if (name) *name = CString(view.substr(last + 1));
    auto found = folders.find(view.substr(0, last + 1));
    if (found == folders.end())
      found = folders.emplace(std::u16string(view.substr(0, last + 1)), VXFileSystem::GetPathFromFileName(path)).first;
    return found->second;
  }
  // The first expressions looked for, compiled once for the operation (an
  // expression may recur for every file, or differ for each).
  std::map<CString, VXRegExp, TextLess> expressions;

  // The expression compiled without case: the one kept in the map, or, once
  // it holds as many as it keeps, the scratch one compiled for this use.
  static const VXRegExp& Compiled(std::map<CString, VXRegExp, TextLess>& kept, size_t keeps, const CString& expression,
                                  VXRegExp& scratch) {
    if (auto found = kept.find(expression); found != kept.end()) return found->second;
    VXRegExp& re = kept.size() < keeps ? kept.emplace(expression, VXRegExp()).first->second : scratch;
    re.SetPattern(expression.GetString(), false);
    return re;
  }

  SListing& Get(const CString& folder, DWORD loadFlags, int depth) {
    CString root = folder;
    VXFileSystem::AppendBackslash(root);
    // Without subfolders the depth changes nothing: one listing serves all.
    if (!(loadFlags & VXFSFolder::LoadRecursive)) depth = 0;
    const Key key{root, loadFlags, depth};
    auto found = listings.find(key);
    if (found != listings.end()) return found->second;
    SListing listing;
    listing.root = root;
    listing.loadFlags = loadFlags;
    listing.depth = depth;
    if (!(loadFlags & VXFSFolder::LoadRecursive)) {
      // One folder: its files' names are all the lookups use, without the
      // status of each that a load reads.
      std::vector<std::u16string> names;
      plat::ListFolderFileNames(View(root), names);
      listing.entries.reserve(names.size());
      for (std::u16string& name : names) {
        CString file(std::move(name));
        listing.Add(file, root + file);
      }
    } else {
      // Every file of the scope, as a load with the lookup's own expression
      // walks it; the expression is applied to the names afterwards.
      VXFSFolder snapshot;
      snapshot.Load(nullptr, root, loadFlags, {CString(u"*.*")}, false, depth, nullptr, nullptr);
      std::vector<VXFSFile> files;
      snapshot.Files(files, true, false);
      listing.entries.reserve(files.size());
      for (const VXFSFile& file : files) listing.Add(file.Name(), file.FullName());
    }
    return listings.emplace(key, std::move(listing)).first->second;
  }
};

CRKBuddyListings::CRKBuddyListings() : m_data(std::make_unique<SData>()) {}
CRKBuddyListings::~CRKBuddyListings() = default;

void CRKBuddyListings::Removed(const CString& path) {
  const std::u16string pathKey = RelationBuddiesPathKey(path);
  for (auto& [key, listing] : m_data->listings)
    if (auto found = listing.byPath.find(pathKey); found != listing.byPath.end())
      listing.entries[found->second].gone = true;
}

void CRKBuddyListings::Added(const CString& path) {
  CString name;
  const CString folder = m_data->Folder(path, &name);
  const std::u16string pathKey = RelationBuddiesPathKey(path);
  for (auto& [key, listing] : m_data->listings) {
    if (auto found = listing.byPath.find(pathKey); found != listing.byPath.end()) {
      // Back under the name it had, or under another case of it.
      listing.entries[found->second].gone = false;
      listing.Rename(found->second, name, path);
    } else if (listing.Covers(folder)) {
      listing.Add(name, path);
    }
  }
}

std::vector<CString> CRKBuddyListings::Matching(const CString& folder, DWORD loadFlags, int depth,
                                                const CString& expression) {
  std::vector<CString> paths;
  // An expression that names one file (a pattern filled with a name) is
  // answered by the upper-cased names; it is compiled only for a name
  // beyond printable ASCII.
  CString named;
  const bool whole = RelationBuddiesWholeName(expression, named);
  VXRegExp scratch;
  const VXRegExp* re = nullptr;
  auto compiled = [&]() -> const VXRegExp& {
    if (!re) re = &SData::Compiled(m_data->expressions, kRelationBuddiesKeptExpressions, expression, scratch);
    return *re;
  };
  // An expression that does not compile matches nothing, as in a load.
  if (!whole && !compiled().PatternValid()) return paths;
  const CString start = RelationBuddiesLiteralStart(expression);
  SData::SListing& listing = m_data->Get(folder, loadFlags, depth);
  auto matches = [&](const SData::SEntry& entry) {
    if (whole && RelationBuddiesPlainName(entry.name)) return entry.upper == named;
    if (!start.IsEmpty() && RelationBuddiesCannotStartWith(entry.upper, start)) return false;
    return compiled().Match(entry.name.GetString()) == VXRegExp::ReMatch;
  };
  for (size_t at : whole ? listing.Named(named) : listing.Candidates(start)) {
    const SData::SEntry& entry = listing.entries[at];
    if (!entry.gone && matches(entry)) paths.push_back(entry.full);
  }
  return paths;
}

bool CRKBuddyListings::MasterMatches(const CString& pattern, const CString& name) {
  // An empty pattern compiled for one call matches every name; a set one matches none.
  if (pattern.IsEmpty())
    return VXRegExp::MatchPattern(pattern.GetString(), name.GetString(), false) == VXRegExp::ReMatch;
  VXRegExp scratch;
  return SData::Compiled(m_data->masters, std::numeric_limits<size_t>::max(), pattern, scratch)
             .Match(name.GetString()) == VXRegExp::ReMatch;
}

UINT CRKBuddyListings::FileOid(CRKEngine5& engine, const CString& path) {
  CString name;
  const CString folder = m_data->Folder(path, &name);
  UINT& id = m_data->folderOids[folder];
  if (id == 0) id = engine.GetFolderOid(folder, nullptr, 0);
  if (id == 0) return 0;
  return engine.Catalog().LookupFile(name, id);
}

bool CRKBuddyListings::Exists(const CString& path) {
  const SData::SListing& listing = m_data->Get(m_data->Folder(path), 0, 0);
  const auto found = listing.byPath.find(RelationBuddiesPathKey(path));
  return found != listing.byPath.end() && !listing.entries[found->second].gone;
}

// ---- the lookups

bool CRKRelationManager::GetBuddyFiles(UINT fileId, std::vector<SBuddy>& buddies, UINT flags) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::GetBuddyFiles", __LINE__,
                                  kRelationBuddiesSource);
  buddies.clear();
  return rk::GuardedStep(m_engine->Log(), __LINE__,
                         [&] { return InnerGetBuddyFiles(fileId, buddies, flags, nullptr); });
}

bool CRKRelationManager::GetBuddyFiles(UINT fileId, std::vector<SBuddy>& buddies, UINT flags,
                                       CRKBuddyListings& listings) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::GetBuddyFiles", __LINE__,
                                  kRelationBuddiesSource);
  buddies.clear();
  return rk::GuardedStep(m_engine->Log(), __LINE__,
                         [&] { return InnerGetBuddyFiles(fileId, buddies, flags, &listings); });
}

bool CRKRelationManager::InnerGetBuddyFiles(UINT fileId, std::vector<SBuddy>& buddies, UINT flags,
                                            CRKBuddyListings* listings) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::InnerGetBuddyFiles", __LINE__,
                                  kRelationBuddiesSource);
  if (std::any_of(buddies.begin(), buddies.end(), [&](const SBuddy& b) { return b.Master == fileId; })) return true;
  CRKCatFile5 record;
  CRKURI location;
  if (m_engine->Catalog().LookupFile(fileId, record) != kRelationBuddiesSuccess ||
      m_engine->Catalog().GetFileURI(fileId, location) != kRelationBuddiesSuccess)
    return false;
  const CString name = record.Properties().Name;
  std::vector<SBuddy> added;
  const std::shared_ptr<const SRelationDefList> defs = Defs();
  for (const SRelationDef& def : *defs) {
    if (!(def.Flags & SRelationDef::eFlagEnabled) || def.Type != eRelationBuddy) continue;
    const bool master = listings ? listings->MasterMatches(def.MasterPattern, name)
                                 : VXRegExp::MatchPattern(def.MasterPattern.GetString(), name.GetString(), false) ==
                                       VXRegExp::ReMatch;
    if (!master) continue;
    const CString pattern = FillVersionPattern(name, def);
    CBitVector scope;
    std::vector<CString> paths;
    GetSearchScope(fileId, true, def, scope, &paths);
    const DWORD loadFlags = def.SearchScope & SRelationDef::eScopeSubfolders;
    for (const CString& path : paths) {
      std::vector<CString> found;
      if (listings) {
        found = listings->Matching(path, loadFlags, def.Depth, pattern);
      } else {
        VXFSFolder snapshot;
        snapshot.Load(nullptr, path, loadFlags, {pattern}, true, def.Depth, nullptr, nullptr);
        std::vector<VXFSFile> files;
        snapshot.Files(files, true, false);
        for (const VXFSFile& file : files) found.push_back(file.FullName());
      }
      for (const CString& full : found) {
        SBuddy buddy;
        buddy.Master = fileId;
        buddy.Location = CRKURI(full, false);
        buddy.Oid = listings ? listings->FileOid(*m_engine, full) : m_engine->GetFile(full, 0);
        if (RelationBuddiesAppend(buddies, buddy)) added.push_back(buddy);
      }
    }
  }

  CString sidecar(location.WindowsPath().c_str());
  VXFileSystem::AppendExtension(sidecar, u".xmp");
  if (listings ? listings->Exists(sidecar) : VXFileSystem::FileExistsStatic(sidecar)) {
    bool report = true;
    if (flags & eBuddySidecarIfSeparate) {
      SVXPIMetadataInfo::SOptions options;
      m_engine->GetMDOptions(VXFileSystem::GetExtFromFileName(name), options);
      if (options.WriteXMP() && (options.User & kRelationBuddiesSidecarUser) == 0) report = false;
    }
    if (report) {
      SBuddy buddy;
      buddy.Master = fileId;
      buddy.Location = CRKURI(sidecar, false);
      buddy.Sidecar = true;
      RelationBuddiesAppend(buddies, buddy);
    }
  }

  if (flags & eBuddyRecursive)
    for (const SBuddy& buddy : added)
      if (buddy.Oid != 0 && !InnerGetBuddyFiles(buddy.Oid, buddies, flags, listings)) return false;
  return true;
}
