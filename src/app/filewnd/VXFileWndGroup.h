#pragma once
// VXFileWndGroup: a display group of the file window: a header bar (none
// for a flat set) over its items, laid out in rows, then its child groups.
// The group owns its children (VXGroupBase) and its header's key item; the
// items of its rows belong to the window's item list, so a group never
// deletes them.
//
// Row layout appends the group's records to the window's row list: its
// header row (height 0 without a header), then, only while it is expanded,
// its item rows and the rows of each child that is not hidden, in order.
// The sizes come from SMetrics, which the window fills from its layout.
//
// User-interface thread only. Error rule: nothing here throws; a notice
// that cannot be posted (no window) is dropped.
#include <vector>

#include "base/VXGroupBase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXFileWndItem;

class VXFileWndGroup : public VXGroupBase {
 public:
  // Group flags.
  enum EFlags : DWORD { eFlagHovered = 0x4, eFlagIgnoreMouse = 0x8, eFlagNoHeader = 0x10, eFlagKeyItem = 0x20 };
  // Show states.
  enum EShow : int { eCollapsed = 0, eExpanded = 1, eHidden = 2 };
  // The notice posted to the window: wParam 0 expanded, 1 collapsed; lParam the group.
  static constexpr const char16_t* kNotifyMessageName = u"Orvida_VXFileGroup_Notify";
  static UINT NotifyMessage();

  // One record of the window's row list.
  struct SRow {
    VXFileWndGroup* pGroup = nullptr;
    int bItems = 0;       // 0 a header row, 1 an item row
    int nFirstItem = 0;   // index of the row's first item inside its group
    int nHeight = 0;
    int x = 0, y = 0;
  };
  // What the row layout measures with.
  struct SMetrics {
    bool bGrid = false;
    int nLeft = 0, nWidth = 0;       // the content area
    int nCellWidth = 160, nCellHeight = 160;
    int nGapX = 4, nGapY = 4;        // each side of a cell
    int nMarginLeft = 4, nMarginRight = 4;
    int nHeaderHeight = 24;          // a group with a header
    int nGridRowHeight = 20;
    int nIndent = 16;                // thumbnail layouts: per depth
  };

  explicit VXFileWndGroup(HWND window = nullptr) : m_hWindow(window) {}
  VXFileWndGroup(const VXFileWndGroup& other);
  ~VXFileWndGroup() override;
  VXGroupBase* Clone() const override;

  // ---- the fields the window reads and writes
  HWND m_hWindow = nullptr;  // where notices go
  UINT m_nKeyOid = 0;        // the catalogue object the group stands for
  DWORD m_nFlags = 0;
  int m_nShow = eCollapsed;
  UINT m_nGroupNo = 0;  // numbered by the load, the root 0
  std::vector<VXFileWndItem*> m_items;  // not owned
  void SetName(const CString& name) { m_strName = name; }
  void SetDesc(const CString& desc) { m_strDesc = desc; }
  // Takes the item (a header that stands for one file); null drops it.
  void SetKeyItem(VXFileWndItem* item);
  VXFileWndItem* GetKeyItem() const { return m_pKeyItem; }
  VXFileWndGroup* ChildAt(size_t index) const;

  // Expanded (1) or collapsed (0), on every child too when recursive; with
  // notify the window hears of it.
  virtual void SetExpanded(bool expanded, bool recursive, bool notify);
  bool IsExpanded() const { return m_nShow == eExpanded; }
  // Appends this group's rows (see the file's opening); y and rowCount run on.
  virtual void LayoutRows(std::vector<SRow>& rows, int& y, int& rowCount, const SMetrics& metrics, int depth = 0);
  // The items of this group (and of its children when recursive), and those selected.
  void CountItems(int& total, int& selected, bool recursive) const;
  // Out of the group's items (and the key item) and, recursively, its children's.
  bool RemoveItem(const VXFileWndItem* item, bool recursive);
  // Cells per item row of a thumbnail layout (the last row holds the rest).
  static int CellsPerRow(const SMetrics& metrics, int width);

 private:
  bool HasHeader() const { return (m_nFlags & eFlagNoHeader) == 0; }
  void LayoutGridRows(std::vector<SRow>& rows, int& y, int& rowCount, const SMetrics& metrics, int width);
  void LayoutCellRows(std::vector<SRow>& rows, int& y, int& rowCount, const SMetrics& metrics, int left, int width);

  VXFileWndItem* m_pKeyItem = nullptr;  // owned
};
