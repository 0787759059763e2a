#pragma once
// A scope object that switches one category of the C run time's locale for
// the calling thread and switches it back when it goes out of scope.
//
// The switch is the calling thread's own (the thread is put into per-thread
// locale mode for the lifetime of the object): other threads keep formatting
// and collating in the locale they had, so a worker that needs "1.5" while
// another thread shows "1,5" never sees the other's switch.
#include "base/RKLibExport.h"
#include "win32/WinString.h"

class RKLIB_API VXLocaleSwitcher {
 public:
  // The category is one of the run time's LC_* values; the name one that
  // _wsetlocale takes ("enu", "de-DE", "C", ...). An unknown name leaves the
  // locale as it is; the destructor restores the saved one all the same.
  VXLocaleSwitcher();  // LC_ALL, "enu"
  explicit VXLocaleSwitcher(int category, LPCTSTR locale = u"enu");
  // A copy restores on its own destruction too (on the thread destroying it).
  VXLocaleSwitcher(const VXLocaleSwitcher& other);
  VXLocaleSwitcher& operator=(const VXLocaleSwitcher& other);
  ~VXLocaleSwitcher();

 private:
  void Switch(LPCTSTR locale);

  int m_category = 0;
  CString m_savedLocale;
  // The thread's locale mode before the switch, put back with the locale.
  int m_savedThreadMode = 0;
};
