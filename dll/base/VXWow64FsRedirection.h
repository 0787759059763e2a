#pragma once
// Switches off, for its lifetime, the file-system redirection that Windows
// applies to 32-bit programs on a 64-bit system, and switches it back on when
// destroyed. Created and destroyed on one thread. Where the system has no
// such redirection the object does nothing.
#include "base/RKLibExport.h"
#include "win32/WinTypes.h"

class RKLIB_API VXWow64FsRedirection {
 public:
  VXWow64FsRedirection();
  virtual ~VXWow64FsRedirection();
  VXWow64FsRedirection(const VXWow64FsRedirection&) = delete;
  VXWow64FsRedirection& operator=(const VXWow64FsRedirection&) = delete;

  // True when this object switched the redirection off.
  bool IsDisabled() const { return m_bDisabled; }

 private:
  typedef BOOL (*DisableFn)(LPVOID*);
  typedef BOOL (*RevertFn)(LPVOID);

  bool m_bDisabled = false;
  DisableFn m_pDisable = nullptr;
  RevertFn m_pRevert = nullptr;
  LPVOID m_pOldValue = nullptr;
};
