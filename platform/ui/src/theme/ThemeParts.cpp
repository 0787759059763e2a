// The visual theme's part sizes (ui/XTPWinThemeWrapper.h): one table per
// process, written by the GUI library as it starts and by tests.
#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "ui/XTPWinThemeWrapper.h"

namespace {

// Keeps part sizes under a pair of upper-cased window class and part number, behind one mutex.
// SetThemePartSize fills the table; OpenThemeData picks the first class of a list that has an
// entry, and GetThemePartSize then looks parts up under that class. The lookup helpers take the
// lock themselves and it is not recursive, so they must not be called with it held.
struct ThemePartsTable {
  std::mutex lock;
  std::map<std::pair<std::u16string, int>, SIZE> sizes;
};

ThemePartsTable& ThemeParts() {
  static ThemePartsTable table;
  return table;
}

// Window classes compare without regard to case, as the theme's names do.
std::u16string ThemePartsClass(std::u16string name) {
  // Only a to z change, so "Button" becomes "BUTTON" and an accented letter stays as it is.
  for (char16_t& c : name)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return name;
}

bool ThemePartsFind(const std::u16string& windowClass, int part, SIZE* size) {
  ThemePartsTable& table = ThemeParts();
  std::lock_guard guard(table.lock);
  const auto found = table.sizes.find({ThemePartsClass(windowClass), part});
  if (found == table.sizes.end()) return false;
  // Without a match the caller's size is left untouched.
  if (size) *size = found->second;
  return true;
}

bool ThemePartsAnyFor(const std::u16string& windowClass) {
  ThemePartsTable& table = ThemeParts();
  std::lock_guard guard(table.lock);
  const std::u16string key = ThemePartsClass(windowClass);
  for (const auto& entry : table.sizes)
    if (entry.first.first == key) return true;
  return false;
}

}  // namespace

CXTPWinThemeWrapper::CXTPWinThemeWrapper() = default;
CXTPWinThemeWrapper::~CXTPWinThemeWrapper() = default;

void CXTPWinThemeWrapper::OpenThemeData(HWND, LPCWSTR pszClassList) {
  m_class.clear();
  if (!pszClassList) return;
  const std::u16string list(pszClassList);
  size_t start = 0;
  while (start <= list.size()) {
    // The last name has no semicolon after it: find gives npos, and min cuts that to the list's
    // length. For "X;Button" the names are 0 to 1 and 2 to 8; start then becomes 9 and the loop
    // ends.
    const size_t end = std::min(list.find(u';', start), list.size());
    const std::u16string name = list.substr(start, end - start);
    if (ThemePartsAnyFor(name)) {
      m_class = name;
      return;
    }
    start = end + 1;
  }
}

void CXTPWinThemeWrapper::CloseThemeData() { m_class.clear(); }

// The table is asked again because a class's entries can be erased after it was opened.
BOOL CXTPWinThemeWrapper::IsAppThemeReady() const { return !m_class.empty() && ThemePartsAnyFor(m_class); }

HRESULT CXTPWinThemeWrapper::GetThemePartSize(HDC, int iPartId, int, const RECT*, THEMESIZE, SIZE* psz) const {
  if (m_class.empty() || !psz) return E_FAIL;
  return ThemePartsFind(m_class, iPartId, psz) ? S_OK : E_FAIL;
}

namespace plat::ui {

void SetThemePartSize(const std::u16string& windowClass, int part, SIZE size) {
  ThemePartsTable& table = ThemeParts();
  std::lock_guard guard(table.lock);
  table.sizes[{ThemePartsClass(windowClass), part}] = size;
}

ThemePartSizeForTesting::ThemePartSizeForTesting(const std::u16string& windowClass, int part, SIZE size)
    : m_class(windowClass), m_part(part), m_before{0, 0} {
  // The old size must be read before the new one replaces it. Nested objects for the same part
  // restore correctly when destroyed in reverse order.
  m_had = ThemePartsFind(windowClass, part, &m_before);
  SetThemePartSize(windowClass, part, size);
}

ThemePartSizeForTesting::~ThemePartSizeForTesting() {
  if (m_had) {
    SetThemePartSize(m_class, m_part, m_before);
    return;
  }
  // There was no entry before, so it is erased; a zero size left behind would still make the class
  // count as themed.
  ThemePartsTable& table = ThemeParts();
  std::lock_guard guard(table.lock);
  table.sizes.erase({ThemePartsClass(m_class), m_part});
}

}  // namespace plat::ui
