// SHAutoComplete for the edit control (ui/Shlwapi.h): the file-system
// entries that begin with the typed path, through the platform's own file
// calls and the drive table, in the form the path was typed in (Windows, or
// POSIX with the names' real characters); the suggestions live in the
// edit's state and its view shows them.
#include <algorithm>

#include "controls/TextControlState.h"
#include "ui/Keyboard.h"
#include "ui/Shlwapi.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/WinString.h"

namespace plat::ui::controls {

namespace {
const size_t kAutoCompleteMost = 100;

bool AutoCompleteStartsWith(const std::u16string& name, const std::u16string& prefix) {
  if (name.size() < prefix.size()) return false;
  CString head(name.substr(0, prefix.size()).c_str());
  return head.CompareNoCase(prefix.c_str()) == 0;
}

// The folder a typed path names up to its last separator, in Windows form
// for the listing, and whether the text is a POSIX path: "/...", "~/..." or
// a slash without a backslash, as plat::PathFromUser reads it.
struct SAutoCompleteFolder {
  std::u16string typed;    // as typed, up to and with its last separator
  std::u16string windows;  // ending in a backslash; empty: none
  bool posix = false;
};

SAutoCompleteFolder AutoCompleteFolderOf(const std::u16string& typed) {
  SAutoCompleteFolder folder;
  folder.posix = typed.find(u'\\') == std::u16string::npos && typed.find(u'/') != std::u16string::npos;
  const size_t cut = typed.find_last_of(folder.posix ? u'/' : u'\\');
  if (cut == std::u16string::npos) return folder;
  folder.typed = typed.substr(0, cut + 1);
  if (!folder.posix) {
    folder.windows = folder.typed;
    return folder;
  }
  std::u16string windows = plat::PathFromUser(folder.typed).value_or(std::u16string());
  if (!windows.empty() && windows.back() != u'\\') windows += u'\\';
  folder.windows = windows;
  return folder;
}

// A listed name as the typed text shows it: a POSIX path shows its real characters.
std::u16string AutoCompleteShownName(const SAutoCompleteFolder& folder, const std::u16string& name) {
  if (!folder.posix) return name;
  const std::u16string shown = plat::DisplayPath(folder.windows + name);
  const size_t cut = shown.find_last_of(u'/');
  return cut == std::u16string::npos ? shown : shown.substr(cut + 1);
}
}  // namespace

std::vector<std::u16string> FileSystemCompletions(const std::u16string& typed, bool dirsOnly) {
  const SAutoCompleteFolder folder = AutoCompleteFolderOf(typed);
  if (folder.windows.empty()) return {};
  const std::u16string prefix = typed.substr(folder.typed.size());
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder.windows + u"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return {};
  const std::u16string separator = folder.posix ? u"/" : u"\\";
  std::vector<std::u16string> entries;
  do {
    const std::u16string listed = found.cFileName;
    const bool dir = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (listed == u"." || listed == u".." || (dirsOnly && !dir)) continue;
    const std::u16string name = AutoCompleteShownName(folder, listed);
    if (!AutoCompleteStartsWith(name, prefix)) continue;
    entries.push_back(folder.typed + name + (dirsOnly ? separator : u""));
  } while (entries.size() < kAutoCompleteMost && FindNextFileW(find, &found));
  FindClose(find);
  std::sort(entries.begin(), entries.end(), [](const std::u16string& a, const std::u16string& b) {
    return CString(a.c_str()).CollateNoCase(b.c_str()) < 0;
  });
  return entries;
}

void EditSuggest(HWND, TextControlState& s) {
  s.suggestion = -1;
  s.suggestedFor = s.text;
  // Only a caret at the end of the text completes it.
  const bool atEnd = s.selStart == s.selEnd && s.selEnd == s.text.size();
  s.suggestions = atEnd && !s.text.empty() ? FileSystemCompletions(s.text, (s.completeFlags & SHACF_FILESYS_DIRS) != 0)
                                           : std::vector<std::u16string>{};
  // A single suggestion that is the text itself leaves nothing to suggest.
  if (s.suggestions.size() == 1 && CString(s.suggestions[0].c_str()).CompareNoCase(s.text.c_str()) == 0)
    s.suggestions.clear();
}

bool EditSuggestionKey(HWND hwnd, TextControlState& s, WPARAM key) {
  if (s.suggestions.empty()) return false;
  const int count = static_cast<int>(s.suggestions.size());
  switch (key) {
    case VK_DOWN: s.suggestion = s.suggestion + 1 >= count ? -1 : s.suggestion + 1; break;
    case VK_UP: s.suggestion = s.suggestion < 0 ? count - 1 : s.suggestion - 1; break;
    case VK_RETURN:
    case VK_ESCAPE:
      s.suggestions.clear();
      s.suggestion = -1;
      ControlViewChanged(hwnd);
      return true;
    default: return false;
  }
  // The suggestion in hand is the edit's text (none: what was typed), the
  // caret at its end.
  s.text = s.suggestion >= 0 ? s.suggestions[static_cast<size_t>(s.suggestion)] : s.suggestedFor;
  s.selStart = s.selEnd = s.text.size();
  s.modified = true;
  ControlViewChanged(hwnd);
  return true;
}

}  // namespace plat::ui::controls

HRESULT SHAutoComplete(HWND hwndEdit, DWORD dwFlags) {
  auto state = plat::ui::controls::TextControlOf(hwndEdit);
  if (!state || state->rich) return E_INVALIDARG;
  // Without URL history the file system is what completes.
  state->completes = !(dwFlags & SHACF_AUTOSUGGEST_FORCE_OFF);
  state->completeFlags = dwFlags;
  return S_OK;
}
