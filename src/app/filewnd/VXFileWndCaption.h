#pragma once
// VXFileWndCaption: the strip across the top of a file window that says
// what the window shows: the folder path, category path or collection name
// of the focused file's group, the shown and selected files with their
// sizes (the totals before filtering while a filter is on, the files in
// collapsed stacks), the folder's or category's colour code as a bar, and
// a state icon (filter, find, offline) whose click switches the filter off
// or clears the find. Every click gives the focus back to the file window.
//
// The file window makes the bar as its child (control id 600), places it
// at its top with GetHeight and asks it to recount through timer 1
// (250 ms), since a recount reads every shown file from the engine.
//
// User-interface thread only. The bar does not own its file window, which
// outlives it. Error rule: nothing here throws; what the engine cannot
// read (a folder, a category's name, a file) leaves the text empty or adds
// nothing to a sum, without a message.
#include <functional>
#include <memory>

#include "ui/AfxWin.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CXTPToolTipContext;
class VXFileWnd;
class VXFileWndGroup;
class VXPIP;

class VXFileWndCaption : public CWnd {
  DECLARE_DYNAMIC(VXFileWndCaption)

 public:
  static constexpr UINT kControlId = 600;
  static constexpr UINT_PTR kTimerRefresh = 1;
  static constexpr UINT kRefreshDelay = 250;
  static constexpr LONG kIconStrip = 86;  // IDB_FILEWND_CAPTION_ICONS
  enum EIcon : int { eIconFilter = 0, eIconOffline = 2, eIconFind = 3 };
  // The settings of the file window's look that the bar reads.
  enum ESetting : int {
    eBackDark = 1550,
    eBackLight = 1560,
    eBackFiltered = 1561,
    eBackSearching = 1562,
    eText = 1570,
    eTextFiltered = 1591,
    eShowColorBar = 1595,
  };
  static constexpr UINT kCmdFilterEnable = 45920;  // ID_FILTERPANEL_ENABLE

  VXFileWndCaption(int instanceNumber, VXFileWnd* fileWnd);
  ~VXFileWndCaption() override;
  VXFileWndCaption(const VXFileWndCaption&) = delete;
  VXFileWndCaption& operator=(const VXFileWndCaption&) = delete;

  // The height the bar wants: two count lines or two name lines, whichever is taller.
  static int GetHeight();
  // Recounts and names the shown set again, then repaints; nothing at all
  // while the file window is paused or its container locked.
  void Refresh();

  // The state the bar shows now.
  bool IsSearching() const;
  bool IsFiltered() const;
  bool IsHighlighted() const { return IsFiltered() || IsSearching(); }

  const CString& GetText() const { return m_strText; }
  UINT GetTextFormat() const { return m_nTextFormat; }
  int GetShownCount() const { return m_nShownCount; }
  int GetSelectedCount() const { return m_nSelectedCount; }
  ULONGLONG GetShownSize() const { return m_nShownSize; }
  ULONGLONG GetSelectedSize() const { return m_nSelectedSize; }
  int GetTotalCount() const { return m_nTotalCount; }
  ULONGLONG GetTotalSize() const { return m_nTotalSize; }
  int GetHiddenCount() const { return m_nHiddenCount; }
  bool IsOffline() const { return m_bOffline; }
  bool IsColourBarShown() const { return m_bShowColourBar; }
  COLORREF GetColourBarColour() const { return m_clrColourBar; }
  const CRect& GetIconRect() const { return m_rcIcon; }
  // The icon painted last (-1 for none).
  int GetPaintedIcon() const { return m_nPaintedIcon; }
  // The two count lines as the next paint writes them.
  CString GetCountLine() const;
  CString GetSelectionLine() const;
  // How often Refresh read the engine.
  int GetRefreshCountForTesting() const { return m_nRefreshes; }
  CXTPToolTipContext* GetToolTipContext() const { return m_toolTips.get(); }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnTimer(UINT_PTR nIDEvent);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  DECLARE_MESSAGE_MAP()

 private:
  // The steps of Refresh.
  void ResetCounts();
  void NameGroup(CRKEngine5& engine);
  void NameFolder(CRKEngine5& engine, UINT folder);
  void NameCategory(CRKEngine5& engine, UINT category);
  void CountFiles(CRKEngine5& engine);
  // The steps of the paint.
  void Draw(CDC* dc, const CRect& client);
  void DrawBackground(CDC* dc, const CRect& client, COLORREF top, COLORREF bottom);
  void DrawIcon(CDC* dc, CRect& text);
  void DrawTexts(CDC* dc, CRect text, COLORREF color);
  void SwitchFilterOff();
  COLORREF Setting(int id, COLORREF fallback) const;

  int m_nInstanceNumber;
  VXFileWnd* m_pFileWnd;  // not owned
  int m_nShownCount = 0;
  int m_nSelectedCount = 0;
  ULONGLONG m_nShownSize = 0;
  ULONGLONG m_nSelectedSize = 0;
  int m_nTotalCount = 0;
  ULONGLONG m_nTotalSize = 0;
  bool m_bOffline = false;
  int m_nHiddenCount = 0;
  CString m_strText;
  UINT m_nTextFormat = 0;
  VXPIP* m_pIconStrip = nullptr;  // the resource manager's
  COLORREF m_clrColourBar = COLORREF(0);
  bool m_bShowColourBar = false;
  CRect m_rcIcon;
  bool m_bHover = false;
  std::unique_ptr<CXTPToolTipContext> m_toolTips;
  int m_nPaintedIcon = -1;
  int m_nRefreshes = 0;
};
