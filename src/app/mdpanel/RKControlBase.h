#pragma once
// CRKControlBase: a tag row of a metadata panel. A row is no window: its
// panel (CRKControlPanel) lays it out as a label column and a value area,
// draws it and hands it keyboard and mouse input. The base keeps the row's
// geometry, label, hint, flags and edit state, defines the control
// interface as virtual operations whose base behaviour is the table below,
// and draws what every row shares: background, 3-D frame, hint icon, label
// and state icon. The tag controls derive from it.
//
// Colours, the label column and the protection flags come from the
// container through the panel; the panel and its container outlive their
// rows. User-interface thread only; nothing here fails towards its caller
// (a missing picture is drawn as nothing).
#include "gdi/AfxGdi.h"
#include "ui/AfxWin.h"
#include "win32/Gdi.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class CRKControlPanel;
class CRKControlContainerWnd;
class VXMDTemplate;
struct SAppEvent;

class CRKControlBase : public CCmdTarget {
 public:
  // Control flags.
  enum : DWORD {
    eFlagNotLaidOut = 0x1,
    eFlagLabelAbove = 0x2,
    eFlagLabelLeft = 0x4,
    eFlagLabelTop = 0x8,
    eFlagNoStateIcon = 0x10,
    eFlagReadOnly = 0x400,
    eFlagComposite = 0x2000,
    eFlagCompositeRole0 = 0x4000,
    eFlagCompositeRole1 = 0x8000,
    eFlagFindMark = 0x10000,
    eFlagMWG = 0x20000,
    eFlagKeywordMapped = 0x40000,
    eFlagWarnUnsafe = 0x80000,
    eFlagXmpFromEXIF = 0x100000,
    eFlagXmpFromIPTC = 0x200000,
    eFlagXmpFromGPS = 0x400000,
    eFlagXmpFromPDF = 0x800000,
  };
  // Edit states: 1 and 2 count as modified.
  enum : int { eEditUnchanged = 0, eEditChanged = 1, eEditKept = 2 };
  // The value state bit that marks values differing between the files.
  static constexpr DWORD kValueStateMixed = 0x2;
  // The state icon strips (small up to 16 pixels, else large) and the hint's picture.
  static constexpr LONG kStateIconsSmall = 89, kStateIconsLarge = 90;
  static constexpr int kHintPicture = 153;
  // The label's font (CRKPaintManager's kind).
  static constexpr int kLabelFont = 18;

  explicit CRKControlBase(CRKControlPanel* pPanel);
  ~CRKControlBase() override;

  // ---- the control interface, in slot order
  virtual void OnAppEvent(const SAppEvent& event);
  virtual void OnSettingsChanged();
  virtual bool OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  virtual bool OnLButtonDown(UINT nFlags, CPoint point);
  virtual void OnLButtonUp(UINT nFlags, CPoint point);
  virtual bool OnLButtonDblClk(UINT nFlags, CPoint point);
  virtual bool OnRButtonDown(UINT nFlags, CPoint point);
  virtual void OnRButtonUp(UINT nFlags, CPoint point);
  virtual void OnRButtonDblClk(UINT nFlags, CPoint point);
  virtual void Layout();
  virtual void SetPos(POINT pt);
  virtual void SetSize(SIZE size);
  virtual CSize GetLineSize();
  virtual bool HasEditState();
  // Text width + icon + 16 by max(text height, icon + 2) + 2, the label
  // measured in the label font on the panel.
  virtual CSize GetLabelExtent();
  virtual CRect GetRect();
  virtual CRect GetValueRect();
  virtual COLORREF GetTextColor();
  virtual COLORREF GetBackColor();
  virtual CBrush* GetBackBrush();
  virtual void LoadValue();
  virtual bool StoreValue();
  virtual bool ToTemplate(VXMDTemplate* pTemplate);
  virtual bool FromTemplate(VXMDTemplate* pTemplate);
  virtual bool GetValueText(CString& strText);
  virtual void DrawBackground(CDC* pDC);
  // Hint icon, label, state icon and find frame; the label's drawn height.
  virtual int DrawDecorations(CDC* pDC);
  // ----

  // The application's icon size; 16 without a program or settings.
  static int GetIconSize();
  // 0 becomes 1 and 1 becomes 0 (answer 0); 2 stays (answer 1).
  int ToggleEditState();
  // The key in upper case; the tag's flags add their control flags.
  void SetTagInfo(DWORD nTagFlags, const CString& strTagKey);

  CRKControlPanel* GetPanel() const { return m_pPanel; }
  CRKControlContainerWnd* GetContainer() const;
  int GetControlID() const { return m_nControlID; }
  void SetControlID(int nID) { m_nControlID = nID; }
  DWORD GetFlags() const { return m_nFlags; }
  void SetFlags(DWORD nFlags) { m_nFlags = nFlags; }
  void ModifyFlags(DWORD nRemove, DWORD nAdd) { m_nFlags = (m_nFlags & ~nRemove) | nAdd; }
  DWORD GetValueState() const { return m_nValueState; }
  void SetValueState(DWORD nState) { m_nValueState = nState; }
  const CString& GetTagKey() const { return m_strTagKey; }
  const CString& GetLabel() const { return m_strLabel; }
  void SetLabel(const CString& strLabel) { m_strLabel = strLabel; }
  const CString& GetHint() const { return m_strHint; }
  void SetHint(const CString& strHint) { m_strHint = strHint; }
  bool IsLoaded() const { return m_bLoaded; }
  int GetEditState() const { return m_nEditState; }
  void SetEditState(int nState) { m_nEditState = nState; }
  bool IsModified() const { return m_nEditState != eEditUnchanged; }
  bool IsReadOnly() const { return (m_nFlags & eFlagReadOnly) != 0; }

  // The state icon's slice and alpha for the flags and states now; -1 with
  // no icon. The warning slice (16) is drawn beneath it with 0x80000.
  struct SStateIcon {
    int nSlice = -1;
    BYTE nAlpha = 0;
  };
  SStateIcon GetStateIcon() const;

 protected:
  CRKControlPanel* m_pPanel;
  int m_nControlID = 0;
  DWORD m_nFlags = 0;
  DWORD m_nValueState = 0;
  CString m_strTagKey;
  int m_x = 0, m_y = 0;
  int m_cx = 0, m_cy = 0;
  CString m_strLabel;
  CString m_strHint;
  bool m_bLoaded = true;
  int m_nEditState = eEditUnchanged;

 private:
  bool IsProtected() const;
  void DrawHintIcon(CDC* pDC, const CRect& rect);
  int DrawLabel(CDC* pDC, const CRect& rect, int nIcon);
  void DrawStateIcon(CDC* pDC, int nIcon);
};
