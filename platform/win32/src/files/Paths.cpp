// The mapping between Windows paths and POSIX paths, and the current folder.
#include "win32/Paths.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>

#include "files/FileTimes.h"
#include "files/FolderNameIndex.h"
#include "files/MappedPath.h"
#include "files/NameForms.h"
#include "win32/Crt.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace plat {
namespace {

using DriveMappings = std::vector<DriveMapping>;

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c; }

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (AsciiUpper(s[i]) != AsciiUpper(prefix[i])) return false;
  return true;
}

bool EqualNoCase(const std::u16string& a, const std::u16string& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

bool HasUnpairedSurrogate(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        ++i;
        continue;
      }
      return true;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) return true;
  }
  return false;
}

// The characters Windows refuses in a name of a path (NUL included), whose
// backslashes separate its names.
bool IsForbiddenNameChar(char16_t c) { return c != u'\\' && detail::IsRefusedInName(c); }

// No unit a name may not hold, and no surrogate: what nearly every path's
// names are, told by one test a unit.
bool IsPlainText(std::u16string_view text) {
  // The units below 64 that IsForbiddenNameChar refuses ('|' is above).
  constexpr uint64_t kForbiddenBelow64 = 0xFFFFFFFFull | 1ull << '<' | 1ull << '>' | 1ull << ':' | 1ull << '"' |
                                         1ull << '?' | 1ull << '*';
  for (char16_t c : text) {
    if (c < 64 ? (kForbiddenBelow64 >> c) & 1 : c == u'|' || (c >= 0xD800 && c <= 0xDFFF)) return false;
  }
  return true;
}

bool HasForbiddenNameChar(std::u16string_view name) {
  for (char16_t c : name)
    if (IsForbiddenNameChar(c)) return true;
  return false;
}

std::vector<std::u16string_view> SplitSkipEmpty(std::u16string_view s, char16_t sep) {
  std::vector<std::u16string_view> out;
  size_t i = 0;
  while (i <= s.size()) {
    size_t e = s.find(sep, i);
    if (e == std::u16string_view::npos) e = s.size();
    if (e > i) out.push_back(s.substr(i, e - i));
    i = e + 1;
  }
  return out;
}

// The Windows side of a table entry: "X:" (letter upper-cased) or
// "\\server\share"; a trailing backslash is allowed. Empty when malformed.
std::u16string ParseWindowsRoot(std::u16string_view text) {
  std::u16string w(text);
  for (auto& c : w)
    if (c == u'/') c = u'\\';
  if (w.size() == 3 && w[2] == u'\\') w.pop_back();
  if (w.size() == 2 && IsAsciiLetter(w[0]) && w[1] == u':') return {AsciiUpper(w[0]), u':'};
  if (w.size() > 2 && w[0] == u'\\' && w[1] == u'\\') {
    if (w.back() == u'\\') w.pop_back();
    std::u16string_view rest = std::u16string_view(w).substr(2);
    size_t sep = rest.find(u'\\');
    if (sep == std::u16string_view::npos) return {};
    std::u16string_view server = rest.substr(0, sep), share = rest.substr(sep + 1);
    if (server.empty() || share.empty() || share.find(u'\\') != std::u16string_view::npos) return {};
    if (HasForbiddenNameChar(server) || HasForbiddenNameChar(share)) return {};
    if (HasUnpairedSurrogate(w)) return {};
    return w;
  }
  return {};
}

// The POSIX side: absolute, repeated slashes collapsed, no trailing slash
// ("" for the root), no "." or ".." components. nullopt when malformed.
std::optional<std::string> ParsePosixRoot(std::u16string_view text) {
  if (text.empty() || text[0] != u'/' || HasUnpairedSurrogate(text)) return std::nullopt;
  std::string out;
  for (std::u16string_view comp : SplitSkipEmpty(text, u'/')) {
    if (comp == u"." || comp == u".." || comp.find(u'\0') != std::u16string_view::npos) return std::nullopt;
    out += '/';
    out += ToUtf8(comp);
  }
  return out;
}

bool ParseTable(std::u16string_view tableText, DriveMappings& out) {
  DriveMappings t{{u"C:", std::string()}};
  bool cMapped = false;
  for (std::u16string_view entry : SplitSkipEmpty(tableText, u';')) {
    size_t eq = entry.find(u'=');
    if (eq == std::u16string_view::npos) return false;
    std::u16string win = ParseWindowsRoot(entry.substr(0, eq));
    std::optional<std::string> posix = ParsePosixRoot(entry.substr(eq + 1));
    if (win.empty() || !posix) return false;
    if (win == u"C:") {
      if (cMapped) return false;
      cMapped = true;
      t[0].posix = *posix;
      continue;
    }
    for (const DriveMapping& m : t)
      if (EqualNoCase(m.windows, win)) return false;
    t.push_back({std::move(win), std::move(*posix)});
  }
  out = std::move(t);
  return true;
}

std::mutex g_tableMutex;
std::shared_ptr<const DriveMappings> g_table;  // null until first use
// The table in force, for the mappings that ask for it at every path: a
// load, without the lock, a reference count or a thread-local. Every table
// ever in force stays alive (g_tablesBefore), so a mapping that read the
// pointer just before another table was set reads a whole one.
std::atomic<const DriveMappings*> g_tableInForce{nullptr};
std::vector<std::shared_ptr<const DriveMappings>> g_tablesBefore;

std::shared_ptr<const DriveMappings> CurrentTable() {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  if (!g_table) {
    DriveMappings t{{u"C:", std::string()}};
    if (const char* env = std::getenv("ORVIDA_DRIVES"); env && *env) {
      if (!IsValidUtf8(env) || !ParseTable(FromUtf8(env), t)) {
        std::fprintf(stderr, "ORVIDA_DRIVES is malformed and is ignored: only C: is mapped\n");
        t = {{u"C:", std::string()}};
      }
    }
    g_table = std::make_shared<const DriveMappings>(std::move(t));
    g_tableInForce.store(g_table.get(), std::memory_order_release);
  }
  return g_table;
}

// The table as CurrentTable gives it. What it returns holds for the process.
const DriveMappings& TableInForce() {
  if (const DriveMappings* table = g_tableInForce.load(std::memory_order_acquire)) return *table;
  return *CurrentTable();
}

// The root of a normalised path: "X:" or "\\server\share".
std::u16string_view RootOf(std::u16string_view norm) {
  if (norm.size() >= 2 && norm[1] == u':') return norm.substr(0, 2);
  size_t e = norm.find(u'\\', 2);
  if (e == std::u16string_view::npos) return norm;
  size_t e2 = norm.find(u'\\', e + 1);
  return e2 == std::u16string_view::npos ? norm : norm.substr(0, e2);
}

bool IsRootFolder(std::u16string_view norm) {
  std::u16string_view root = RootOf(norm);
  return norm.size() <= root.size() + 1;
}

// Folder form of the current folder: no trailing backslash, except a root which keeps one.
std::u16string CurrentFolderForm(std::u16string norm) {
  if (IsRootFolder(norm)) {
    if (norm.back() != u'\\') norm += u'\\';
  } else if (norm.back() == u'\\') {
    norm.pop_back();
  }
  return norm;
}

std::mutex g_curMutex;
std::u16string g_cur;  // empty until first use

std::u16string InitialCurrentFolder() {
  std::u16string result = u"C:\\";
  if (char* cwd = ::getcwd(nullptr, 0)) {
    if (auto w = ToWindowsPath(cwd)) result = CurrentFolderForm(*w);
    std::free(cwd);
  }
  return result;
}

std::u16string NormalizeAbsolute(std::u16string_view p);

// The folder relative paths are taken against: the given one (absolute,
// normalised to current-folder form), else the current folder.
std::u16string CurrentFrom(std::u16string_view given) {
  if (!given.empty()) {
    std::u16string p(given);
    for (auto& c : p)
      if (c == u'/') c = u'\\';
    bool absolute = (p.size() >= 3 && IsAsciiLetter(p[0]) && p[1] == u':' && p[2] == u'\\') ||
                    (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\');
    if (absolute) {
      std::u16string norm = NormalizeAbsolute(p);
      if (!norm.empty()) return CurrentFolderForm(std::move(norm));
    }
  }
  return CurrentFolder();
}

// "X:" + remainder for a drive-relative path ("D:foo", "D:").
std::u16string NormalizeDriveRelative(std::u16string_view p, const std::u16string& cur) {
  std::u16string base;
  if (cur.size() >= 2 && cur[1] == u':' && AsciiUpper(cur[0]) == AsciiUpper(p[0]))
    base = cur;
  else
    base = std::u16string(p.substr(0, 2)) + u'\\';
  std::u16string_view rest = p.substr(2);
  if (rest.empty()) return NormalizeAbsolute(base);
  if (base.back() != u'\\') base += u'\\';
  return NormalizeAbsolute(base + std::u16string(rest));
}

// p has backslashes only and starts with "X:\" or "\\".
std::u16string NormalizeAbsolute(std::u16string_view p) {
  std::u16string root;
  std::u16string_view rest;
  if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') {
    size_t e = p.find(u'\\', 2);
    if (e == std::u16string_view::npos || e == 2) return {};  // no server, or no share
    size_t s2 = e + 1;
    size_t e2 = p.find(u'\\', s2);
    if (e2 == std::u16string_view::npos) e2 = p.size();
    if (e2 == s2) return {};  // empty share
    root = std::u16string(p.substr(0, e2));
    rest = p.substr(e2);
  } else {
    root = std::u16string(p.substr(0, 2));
    rest = p.substr(2);
  }
  bool trailing = !rest.empty() && rest.back() == u'\\';
  std::vector<std::u16string_view> comps;
  for (std::u16string_view c : SplitSkipEmpty(rest, u'\\')) {
    if (c == u".") continue;
    if (c == u"..") {
      if (!comps.empty()) comps.pop_back();
      continue;
    }
    comps.push_back(c);
  }
  // Windows drops trailing dots and spaces of the last name unless a
  // backslash follows it.
  if (!trailing && !comps.empty()) {
    std::u16string_view& last = comps.back();
    size_t n = last.size();
    while (n > 0 && (last[n - 1] == u'.' || last[n - 1] == u' ')) --n;
    last = last.substr(0, n);
    if (last.empty()) {
      comps.pop_back();
      trailing = true;
    }
  }
  std::u16string out = root;
  bool unc = root[0] == u'\\';
  if (comps.empty()) {
    if (!unc || !rest.empty()) out += u'\\';
    return out;
  }
  for (std::u16string_view c : comps) {
    out += u'\\';
    out += c;
  }
  if (trailing) out += u'\\';
  return out;
}

// A path the normalisation gives back as it is: "X:\\" and names, each
// separated by one backslash, none of them "." or "..", and the last, unless
// a backslash follows it, not ending in a dot or a space. Most paths the
// callers pass are of this form, and take no copy and no split.
bool IsNormalDrivePath(std::u16string_view p) {
  if (p.size() < 3 || !IsAsciiLetter(p[0]) || p[1] != u':' || p[2] != u'\\') return false;
  // Every path asks this, most often of paths it holds: a name's units take
  // one test each, and only a name's end looks at the name.
  const auto onlyDots = [](std::u16string_view name) {
    return name == u"." || name == u"..";
  };
  size_t start = 3;  // of the current name
  for (size_t i = 3; i < p.size(); ++i) {
    const char16_t c = p[i];
    if (c > u'\\' || (c != u'\\' && c != u'/' && c != u'\0')) continue;
    if (c != u'\\') return false;
    // Neither two backslashes in a row nor "." or "..".
    if (i == start || (i - start <= 2 && onlyDots(p.substr(start, i - start)))) return false;
    start = i + 1;
  }
  // The last name (empty after a trailing backslash, or for the root): it
  // does not end in a dot (which "." and ".." do) or a space.
  return start == p.size() || (p.back() != u'.' && p.back() != u' ');
}

// Whether an ASCII entry name equals an ASCII name ignoring case; false
// (and nothing decided) when either holds anything else.
bool PathsAsciiNoCaseEqual(std::string_view entry, std::u16string_view name, bool& decided) {
  decided = false;
  for (unsigned char c : entry)
    if (c >= 0x80) return false;
  for (char16_t c : name)
    if (c >= 0x80) return false;
  decided = true;
  if (entry.size() != name.size()) return false;
  for (size_t i = 0; i < entry.size(); ++i) {
    const auto a = static_cast<char16_t>(entry[i] >= 'A' && entry[i] <= 'Z' ? entry[i] + 32 : entry[i]);
    const char16_t b = name[i] >= u'A' && name[i] <= u'Z' ? static_cast<char16_t>(name[i] + 32) : name[i];
    if (a != b) return false;
  }
  return true;
}

std::optional<std::string> FindNoCase(const std::string& dir, const std::u16string& name) {
  const std::string folder = dir.empty() ? std::string("/") : dir;
  // Inside a FolderNameScope the folder's index answers, without a listing per name.
  if (detail::FolderNameIndex* index = detail::CurrentFolderNameIndex())
    if (std::optional<std::optional<std::string>> found = detail::FindInFolderNameIndex(*index, folder, name))
      return *found;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    // Most names are ASCII: compared as they are, without a conversion per
    // entry, which made every lookup of a missing name in a large folder slow.
    bool decided = false;
    const bool same = PathsAsciiNoCaseEqual(n, name, decided);
    if (!decided && _wcsicmp(WindowsNameOf(n).c_str(), name.c_str()) != 0) continue;
    if (decided && !same) continue;
    if (!best || n < *best) best = std::string(n);
  }
  ::closedir(d);
  return best;
}

// base + the components of rest (a normalised path below its root, names
// separated by one backslash each), each taken as it exists, else the entry
// of its folder equal to it ignoring case, else (from the first one missing
// on) as given. entry (when given) keeps what the looks found of the result.
// Most paths exist as given, or lack only their last name: those take no
// split into components, which only the walk below needs.
std::string ResolveCase(const std::string& base, std::u16string_view rest, detail::MappedEntry* entry) {
  if (!rest.empty() && rest.back() == u'\\') rest.remove_suffix(1);
  // (The normalisation leaves no empty name.)
  if (rest.empty()) return base.empty() ? std::string("/") : base;
  std::string exact;
  exact.reserve(base.size() + 1 + rest.size());
  exact += base;
  exact += '/';
  const size_t relative = exact.size();
  size_t count = 1;  // of names
  // Most paths are ASCII: each unit is its byte, a backslash turned into a
  // slash as it comes. (Through locals, which a byte stored cannot change.)
  exact.resize(relative + rest.size());
  char* const out = exact.data() + relative;
  const char16_t* const in = rest.data();
  const size_t units = rest.size();
  size_t ascii = 0;
  for (; ascii < units && in[ascii] < 0x80; ++ascii) {
    const char c = static_cast<char>(in[ascii]);
    out[ascii] = c == '\\' ? '/' : c;
    count += c == '\\';
  }
  if (ascii < units) {
    // Each name's POSIX bytes (an escaped backslash is a byte of a name, so
    // the names are taken one at a time).
    exact.resize(relative);
    count = 0;
    for (size_t start = 0; start <= units;) {
      size_t end = rest.find(u'\\', start);
      if (end == std::u16string_view::npos) end = units;
      if (count++ > 0) exact += '/';
      detail::AppendPosixName(rest.substr(start, end - start), exact);
      start = end + 1;
    }
  }
  const size_t lastSep = rest.rfind(u'\\');
  const std::u16string_view last = lastSep == std::u16string_view::npos ? rest : rest.substr(lastSep + 1);
  const size_t last8Size = exact.size() - exact.rfind('/') - 1;
  std::vector<std::u16string> comps16;
  std::vector<std::string> comps8;
  const auto split = [&] {
    for (std::u16string_view c : SplitSkipEmpty(rest, u'\\')) comps16.emplace_back(c);
    std::string_view rel = std::string_view(exact).substr(relative);
    while (!rel.empty()) {
      const size_t sep = rel.find('/');
      comps8.emplace_back(rel.substr(0, sep));
      rel = sep == std::string_view::npos ? std::string_view() : rel.substr(sep + 1);
    }
  };
  const auto missing = [&](bool parentIsFolder, bool folderMissing) {
    if (!entry) return;
    entry->state = detail::MappedEntry::kMissing;
    entry->parentIsFolder = parentIsFolder;
    entry->folderMissing = folderMissing;
  };
  detail::FolderNameIndex* index = detail::CurrentFolderNameIndex();
  // The last name's folder, and (once asked) its index's answer for the name.
  // Only a path of two names or more asks for it, and then it is never empty.
  // The index takes it as a view of the path; a string of its own is made at
  // the first other use, which most paths never make.
  const std::string_view parentInPath = std::string_view(exact).substr(0, exact.size() - last8Size - 1);
  std::string parent;
  const auto parentFolder = [&]() -> const std::string& {
    if (parent.empty()) parent.assign(exact, 0, exact.size() - last8Size - 1);
    return parent;
  };
  std::optional<std::optional<std::string>> inParent;
  bool askedParent = false;
  // Whether the index of the folder above the name's folder answers for a
  // missing name (as for the name itself below) and has no entry of the
  // folder's name in any case: then neither that folder nor the name is
  // looked for.
  const auto aboveLacksFolder = [&](detail::FolderEvents events) {
    const std::string above = count > 2 ? detail::DirName(parentFolder()) : base;
    const std::u16string_view folderPath = rest.substr(0, lastSep);
    const size_t folderSep = folderPath.rfind(u'\\');
    const std::u16string_view folderName =
        folderSep == std::u16string_view::npos ? folderPath : folderPath.substr(folderSep + 1);
    bool complete = false;
    const std::optional<std::optional<std::string>> inAbove = detail::FindInFolderNameIndex(
        *index, above.empty() ? std::string("/") : above, folderName, &complete, events);
    return inAbove && !*inAbove && complete;
  };
  // A folder found missing at an earlier look (the subfolder of a cache
  // asked for many names) is asked for in the folder above first. That is
  // only the order of the looks: the answer is always a look now.
  // (A name too long for the system is left to the look, which tells why.)
  const bool indexMayAnswer = index && count > 1 && last8Size <= NAME_MAX && exact.size() < PATH_MAX;
  const bool folderLikelyMissing = indexMayAnswer && detail::FolderFoundMissingInIndex(*index, parentInPath);
  if (folderLikelyMissing && aboveLacksFolder(detail::kReadEvents)) {
    missing(false, true);
    return exact;
  }
  // A name expected missing is looked for in its folder's index first: where
  // the index answers for a missing name (FolderNameIndex.cpp), that is the
  // only look; else the name is looked at as any other.
  if (indexMayAnswer && entry && entry->likelyMissing && !folderLikelyMissing) {
    bool complete = false;
    inParent = detail::FindInFolderNameIndex(*index, parentInPath, last, &complete);
    askedParent = true;
    if (inParent && !*inParent && complete) {
      missing(true, false);
      return exact;
    }
  }
  // The look is a statx, which tells a caller that wants the Windows status
  // of the path as much as an lstat tells others.
  struct statx sx;
  if (detail::StatxNoFollow(exact.c_str(), sx) == 0) {
    if (entry) {
      entry->state = detail::MappedEntry::kPresent;
      entry->full = sx;
      entry->status = detail::StatOfStatx(sx);
    }
    return exact;
  }
  const bool exactMissing = errno == ENOENT;
  // Most often only the last name is missing (a file about to be created):
  // then only its folder needs a scan.
  std::string cur = base;
  size_t first = 0;
  struct stat parentStatus;
  if (count > 1) {
    // Inside a FolderNameScope the folder's index answers for the name, and
    // its watch, which takes only a folder, stands for the look at it.
    if (index && exactMissing) {
      if (!askedParent) inParent = detail::FindInFolderNameIndex(*index, parentInPath, last);
      if (inParent) {
        if (*inParent) return parentFolder() + '/' + **inParent;
        missing(true, false);
        return exact;
      }
      // The folder cannot be watched, most often since it is missing. The
      // events were read a moment ago, for the look in the folder: the
      // answer is that of the folder above as it was then, within this call.
      if (!folderLikelyMissing && aboveLacksFolder(detail::kEventsJustRead)) {
        missing(false, true);
        return exact;
      }
    }
    if (::lstat(parentFolder().c_str(), &parentStatus) == 0) {
      cur = parentFolder();
      first = count - 1;
    }
  }
  split();
  for (size_t i = first; i < comps8.size(); ++i) {
    std::string cand = cur + '/' + comps8[i];
    // The last name below its folder is the exact path, already looked for.
    const bool isExact = i == first && i + 1 == comps8.size();
    struct stat st;
    if (!isExact && ::lstat(cand.c_str(), &st) == 0) {
      cur = std::move(cand);
      continue;
    }
    std::optional<std::string> match = FindNoCase(cur, comps16[i]);
    if (!match) {
      if (exactMissing && isExact) missing(first > 0 && S_ISDIR(parentStatus.st_mode), false);
      // A folder of the path missing in every case: the path is.
      if (exactMissing && i + 1 < comps8.size()) missing(false, true);
      for (size_t j = i; j < comps8.size(); ++j) cur += '/' + comps8[j];
      return cur;
    }
    cur += '/' + *match;
  }
  return cur;
}

}  // namespace

// (A unit of the form takes at least a byte of the name, so a name of
// kMaxWindowsName bytes or fewer always fits.)
bool IsWindowsName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.size() <= kMaxWindowsName || WindowsNameOf(name).size() <= kMaxWindowsName;
}

std::vector<DriveMapping> DriveTable() { return *CurrentTable(); }

bool SetDriveTableForTesting(std::u16string_view tableText) {
  DriveMappings t;
  if (!ParseTable(tableText, t)) return false;
  auto next = std::make_shared<const DriveMappings>(std::move(t));
  std::lock_guard<std::mutex> lock(g_tableMutex);
  if (g_table) g_tablesBefore.push_back(std::move(g_table));
  g_table = std::move(next);
  g_tableInForce.store(g_table.get(), std::memory_order_release);
  return true;
}

std::u16string NormalizeWindowsPath(std::u16string_view path) { return NormalizeWindowsPathFrom(path, {}); }

std::u16string NormalizeWindowsPathFrom(std::u16string_view path, std::u16string_view currentFolder) {
  if (IsNormalDrivePath(path)) return std::u16string(path);
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return {};
  std::u16string p(path);
  for (auto& c : p)
    if (c == u'/') c = u'\\';
  if (StartsWithNoCase(p, u"\\\\?\\UNC\\"))
    p = u"\\\\" + p.substr(8);
  else if (p.starts_with(u"\\\\?\\"))
    p = p.substr(4);
  if (p.empty()) return {};
  if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') return NormalizeAbsolute(p);
  if (p.size() >= 2 && IsAsciiLetter(p[0]) && p[1] == u':') {
    if (p.size() >= 3 && p[2] == u'\\') return NormalizeAbsolute(p);
    return NormalizeDriveRelative(p, CurrentFrom(currentFolder));
  }
  std::u16string cur = CurrentFrom(currentFolder);
  if (p[0] == u'\\') return NormalizeAbsolute(std::u16string(RootOf(cur)) + p);
  if (cur.back() != u'\\') cur += u'\\';
  return NormalizeAbsolute(cur + p);
}

namespace detail {

DWORD MapWindowsPathLooked(std::u16string_view windowsPath, std::u16string* normalized, std::string* posix,
                           MappedEntry* entry) {
  if (windowsPath.empty()) return ERROR_PATH_NOT_FOUND;
  std::u16string norm = NormalizeWindowsPath(windowsPath);
  if (norm.empty()) return ERROR_INVALID_NAME;
  const std::u16string_view root = RootOf(norm);
  bool unc = root[0] == u'\\';
  std::u16string_view rest = std::u16string_view(norm).substr(std::min(norm.size(), root.size() + 1));
  // (A backslash is neither forbidden nor a surrogate: the names are checked all at once.)
  if (!IsPlainText(rest) && (HasForbiddenNameChar(rest) || HasUnpairedSurrogate(rest))) return ERROR_INVALID_NAME;

  const DriveMapping* mapping = nullptr;
  const std::u16string uncRoot = unc ? std::u16string(root) : std::u16string();
  for (const DriveMapping& m : TableInForce()) {
    bool mUnc = m.windows.size() > 2 && m.windows[0] == u'\\';
    if (mUnc != unc) continue;
    if (unc ? EqualNoCase(m.windows, uncRoot) : AsciiUpper(m.windows[0]) == AsciiUpper(root[0])) {
      mapping = &m;
      break;
    }
  }
  if (!mapping) return unc ? ERROR_BAD_NETPATH : ERROR_PATH_NOT_FOUND;
  if (posix) *posix = ResolveCase(mapping->posix, rest, entry);
  if (normalized) *normalized = std::move(norm);
  return ERROR_SUCCESS;
}

}  // namespace detail

DWORD MapWindowsPath(std::u16string_view windowsPath, std::u16string* normalized, std::string* posix) {
  return detail::MapWindowsPathLooked(windowsPath, normalized, posix, nullptr);
}

std::optional<std::string> ToPosixPath(std::u16string_view windowsPath) {
  std::string posix;
  if (MapWindowsPath(windowsPath, nullptr, &posix) != ERROR_SUCCESS) return std::nullopt;
  return posix;
}

namespace {

using Bytes16 = unsigned char __attribute__((vector_size(16)));

// Per byte of the 16 at in, whether it is one a name Windows allows lacks
// as it stands (beyond ASCII, a control, <>:"\|?*) or a slash after a slash,
// a dot or a space (an empty name, ".", "..", a name ending in a dot or a
// space): in[-1] is read for the first.
inline Bytes16 UnplainBytes(const unsigned char* in) {
  Bytes16 c, before;
  std::memcpy(&c, in, 16);
  std::memcpy(&before, in - 1, 16);
  return (Bytes16)(static_cast<Bytes16>(c - 0x20) >= 0x60) | (Bytes16)(c == '<') | (Bytes16)(c == '>') |
         (Bytes16)(c == ':') | (Bytes16)(c == '"') | (Bytes16)(c == '\\') | (Bytes16)(c == '|') |
         (Bytes16)(c == '?') | (Bytes16)(c == '*') |
         ((Bytes16)(c == '/') & ((Bytes16)(before == '/') | (Bytes16)(before == '.') | (Bytes16)(before == ' ')));
}

// Whether in[1, n) holds a byte UnplainBytes tells: sixteen at a time, the
// last block overlapping the one before it rather than leave a tail.
bool HasUnplainByte(const unsigned char* in, size_t n) {
  if (n >= 17) {
    Bytes16 found = {};
    for (size_t i = 1; i + 16 <= n; i += 16) found |= UnplainBytes(in + i);
    found |= UnplainBytes(in + n - 16);
    uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    return (halves[0] | halves[1]) != 0;
  }
  for (size_t i = 1; i < n; ++i) {
    const unsigned c = in[i], before = in[i - 1];
    if (c >= 0x80 || detail::IsRefusedInName(c)) return true;
    if (c == '/' && (before == '/' || before == '.' || before == ' ')) return true;
  }
  return false;
}

// The units of ASCII bytes, each slash a backslash, as a text's range
// constructor reads them: it makes the text at its size at once and copies
// in one loop the compiler makes wide.
struct BackslashedUnits {
  using iterator_category = std::random_access_iterator_tag;
  using value_type = char16_t;
  using difference_type = std::ptrdiff_t;
  using pointer = const char16_t*;
  using reference = char16_t;
  const unsigned char* at;
  char16_t operator*() const { return *at == '/' ? u'\\' : char16_t(*at); }
  BackslashedUnits& operator++() {
    ++at;
    return *this;
  }
  BackslashedUnits operator++(int) { return {at++}; }
  difference_type operator-(const BackslashedUnits& other) const { return at - other.at; }
  bool operator==(const BackslashedUnits& other) const { return at == other.at; }
};

}  // namespace

namespace {

// ToWindowsPath for the paths its first way does not take: name by name,
// "." and ".." resolved first. (Apart, so that the first way stays small.)
[[gnu::noinline]] std::optional<std::u16string> ToWindowsPathByNames(std::string_view posixPath) {
  const bool trailing = posixPath.size() > 1 && posixPath.back() == '/';
  bool plain = true;
  for (size_t i = 0; i < posixPath.size() && plain;) {
    size_t e = posixPath.find('/', i + 1);
    if (e == std::string_view::npos) e = posixPath.size();
    const std::string_view c = posixPath.substr(i + 1, e - i - 1);
    plain = !(c == "." || c == ".." || (c.empty() && e < posixPath.size()));
    i = e;
  }
  std::string built;
  std::string_view norm = posixPath;
  if (plain) {
    if (trailing) norm.remove_suffix(1);
    if (norm == "/") norm = {};
  } else {
    std::vector<std::string_view> comps;
    size_t i = 0;
    while (i <= posixPath.size()) {
      size_t e = posixPath.find('/', i);
      if (e == std::string_view::npos) e = posixPath.size();
      std::string_view c = posixPath.substr(i, e - i);
      i = e + 1;
      if (c.empty() || c == ".") continue;
      if (c == "..") {
        if (!comps.empty()) comps.pop_back();
        continue;
      }
      comps.push_back(c);
    }
    for (std::string_view c : comps) {
      built += '/';
      built += c;
    }
    norm = built;
  }

  const DriveMapping* best = nullptr;
  for (const DriveMapping& m : TableInForce()) {
    const std::string& p = m.posix;
    bool match = p.empty() || norm == p || (norm.size() > p.size() && norm.starts_with(p) && norm[p.size()] == '/');
    if (match && (!best || p.size() > best->posix.size())) best = &m;
  }
  if (!best) return std::nullopt;
  std::string_view rest = norm.substr(best->posix.size());
  std::u16string out;
  out.reserve(best->windows.size() + rest.size() + 2);
  out += best->windows;
  if (rest.empty()) return out + u'\\';
  // rest is "/name/name...": each name in its Windows form.
  while (!rest.empty()) {
    rest.remove_prefix(1);
    size_t e = rest.find('/');
    if (e == std::string_view::npos) e = rest.size();
    out += u'\\';
    const size_t start = out.size();
    detail::AppendWindowsName(rest.substr(0, e), out);
    if (out.size() - start > kMaxWindowsName) return std::nullopt;
    rest.remove_prefix(e);
  }
  if (trailing) out += u'\\';
  return out;
}

}  // namespace

std::optional<std::u16string> ToWindowsPath(std::string_view posixPath) {
  if (posixPath.empty() || posixPath[0] != '/') return std::nullopt;
  const bool trailing = posixPath.size() > 1 && posixPath.back() == '/';
  // Most paths are ASCII names Windows allows, none of them "." or "..":
  // their drive is that of the path as it stands, and each byte a unit.
  const auto* const bytes = reinterpret_cast<const unsigned char*>(posixPath.data());
  const size_t size = posixPath.size();
  if (size > 1 && (trailing || (bytes[size - 1] != '.' && bytes[size - 1] != ' '))) {
    const std::string_view norm = trailing ? posixPath.substr(0, size - 1) : posixPath;
    const DriveMappings& table = TableInForce();
    const DriveMapping* best = table.front().posix.empty() ? &table.front() : nullptr;
    for (size_t at = 1; at < table.size(); ++at) {
      const std::string& p = table[at].posix;
      bool match = p.empty() || norm == p || (norm.size() > p.size() && norm.starts_with(p) && norm[p.size()] == '/');
      if (match && (!best || p.size() > best->posix.size())) best = &table[at];
    }
    const size_t from = best ? best->posix.size() : 0;
    // The drive's root and the path below it side by side as bytes (most
    // paths fit a buffer on the stack), then widened at once.
    unsigned char joined[512];
    if (best && from < norm.size() && best->windows.size() + size - from <= sizeof joined &&
        std::all_of(best->windows.begin(), best->windows.end(), [](char16_t c) { return c < 0x80; }) &&
        !HasUnplainByte(bytes + from, size - from)) {
      const size_t root = best->windows.size();
      for (size_t i = 0; i < root; ++i) joined[i] = static_cast<unsigned char>(best->windows[i]);
      std::memcpy(joined + root, bytes + from, size - from);
      return std::u16string(BackslashedUnits{joined}, BackslashedUnits{joined + root + size - from});
    }
  }
  return ToWindowsPathByNames(posixPath);
}

namespace {

// The mapping of a Windows path's root ("X:" or "\\server\share" at its
// start), and where its names start; null when it has no root, or one the
// table does not map (rooted then tells which).
const DriveMapping* RootMapping(std::u16string_view path, size_t& restStart, bool& rooted) {
  rooted = false;
  restStart = 0;
  std::u16string_view root;
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == u':') {
    root = path.substr(0, 2);
  } else if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
    root = RootOf(path);
    if (root.size() == path.size() && root.find(u'\\', 2) == std::u16string_view::npos) return nullptr;
  } else {
    return nullptr;
  }
  rooted = true;
  restStart = root.size();
  const bool unc = root[0] == u'\\';
  const DriveMappings& table = TableInForce();
  // (C: is the table's first entry, and most paths' drive.)
  if (!unc && AsciiUpper(root[0]) == u'C') return &table.front();
  for (const DriveMapping& m : table) {
    const bool mUnc = m.windows.size() > 2 && m.windows[0] == u'\\';
    if (mUnc != unc) continue;
    if (unc ? _wcsicmp(m.windows.c_str(), std::u16string(root).c_str()) == 0
            : AsciiUpper(m.windows[0]) == AsciiUpper(root[0]))
      return &m;
  }
  return nullptr;
}

// The POSIX bytes of a Windows path's names, separated by '/', as they are
// written (no look at the disk): "a\b:" for "a\\b\uF03A".
void AppendPosixNames(std::u16string_view names, std::string& out) {
  for (size_t start = 0; start <= names.size();) {
    size_t end = names.find(u'\\', start);
    if (end == std::u16string_view::npos) end = names.size();
    if (start > 0) out += '/';
    detail::AppendPosixName(names.substr(start, end - start), out);
    start = end + 1;
  }
}

}  // namespace

std::u16string DisplayPath(std::u16string_view path) {
  size_t restStart = 0;
  bool rooted = false;
  const DriveMapping* m = RootMapping(path, restStart, rooted);
  if (rooted && !m) return std::u16string(path);
  const std::u16string_view rest = path.substr(restStart);
  if (!m || (m->posix.empty() && !rest.empty() && rest.front() == u'\\')) {
    // Most paths, one of C: below its root or a name without escapes: its
    // units with each backslash a slash, tested as they are written, in one
    // pass the compiler makes wide.
    std::u16string out(rest.size(), u'\0');
    char16_t* const o = out.data();
    const char16_t* const in = rest.data();
    uint16_t escapes = 0;
    for (size_t i = 0, n = rest.size(); i < n; ++i) {
      const char16_t c = in[i];
      o[i] = c == u'\\' ? u'/' : c;
      escapes |= static_cast<uint16_t>(c - 0xF000) < 0x800 ? 1 : 0;
    }
    if (!escapes) return out;
  }
  std::u16string out;
  if (m) {
    // "C:" and "C:\" are the root; "C:foo" is shown below it as well.
    out.reserve(m->posix.size() + rest.size() + 1);
    if (!m->posix.empty()) detail::AppendShownBytes(m->posix, out);
    if (rest.empty() || rest.front() != u'\\') out += u'/';
  }
  std::string bytes;
  AppendPosixNames(rest, bytes);
  detail::AppendShownBytes(bytes, out);
  return out;
}

std::optional<std::u16string> PathFromUser(std::u16string_view typed) {
  if (typed.empty() || typed.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  const auto windowsForm = [](std::u16string_view p) -> std::optional<std::u16string> {
    std::u16string norm = NormalizeWindowsPath(p);
    // (No posix asked for: the disk is not looked at.)
    if (norm.empty() || MapWindowsPath(norm, nullptr, nullptr) != ERROR_SUCCESS) return std::nullopt;
    return norm;
  };
  const bool driveForm = typed.size() >= 2 && IsAsciiLetter(typed[0]) && typed[1] == u':' &&
                         (typed.size() == 2 || typed[2] == u'\\' || typed[2] == u'/');
  if (driveForm || typed[0] == u'\\') return windowsForm(typed);
  std::string posix;
  if (typed[0] == u'/') {
    posix = ToUtf8(typed);
  } else if (typed[0] == u'~' && (typed.size() == 1 || typed[1] == u'/')) {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return std::nullopt;
    posix = home;
    posix += ToUtf8(typed.substr(1));
  } else if (typed.find(u'\\') != std::u16string_view::npos && typed.find(u'/') == std::u16string_view::npos) {
    return windowsForm(typed);
  } else {
    const std::u16string current = CurrentFolder();
    size_t restStart = 0;
    bool rooted = false;
    const DriveMapping* m = RootMapping(current, restStart, rooted);
    if (!m) return std::nullopt;
    posix = m->posix;
    AppendPosixNames(std::u16string_view(current).substr(restStart), posix);
    if (posix.empty() || posix.back() != '/') posix += '/';
    posix += ToUtf8(typed);
  }
  return ToWindowsPath(posix);
}

std::u16string CurrentFolder() {
  {
    std::lock_guard<std::mutex> lock(g_curMutex);
    if (!g_cur.empty()) return g_cur;
  }
  std::u16string initial = InitialCurrentFolder();
  std::lock_guard<std::mutex> lock(g_curMutex);
  if (g_cur.empty()) g_cur = std::move(initial);
  return g_cur;
}

bool SetCurrentFolder(std::u16string_view path) {
  std::u16string norm;
  std::string posix;
  if (DWORD e = MapWindowsPath(path, &norm, &posix)) {
    SetLastError(e);
    return false;
  }
  struct stat st;
  if (::stat(posix.c_str(), &st) != 0) {
    int err = errno;
    SetLastError(err == ENOENT ? MissingPathError(norm) : Win32ErrorFromErrno(err));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return false;
  }
  if (::access(posix.c_str(), X_OK) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  std::u16string folder = CurrentFolderForm(std::move(norm));
  std::lock_guard<std::mutex> lock(g_curMutex);
  g_cur = std::move(folder);
  return true;
}

DWORD MissingPathError(std::u16string_view windowsPath) {
  std::u16string norm = NormalizeWindowsPath(windowsPath);
  if (norm.empty() || IsRootFolder(norm)) return ERROR_PATH_NOT_FOUND;
  if (norm.back() == u'\\') norm.pop_back();
  size_t sep = norm.rfind(u'\\');
  std::u16string parent = norm.substr(0, sep + 1);
  std::string posix;
  if (MapWindowsPath(parent, nullptr, &posix) != ERROR_SUCCESS) return ERROR_PATH_NOT_FOUND;
  struct stat st;
  return (::stat(posix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

}  // namespace plat

DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::u16string cur = plat::CurrentFolder();
  DWORD len = static_cast<DWORD>(cur.size());
  if (!lpBuffer || nBufferLength <= len) return len + 1;
  cur.copy(lpBuffer, cur.size());
  lpBuffer[len] = 0;
  return len;
}

BOOL SetCurrentDirectoryW(LPCWSTR lpPathName) {
  if (!lpPathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return plat::SetCurrentFolder(std::u16string_view(lpPathName, plat::StrLen(lpPathName))) ? TRUE : FALSE;
}
