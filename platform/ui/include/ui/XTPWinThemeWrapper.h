#pragma once
// The toolkit's wrapper of the visual theme: the part sizes of a window
// class's theme (the check box of "BUTTON"), for controls that size their
// own drawing as the theme draws. The desktop style's sizes come from the
// GUI library, which reports them when it starts; without a started GUI no
// theme is ready and every question answers E_FAIL.
//
// Any thread; the sizes are kept behind a lock.
#include <string>

#include "ui/Export.h"
#include "win32/Geometry.h"
#include "win32/WinTypes.h"

struct HDC__;
typedef HDC__* HDC;

// The button class's parts and states the program asks for.
#define BP_CHECKBOX 3
#define CBS_UNCHECKEDNORMAL 1
// GetThemePartSize's kinds of size.
enum THEMESIZE { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };

class UIP_API CXTPWinThemeWrapper {
 public:
  CXTPWinThemeWrapper();
  ~CXTPWinThemeWrapper();
  CXTPWinThemeWrapper(const CXTPWinThemeWrapper&) = delete;
  CXTPWinThemeWrapper& operator=(const CXTPWinThemeWrapper&) = delete;

  // Opens the theme of the window classes (the first of a ";" list that
  // has one); the window is the one the theme is for.
  void OpenThemeData(HWND hWnd, LPCWSTR pszClassList);
  void CloseThemeData();
  // A theme is open and the desktop has one.
  BOOL IsAppThemeReady() const;
  // The part's size (states share it); E_FAIL when the theme has none.
  HRESULT GetThemePartSize(HDC hDC, int iPartId, int iStateId, const RECT* pRect, THEMESIZE eSize, SIZE* psz) const;

 private:
  std::u16string m_class;
};

namespace plat::ui {

// The GUI library's report of a part size of the desktop style.
UIP_API void SetThemePartSize(const std::u16string& windowClass, int part, SIZE size);
// A test's own part size in place of the style's while the object lives.
class UIP_API ThemePartSizeForTesting {
 public:
  ThemePartSizeForTesting(const std::u16string& windowClass, int part, SIZE size);
  ~ThemePartSizeForTesting();
  ThemePartSizeForTesting(const ThemePartSizeForTesting&) = delete;
  ThemePartSizeForTesting& operator=(const ThemePartSizeForTesting&) = delete;

 private:
  std::u16string m_class;
  int m_part;
  bool m_had;
  SIZE m_before;
};

}  // namespace plat::ui
