// Files' client paths with each folder's part kept (see RKWSFolderPaths.h).
#include "webservices/service/RKWSFolderPaths.h"

#include <algorithm>
#include <mutex>

#include "webservices/service/RKWSClientPaths.h"

namespace {

constexpr char16_t kFolderPathsSchemeMark[] = u"://";
constexpr size_t kFolderPathsSchemeMarkLength = 3;
// Past this many folders the kept parts are dropped and kept anew: a
// catalogue's folders stay far below it, a reused id's old entry is
// replaced where it is met.
constexpr size_t kFolderPathsMostKept = size_t{1} << 17;
// CRKURI::ExtPart looks at no more of the last element than this.
constexpr size_t kFolderPathsMostElement = 255;

bool FolderPathsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// The folder part's client path: the Windows form of the text after the
// first scheme mark, every slash a backslash (FolderPartOf made sure no
// second mark stops CRKURI::MakeWindowsPath short), converted.
std::u16string FolderPathsShown(std::u16string_view folder) {
  const size_t mark = folder.find(kFolderPathsSchemeMark);
  std::u16string windows(folder.substr(mark == std::u16string_view::npos ? 0 : mark + kFolderPathsSchemeMarkLength));
  std::replace(windows.begin(), windows.end(), u'/', u'\\');
  return rkws::ClientPathText(windows);
}

std::u16string FolderPathsWhole(const CRKURI& location) { return rkws::ClientPathText(location.WindowsPath()); }

}  // namespace

bool CRKWSFolderPaths::NameShownAsIs(std::u16string_view name) {
  if (name.empty()) return false;
  // A drive ("X:...") or a share ("\\...") at its start would make it a rooted path.
  if (name.size() >= 2 && name[1] == u':') return false;
  for (const char16_t c : name) {
    if (c == u'\\' || c == u'/') return false;
    // Escaped bytes and surrogates go through the byte conversion.
    if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 0xF000 && c <= 0xF7FF)) return false;
  }
  return true;
}

size_t CRKWSFolderPaths::FolderPartOf(const std::u16string& location, std::u16string_view name) {
  if (!NameShownAsIs(name) || location.size() <= name.size()) return std::u16string::npos;
  const size_t part = location.size() - name.size();
  if (location[part - 1] != u'/' || std::u16string_view(location).substr(part) != name) return std::u16string::npos;
  const std::u16string_view folder = std::u16string_view(location).substr(0, part);
  const size_t mark = folder.find(kFolderPathsSchemeMark);
  const std::u16string_view path =
      folder.substr(mark == std::u16string_view::npos ? 0 : mark + kFolderPathsSchemeMarkLength);
  // A drive path, whose root the folder part decides, and no second mark.
  if (path.size() < 3 || !FolderPathsAsciiLetter(path[0]) || path[1] != u':' || path[2] != u'/')
    return std::u16string::npos;
  if (path.find(kFolderPathsSchemeMark) != std::u16string_view::npos) return std::u16string::npos;
  if (folder.find(u'\\') != std::u16string_view::npos) return std::u16string::npos;
  return part;
}

bool CRKWSFolderPaths::ExtensionOf(const std::u16string& location, std::u16string_view name,
                                   std::u16string_view& extension) {
  extension = {};
  if (name.empty() || name.find(u'/') != std::u16string_view::npos || location.size() <= name.size()) return false;
  const size_t part = location.size() - name.size();
  if (location[part - 1] != u'/' || std::u16string_view(location).substr(part) != name) return false;
  const std::u16string_view element = name.substr(0, kFolderPathsMostElement);
  const size_t dot = element.rfind(u'.');
  if (dot != std::u16string_view::npos) extension = element.substr(dot);
  return true;
}

void CRKWSFolderPaths::ClientPaths(const std::vector<SFile>& files, SPage& page) {
  page.text.clear();
  page.text.reserve(files.size() * 40);
  page.paths.assign(files.size(), SPage::SPath());
  const auto place = [&page](size_t file, std::u16string_view folder, std::u16string_view name) {
    page.paths[file] = {page.text.size(), folder.size(), name};
    page.text.append(folder);
  };
  std::vector<size_t> missed;
  {
    std::shared_lock<std::shared_mutex> lock(m_lock);
    for (size_t i = 0; i < files.size(); ++i) {
      const SFile& file = files[i];
      if (!file.location) continue;
      const std::u16string& location = file.location->AsString();
      // A kept folder is one FolderPartOf took: the location is it and the
      // name, and the name shows as it is, or the file is converted anew.
      const auto kept = m_kept.find(file.folderId);
      if (kept != m_kept.end()) {
        const std::u16string& folder = kept->second.location;
        if (location.size() == folder.size() + file.name.size() && location.compare(0, folder.size(), folder) == 0 &&
            std::u16string_view(location).substr(folder.size()) == file.name && NameShownAsIs(file.name)) {
          place(i, kept->second.shown, file.name);
          continue;
        }
      }
      missed.push_back(i);
    }
  }
  if (missed.empty()) return;
  // Converted outside the lock; a folder met twice on the page converted once.
  std::unordered_map<UINT, SKept> made;
  for (const size_t i : missed) {
    const SFile& file = files[i];
    const std::u16string& location = file.location->AsString();
    const size_t part = FolderPartOf(location, file.name);
    if (part == std::u16string::npos) {
      place(i, FolderPathsWhole(*file.location), std::u16string_view());
      continue;
    }
    const std::u16string_view folder = std::u16string_view(location).substr(0, part);
    auto it = made.find(file.folderId);
    if (it == made.end() || it->second.location != folder)
      it = made.insert_or_assign(file.folderId, SKept{std::u16string(folder), FolderPathsShown(folder)}).first;
    place(i, it->second.shown, file.name);
  }
  if (made.empty()) return;
  std::unique_lock<std::shared_mutex> lock(m_lock);
  if (m_kept.size() + made.size() > kFolderPathsMostKept) m_kept.clear();
  for (auto& [folderId, kept] : made) m_kept.insert_or_assign(folderId, std::move(kept));
}

void CRKWSFolderPaths::Clear() {
  std::unique_lock<std::shared_mutex> lock(m_lock);
  m_kept.clear();
}

size_t CRKWSFolderPaths::KeptForTesting() const {
  std::shared_lock<std::shared_mutex> lock(m_lock);
  return m_kept.size();
}
