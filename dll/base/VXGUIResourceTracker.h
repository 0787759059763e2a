#pragma once
// Counts the process's GDI and USER objects at two moments, so that a
// caller can compare them and find leaks. This platform keeps no such
// objects to count (see GetGuiResources): every count reads 0.
#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKLIB_API VXGUIResourceTracker {
 public:
  struct SData {
    DWORD GDIObjects;
    DWORD GDIObjectsPeak;
    DWORD USERObjects;
    DWORD USERObjectsPeak;
  };
  // Later minus earlier, count by count, as unsigned 32-bit values.
  struct SDiff {
    DWORD GDIObjects;
    DWORD GDIObjectsPeak;
    DWORD USERObjects;
    DWORD USERObjectsPeak;
  };

  // Takes the start snapshot when enabled; a disabled tracker keeps it all zero.
  explicit VXGUIResourceTracker(bool bEnabled = true, LPCWSTR szName = nullptr);
  ~VXGUIResourceTracker();

  // The four counts of the current process, in the order of SData; true.
  static bool SnapShot(SData& data);
  static void Diff(const SData& earlier, const SData& later, SDiff& diff);

  bool m_bEnabled;
  SData m_Start;
  // For the caller's own messages.
  CString m_strName;
};
