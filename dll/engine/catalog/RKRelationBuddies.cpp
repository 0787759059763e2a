// Buddy files of a file found on disk by the enabled buddy definitions whose
// master pattern the file's name matches, with the file's XMP sidecar, and
// on request the buddies of those buddies.
#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <functional>
#include <limits>
#include <map>
#include <memory>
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

// Whether the character stands for itself in an expression, and folds plainly.
bool RelationBuddiesPlainChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
}

// The characters an expression starts with that every match must start with
// (after its "^"), upper-cased; empty when it does not start so plainly. Only
// letters, digits and "_" or "-" count, whose case folding is plain.
CString RelationBuddiesLiteralStart(const CString& expression) {
  CString start;
  const int length = expression.GetLength();
  if (length == 0 || expression[0] != u'^') return start;
  int at = 1;
  while (at < length && RelationBuddiesPlainChar(expression[at])) ++at;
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
bool RelationBuddiesPlainName(std::u16string_view name) {
  return std::all_of(name.begin(), name.end(), [](char16_t c) { return c >= 0x20 && c <= 0x7E; });
}

// The characters VXRegExp::Escape escapes, each of which an expression
// takes literally after a backslash.
constexpr std::u16string_view kRelationBuddiesSpecial = u"$()*+.?[\\]^{|}";

// The one name an expression "^...$" of printable ASCII matches, its special
// characters escaped as VXRegExp::Escape writes them (as a pattern filled
// with a file's name is), upper-cased; false for any other expression.
bool RelationBuddiesWholeName(const CString& expression, CString& upper) {
  const int length = expression.GetLength();
  if (length < 2 || expression[0] != u'^' || expression[length - 1] != u'$') return false;
  std::u16string name;
  for (int at = 1; at < length - 1; ++at) {
    char16_t c = expression[at];
    if (c == u'\\') {
      // "\$" at the end escapes the anchor itself.
      if (at + 1 >= length - 1) return false;
      c = expression[++at];
      if (kRelationBuddiesSpecial.find(c) == std::u16string_view::npos) return false;
    } else if (c < 0x20 || c > 0x7E || kRelationBuddiesSpecial.find(c) != std::u16string_view::npos) {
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

// The characters every match of an expression must end with (before its
// final "$"), upper-cased; empty when it does not end so plainly. Only
// letters, digits, "_", "-" and the escaped special characters count, and
// only in an expression without alternatives, inline options, quoting or
// other escapes, which could make the end optional or literal. alone tells
// whether the expression is that end and its "$" alone.
CString RelationBuddiesLiteralEnd(const CString& expression, bool& alone) {
  alone = false;
  const std::u16string_view view(expression.GetString(), static_cast<size_t>(expression.GetLength()));
  if (view.find(u'|') != std::u16string_view::npos || view.find(u"(?") != std::u16string_view::npos ||
      view.find(u"\\Q") != std::u16string_view::npos)
    return CString();
  // Each character as a literal (0 for any other item), the last one the anchor.
  std::u16string literals;
  bool anchored = false;
  for (size_t at = 0; at < view.size(); ++at) {
    const char16_t c = view[at];
    anchored = false;
    if (c == u'\\') {
      // Other escapes may take the characters after them ("\x24" is a "$").
      if (at + 1 >= view.size() || kRelationBuddiesSpecial.find(view[at + 1]) == std::u16string_view::npos)
        return CString();
      literals.push_back(view[++at]);
      continue;
    }
    anchored = c == u'$';
    literals.push_back(RelationBuddiesPlainChar(c) ? c : u'\0');
  }
  if (!anchored) return CString();
  literals.pop_back();
  const size_t start = literals.find_last_of(u'\0');
  alone = start == std::u16string::npos;
  CString end(literals.substr(alone ? 0 : start + 1));
  end.MakeUpper();
  return end;
}

// Whether the name in printable ASCII upper-cases to the upper-cased text.
bool RelationBuddiesUpperEquals(std::u16string_view name, std::u16string_view upper) {
  if (name.size() != upper.size()) return false;
  for (size_t at = 0; at < name.size(); ++at) {
    const char16_t c = name[at] >= u'a' && name[at] <= u'z' ? char16_t(name[at] - (u'a' - u'A')) : name[at];
    if (c != upper[at]) return false;
  }
  return true;
}

size_t RelationBuddiesHash(std::u16string_view text) { return std::hash<std::u16string_view>()(text); }

// The numbers of a listing's entries by the hash of a text of each (open
// addressing): every entry of one hash is found, the caller compares texts.
class RelationBuddiesIndex {
 public:
  void Insert(size_t hash, uint32_t entry) {
    if ((m_used + 1) * 2 > m_slots.size()) Grow();
    Place(hash, entry);
    ++m_used;
  }
  void Erase(size_t hash, uint32_t entry) {
    if (m_slots.empty()) return;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask; m_slots[at].entry != kEmpty; at = (at + 1) & mask)
      if (m_slots[at].entry == entry) {
        m_slots[at].entry = kErased;
        return;
      }
  }
  template <typename Visit>
  void ForEach(size_t hash, Visit visit) const {
    if (m_slots.empty()) return;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask; m_slots[at].entry != kEmpty; at = (at + 1) & mask)
      if (m_slots[at].entry != kErased && m_slots[at].hash == hash) visit(m_slots[at].entry);
  }

 private:
  static constexpr uint32_t kEmpty = std::numeric_limits<uint32_t>::max();
  static constexpr uint32_t kErased = kEmpty - 1;
  struct Slot {
    size_t hash = 0;
    uint32_t entry = kEmpty;
  };
  void Place(size_t hash, uint32_t entry) {
    const size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    while (m_slots[at].entry != kEmpty) at = (at + 1) & mask;
    m_slots[at] = Slot{hash, entry};
  }
  void Grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(std::max<size_t>(64, old.size() * 2), Slot{});
    m_used = 0;
    for (const Slot& slot : old)
      if (slot.entry < kErased) {
        Place(slot.hash, slot.entry);
        ++m_used;
      }
  }
  std::vector<Slot> m_slots;
  size_t m_used = 0;  // filled and erased slots
};

// Compiled expressions an operation keeps by their text; more are compiled
// for their one use.
constexpr size_t kRelationBuddiesKeptExpressions = 64;

}  // namespace

struct CRKBuddyListings::SData {
  static std::u16string_view View(const CString& text) {
    return std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength()));
  }
  // Texts in code-unit order, case kept.
  struct TextLess {
    bool operator()(const CString& a, const CString& b) const { return View(a) < View(b); }
  };
  // One file of a listing: its texts lie in the listing's buffers, so that a
  // listing of many files is a few blocks to build and to free.
  struct SEntry {
    uint32_t fullAt = 0, fullLength = 0;  // the full path, in texts
    uint32_t nameAt = 0, nameLength = 0;  // the name, in texts (most often the end of the full path)
    uint32_t foldAt = 0, foldLength = 0;  // the full path as RelationBuddiesPathKey gives it, in folds
    uint32_t foldNameAt = 0, foldNameLength = 0;  // the name so folded, in folds
    bool plain = false;                           // the name holds printable ASCII alone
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
  struct SListing {
    CString root;  // in folder form
    std::u16string rootFold;
    DWORD loadFlags = 0;
    int depth = 0;
    std::vector<SEntry> entries;
    std::u16string texts;
    std::u16string folds;
    // By the folded full path (the first entry of a path keeps it), and by
    // the folded name (every entry of a name).
    RelationBuddiesIndex byPath;
    RelationBuddiesIndex byName;
    // The entries whose name ever held a character other than printable
    // ASCII: only the expression itself tells whether it matches them.
    std::vector<size_t> odd;
    // Built on the first literal start looked for, as most lookups name one
    // file or only ask whether paths exist.
    bool indexed = false;
    std::vector<CString> uppers;  // each entry's name upper-cased, once indexed
    std::set<std::pair<CString, size_t>, UpperLess> byUpper;
    // The entries whose upper-cased name ever held a character beyond
    // ASCII: a literal start cannot rule them out.
    std::vector<size_t> wide;

    std::u16string_view Name(const SEntry& entry) const {
      return std::u16string_view(texts).substr(entry.nameAt, entry.nameLength);
    }
    std::u16string_view Full(const SEntry& entry) const {
      return std::u16string_view(texts).substr(entry.fullAt, entry.fullLength);
    }
    std::u16string_view Fold(const SEntry& entry) const {
      return std::u16string_view(folds).substr(entry.foldAt, entry.foldLength);
    }
    std::u16string_view FoldName(const SEntry& entry) const {
      return std::u16string_view(folds).substr(entry.foldNameAt, entry.foldNameLength);
    }

    // The entry of the folded path, or entries.size().
    size_t Find(std::u16string_view folded, size_t hash) const {
      size_t found = entries.size();
      byPath.ForEach(hash, [&](uint32_t at) {
        if (at < found && Fold(entries[at]) == folded) found = at;
      });
      return found;
    }
    void Index(size_t at) {
      if (!indexed) return;
      const SEntry& entry = entries[at];
      CString upper(Name(entry));
      upper.MakeUpper();
      const std::u16string_view view = View(upper);
      if (std::any_of(view.begin(), view.end(), [](char16_t c) { return c >= 0x80; })) wide.push_back(at);
      byUpper.emplace(upper, at);
      uppers[at] = std::move(upper);
    }
    void EnsureIndexed() {
      if (indexed) return;
      indexed = true;
      uppers.resize(entries.size());
      for (size_t at = 0; at < entries.size(); ++at) Index(at);
    }
    // The entry's texts set to the name and full path, folded once.
    void Describe(SEntry& entry, std::u16string_view name, std::u16string_view full) {
      entry.fullAt = static_cast<uint32_t>(texts.size());
      entry.fullLength = static_cast<uint32_t>(full.size());
      texts.append(full);
      // A name at the end of its path after a backslash, as listed names lie.
      const bool tail = name.size() < full.size() && full.ends_with(name) &&
                        full[full.size() - name.size() - 1] == u'\\' &&
                        name.find(u'\\') == std::u16string_view::npos;
      entry.nameLength = static_cast<uint32_t>(name.size());
      if (tail) {
        entry.nameAt = static_cast<uint32_t>(entry.fullAt + full.size() - name.size());
      } else {
        entry.nameAt = static_cast<uint32_t>(texts.size());
        texts.append(name);
      }
      entry.foldAt = static_cast<uint32_t>(folds.size());
      plat::AppendFoldForCompare(full, folds);
      entry.foldLength = static_cast<uint32_t>(folds.size() - entry.foldAt);
      if (tail) {
        // Folding keeps the backslash before the name, and folds the name as it stands.
        const size_t slash = std::u16string_view(folds).substr(entry.foldAt, entry.foldLength).rfind(u'\\');
        entry.foldNameAt = static_cast<uint32_t>(entry.foldAt + slash + 1);
        entry.foldNameLength = static_cast<uint32_t>(entry.foldLength - slash - 1);
      } else {
        entry.foldNameAt = static_cast<uint32_t>(folds.size());
        plat::AppendFoldForCompare(name, folds);
        entry.foldNameLength = static_cast<uint32_t>(folds.size() - entry.foldNameAt);
      }
      entry.plain = RelationBuddiesPlainName(name);
    }
    void Add(std::u16string_view name, std::u16string_view full) {
      const uint32_t at = static_cast<uint32_t>(entries.size());
      SEntry& entry = entries.emplace_back();
      Describe(entry, name, full);
      byPath.Insert(RelationBuddiesHash(Fold(entry)), at);
      byName.Insert(RelationBuddiesHash(FoldName(entry)), at);
      if (!entry.plain) odd.push_back(at);
      if (indexed) {
        uppers.emplace_back();
        Index(at);
      }
    }
    // The entry at the index under another name (another case of it).
    void Rename(size_t at, std::u16string_view name, std::u16string_view full) {
      SEntry& entry = entries[at];
      if (Name(entry) == name && Full(entry) == full) return;
      byPath.Erase(RelationBuddiesHash(Fold(entry)), static_cast<uint32_t>(at));
      byName.Erase(RelationBuddiesHash(FoldName(entry)), static_cast<uint32_t>(at));
      if (indexed) byUpper.erase({uppers[at], at});
      Describe(entry, name, full);
      byPath.Insert(RelationBuddiesHash(Fold(entry)), static_cast<uint32_t>(at));
      byName.Insert(RelationBuddiesHash(FoldName(entry)), static_cast<uint32_t>(at));
      if (!entry.plain) odd.push_back(at);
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
    // ASCII, in listing order: those whose name folds as it does (a name in
    // printable ASCII upper-cases to it exactly then), and those that only
    // the expression can decide.
    std::vector<size_t> Named(const CString& upper) {
      const std::u16string folded = RelationBuddiesPathKey(upper);
      std::vector<size_t> found(odd);
      byName.ForEach(RelationBuddiesHash(folded), [&](uint32_t at) {
        if (FoldName(entries[at]) == folded) found.push_back(at);
      });
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
      return found;
    }
    // Whether a load of the listing's scope reaches the folder (in folder form).
    // The folded folder must start with the folded root for its start to
    // equal the root ignoring case (folding goes code point by code point).
    bool Covers(const CString& folder, std::u16string_view foldedFolder) const {
      if (View(folder) == View(root)) return true;
      if (!foldedFolder.starts_with(rootFold)) return false;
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
  // The listings by their folded roots, each root's by load flags and depth.
  std::map<std::u16string, std::vector<std::unique_ptr<SListing>>, std::less<>> listings;
  // The master patterns compiled once for the operation's files, with the
  // literal end each match must have.
  struct SMaster {
    VXRegExp re;
    CString end;
    bool endAlone = false;  // the pattern is its end and "$"
  };
  std::map<CString, SMaster, TextLess> masters;
  // The ids of the catalogued folders the files looked up lie in, by path.
  std::map<CString, UINT, TextLess> folderOids;
  // A folder of the paths looked up, as VXFileSystem::GetPathFromFileName
  // gives it, with its plain listing and catalogued id once asked for.
  struct SFolder {
    CString path;
    SListing* listing = nullptr;
    UINT oid = 0;
  };
  // The folders by the text before a name that does not change them.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view text) const { return RelationBuddiesHash(text); }
  };
  std::unordered_map<std::u16string, SFolder, TextHash, std::equal_to<>> folders;
  // The paths of the catalogued folders the search scopes hold, by id (a
  // file operation renames no folder).
  std::map<UINT, CString> scopePaths;
  // Reused for the folded path of each look-up, and the folded folder of an added path.
  std::u16string folded;
  std::u16string foldedFolder;

  // The path's folder and name, as VXFileSystem::GetPathFromFileName and
  // GetNameExtFromFileName give them; each folder split once. The folder
  // is kept for the operation when its text alone decides it, else null.
  SFolder* Folder(const CString& path, CString& folder, std::u16string_view* name = nullptr,
                  CString* nameKept = nullptr) {
    const std::u16string_view view = View(path);
    const size_t last = view.rfind(u'\\');
    if (last == std::u16string_view::npos || !RelationBuddiesKeptName(view.substr(last + 1)) ||
        !RelationBuddiesAbsolute(view.substr(0, last + 1))) {
      if (name) {
        *nameKept = VXFileSystem::GetNameExtFromFileName(path);
        *name = View(*nameKept);
      }
      folder = VXFileSystem::GetPathFromFileName(path);
      return nullptr;
    }
    if (name) *name = view.substr(last + 1);
    auto found = folders.find(view.substr(0, last + 1));
    if (found == folders.end())
      found = folders.emplace(std::u16string(view.substr(0, last + 1)), SFolder{VXFileSystem::GetPathFromFileName(path)})
                  .first;
    return &found->second;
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
    folded.clear();
    plat::AppendFoldForCompare(View(root), folded);
    auto found = listings.find(std::u16string_view(folded));
    if (found == listings.end()) found = listings.emplace(folded, std::vector<std::unique_ptr<SListing>>()).first;
    for (const std::unique_ptr<SListing>& held : found->second)
      if (held->loadFlags == loadFlags && held->depth == depth) return *held;
    auto listing = std::make_unique<SListing>();
    listing->root = root;
    listing->rootFold = found->first;
    listing->loadFlags = loadFlags;
    listing->depth = depth;
    if (!(loadFlags & VXFSFolder::LoadRecursive)) {
      // One folder: its files' names are all the lookups use, without the
      // status of each that a load reads.
      plat::FolderFileNames names;
      plat::ListFolderFileNames(View(root), names);
      const size_t length = names.names.size() * static_cast<size_t>(root.GetLength()) + names.text.size();
      listing->entries.reserve(names.names.size());
      listing->texts.reserve(length);
      listing->folds.reserve(length);
      std::u16string full(View(root));
      for (size_t at = 0; at < names.names.size(); ++at) {
        full.resize(static_cast<size_t>(root.GetLength()));
        full += names.Name(at);
        listing->Add(names.Name(at), full);
      }
    } else {
      // Every file of the scope, as a load with the lookup's own expression
      // walks it; the expression is applied to the names afterwards.
      VXFSFolder snapshot;
      snapshot.Load(nullptr, root, loadFlags, {CString(u"*.*")}, false, depth, nullptr, nullptr);
      std::vector<VXFSFile> files;
      snapshot.Files(files, true, false);
      listing->entries.reserve(files.size());
      for (const VXFSFile& file : files) listing->Add(View(file.Name()), View(file.FullName()));
    }
    found->second.push_back(std::move(listing));
    return *found->second.back();
  }
  // The plain listing of the path's folder.
  SListing& PlainListing(const CString& path) {
    CString folder;
    SFolder* kept = Folder(path, folder);
    if (!kept) return Get(folder, 0, 0);
    if (!kept->listing) kept->listing = &Get(kept->path, 0, 0);
    return *kept->listing;
  }
  // The path folded into the reused text, with its hash.
  size_t Fold(const CString& path) {
    folded.clear();
    plat::AppendFoldForCompare(View(path), folded);
    return RelationBuddiesHash(folded);
  }
};

CRKBuddyListings::CRKBuddyListings() : m_data(std::make_unique<SData>()) {}
CRKBuddyListings::~CRKBuddyListings() = default;

void CRKBuddyListings::Removed(const CString& path) {
  const size_t hash = m_data->Fold(path);
  for (auto& [root, held] : m_data->listings)
    for (const std::unique_ptr<SData::SListing>& listing : held)
      if (const size_t at = listing->Find(m_data->folded, hash); at < listing->entries.size())
        listing->entries[at].gone = true;
}

void CRKBuddyListings::Added(const CString& path) {
  CString computed, nameKept;
  std::u16string_view name;
  const SData::SFolder* kept = m_data->Folder(path, computed, &name, &nameKept);
  const CString& folder = kept ? kept->path : computed;
  std::u16string& foldedFolder = m_data->foldedFolder;
  foldedFolder.clear();
  plat::AppendFoldForCompare(SData::View(folder), foldedFolder);
  const size_t hash = m_data->Fold(path);
  for (auto& [root, held] : m_data->listings)
    for (const std::unique_ptr<SData::SListing>& listing : held) {
      if (const size_t at = listing->Find(m_data->folded, hash); at < listing->entries.size()) {
        // Back under the name it had, or under another case of it.
        listing->entries[at].gone = false;
        listing->Rename(at, name, SData::View(path));
      } else if (listing->Covers(folder, foldedFolder)) {
        listing->Add(name, SData::View(path));
      }
    }
}

std::vector<CString> CRKBuddyListings::Matching(const CString& folder, DWORD loadFlags, int depth,
                                                const CString& expression) {
  std::vector<CString> paths;
  // An expression that names one file (a pattern filled with a name) is
  // answered by the names' folded forms; it is compiled only for a name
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
  const CString start = whole ? CString() : RelationBuddiesLiteralStart(expression);
  SData::SListing& listing = m_data->Get(folder, loadFlags, depth);
  auto matches = [&](size_t at) {
    const SData::SEntry& entry = listing.entries[at];
    if (whole && entry.plain) return RelationBuddiesUpperEquals(listing.Name(entry), SData::View(named));
    if (!start.IsEmpty() && RelationBuddiesCannotStartWith(listing.uppers[at], start)) return false;
    return compiled().Match(CString(listing.Name(entry)).GetString()) == VXRegExp::ReMatch;
  };
  for (size_t at : whole ? listing.Named(named) : listing.Candidates(start))
    if (!listing.entries[at].gone && matches(at)) paths.emplace_back(listing.Full(listing.entries[at]));
  return paths;
}

bool CRKBuddyListings::MasterMatches(const CString& pattern, const CString& name) {
  // An empty pattern compiled for one call matches every name; a set one matches none.
  if (pattern.IsEmpty())
    return VXRegExp::MatchPattern(pattern.GetString(), name.GetString(), false) == VXRegExp::ReMatch;
  auto found = m_data->masters.find(pattern);
  if (found == m_data->masters.end()) {
    found = m_data->masters.emplace(pattern, SData::SMaster{}).first;
    found->second.re.SetPattern(pattern.GetString(), false);
    found->second.end = RelationBuddiesLiteralEnd(pattern, found->second.endAlone);
  }
  const SData::SMaster& master = found->second;
  // A name in printable ASCII that does not end with the literal end
  // cannot match: without case, such a name folds as plainly as the end.
  // One that does matches a pattern that is that end alone ("$" meets the
  // name's end, with no line break in it).
  if (!master.end.IsEmpty() && RelationBuddiesPlainName(SData::View(name))) {
    const std::u16string_view view = SData::View(name);
    const std::u16string_view end = SData::View(master.end);
    if (view.size() < end.size() || !RelationBuddiesUpperEquals(view.substr(view.size() - end.size()), end))
      return false;
    if (master.endAlone) return true;
  }
  return master.re.Match(name.GetString()) == VXRegExp::ReMatch;
}

UINT CRKBuddyListings::FileOid(CRKEngine5& engine, const CString& path) {
  CString folder, nameKept;
  std::u16string_view name;
  SData::SFolder* kept = m_data->Folder(path, folder, &name, &nameKept);
  UINT& id = kept ? kept->oid : m_data->folderOids[folder];
  if (id == 0) id = engine.GetFolderOid(kept ? kept->path : folder, nullptr, 0);
  if (id == 0) return 0;
  return engine.Catalog().LookupFile(CString(name), id);
}

bool CRKBuddyListings::Exists(const CString& path) {
  const SData::SListing& listing = m_data->PlainListing(path);
  const size_t hash = m_data->Fold(path);
  const size_t at = listing.Find(m_data->folded, hash);
  return at < listing.entries.size() && !listing.entries[at].gone;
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
    GetSearchScope(fileId, true, def, scope, &paths, listings ? &listings->m_data->scopePaths : nullptr);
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
