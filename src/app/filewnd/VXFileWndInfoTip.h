#pragma once
// VXFileWndInfoTip: the file window's info tip template set, owned by its
// item paint manager and reloaded with every refresh of the painter's
// metrics. The tip's markup is built from these templates by the window's
// tip code; until that lands the set holds no template and counts its loads.
//
// User-interface thread only. Nothing here throws.
class VXFileWndInfoTip {
 public:
  VXFileWndInfoTip() = default;
  ~VXFileWndInfoTip();
  VXFileWndInfoTip(const VXFileWndInfoTip&) = delete;
  VXFileWndInfoTip& operator=(const VXFileWndInfoTip&) = delete;

  // The templates again.
  void LoadTemplates() { ++m_nLoads; }
  int GetLoadCount() const { return m_nLoads; }

 private:
  void Release();
  int m_nLoads = 0;
};
