// SHAutoComplete for the edit control (ui/Shlwapi.h): the file-system
// entries that begin with the typed path, through the platform's own file
// calls, so they are Windows paths through the drive table; the suggestions
// live in the edit's state and its view shows them.
#include <algorithm>

#include "controls/TextControlState.h"
#include "ui/Keyboard.h"
#include "ui/Shlwapi.h"
#include "win32/FileApi.h"
#include "win32/WinString.h"

namespace plat::ui::controls {

namespace {
const size_t kAutoCompleteMost = 100;

bool AutoCompleteStartsWith(const std::u16string& name, const std::u16string& prefix) {
  if (name.size() < prefix.size()) return false;
  CString head(name.substr(0, prefix.size()).c_str());
  return head.CompareNoCase(prefix.c_str()) == 0;
}
}  // namespace

std::vector<std::u16string> FileSystemCompletions(const std::u16string& typed, bool dirsOnly) {
  const size_t cut = typed.find_last_of(u'\\');
  if (cut == std::u16string::npos) return {};
  const std::u16string folder = typed.substr(0, cut + 1), prefix = typed.substr(cut + 1);
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + u"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return {};
  std::vector<std::u16string> entries;
  do {
    const std::u16string name = found.cFileName;
    const bool dir = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (name == u"." || name == u".." || (dirsOnly && !dir) || !AutoCompleteStartsWith(name, prefix)) continue;
    entries.push_back(folder + name + (dirsOnly ? u"\\" : u""));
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
