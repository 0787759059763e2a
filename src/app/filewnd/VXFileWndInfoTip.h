#pragma once
// VXFileWndInfoTip: the file window's info tip template set, owned by its
// item paint manager and reloaded with every refresh of the painter's
// metrics. The tip's markup is built from these templates; until their
// loader lands the set holds no template and counts its loads, so a tip is
// never built.
//
// User-interface thread only. Nothing here throws.
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKVarContext;

class VXFileWndInfoTip {
 public:
  VXFileWndInfoTip() = default;
  ~VXFileWndInfoTip();
  VXFileWndInfoTip(const VXFileWndInfoTip&) = delete;
  VXFileWndInfoTip& operator=(const VXFileWndInfoTip&) = delete;

  // The templates again.
  void LoadTemplates() { ++m_nLoads; }
  int GetLoadCount() const { return m_nLoads; }
  // The tip page of the file into out and the chosen template's width (at
  // 96 DPI); 0 with out unchanged when the set has no template for it.
  int BuildTip(CString& out, UINT fileId, CRKVarContext* context, bool noBackground);
  // The width of the last page built; 300 before any.
  int GetLastWidth() const { return m_nLastWidth; }

 private:
  void Release();
  int m_nLoads = 0;
  int m_nLastWidth = 300;
};
