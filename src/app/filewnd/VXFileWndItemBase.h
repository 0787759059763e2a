#pragma once
// VXFileWndItemBase: what a file window cell shows of its file, without the
// window: the texts and markup of the active layout's cells, the state
// icons in drawing order with their slots and toggle cycles, the rectangles
// of the rating area and colour bar, the relation and stack badges, and
// the hit tests the mouse needs. VXFileWndItem (VXFileWndItem.h) adds the
// window link and loads all of it from the engine on first paint.
//
// Coordinates are relative to the item's cell; a negative left or top of an
// icon is measured from the cell's right or bottom edge. An icon "on" has
// eOn set and eHidden clear, "off" has both clear, "hidden" has eHidden set
// and eOn and the mouse bits clear.
//
// User-interface thread only. A plain record with the icon logic: nothing
// here throws.
#include <vector>

#include "engine/catalog/RKEngineColors.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXFileItemPaintManager;

class VXFileWndItemBase {
 public:
  // Display flags (m_nFlags).
  enum EFlags : DWORD {
    eFlagSelected = 0x1,
    eFlagFocused = 0x2,
    eFlagHovered = 0x4,
    eFlagLabelFillsRating = 0x10,  // the label's definition is marked: its colour fills the rating bar
    eFlagKeyFile = 0x20,           // the reference (key) file of its group
  };
  // The painters' relation flags (m_nRelationFlags).
  enum ERelationFlags : DWORD {
    eRelFlagMaster = 0x1,
    eRelFlagVersion = 0x2,
    eRelFlagCollapsedMaster = 0x4,
    eRelFlagStackTop = 0x8,
    eRelFlagStackMember = 0x10,
    eRelFlagStackCollapsed = 0x20,
    eRelFlagRelationColorKnown = 0x400,
    eRelFlagStackColorKnown = 0x800,
  };
  // Layout modes (m_nLayoutMode): a row of a grid layout or a panel.
  enum ELayoutMode : int { eModeGrid = 0, eModeThumbnail = 1 };
  // Icon ids: each is also the index of its image in the icon strip.
  enum EIcon : int {
    eIconReadOnly = 0,
    eIconPendingSecond = 2,
    eIconPending = 3,
    eIconOffline = 4,
    eIconFlagOn = 6,
    eIconFlagOff = 7,
    eIconNoFlag = 8,
    eIconDotRed = 9,
    eIconDotGreen = 10,
    eIconDotBlue = 11,
    eIconNoDot = 12,
    eIconBookmark = 13,
    eIconPinRed = 14,
    eIconPinGreen = 15,
    eIconPinBlue = 16,
    eIconTransform = 21,
    eIconInfo = 22,
    eIconPendingMetadata = 24,
    eIconAnnotations = 25,
    eIconMetadataError = 27,
    eIconGPS = 28,
    eIconProtection = 29,
  };

  // One state icon. x, y, nWidth and nHeight are its rectangle in the cell.
  struct SStateIcon {
    enum EFlags : DWORD { eOn = 0x1, eHidden = 0x2, eHighlighted = 0x4, eRaised = 0x8 };  // on, hidden, mouse over, pressed
    enum EKindValue : int { eKindStatus = 0, eKindCommand = 1, eKindToggle = 2 };
    int nKind = 0;
    int x = 0, y = 0, nHeight = 0;
    DWORD dwFlags = 0;
    int nGlyph = 0;  // the icon id
    BYTE nAlpha = 255;
    // As a cell element with a tip (a square of nHeight at x, y in the cell).
    enum EElement : DWORD { eElementOwnTip = 0x1, eElementDisabled = 0x2 };
    enum EElementKind : int { eKindWriteBackPending = 24, eKindError = 27 };
    UINT nCommand = 0;
    DWORD dwElementFlags = 0;
    CString strTip;
    int nWidth = 0;  // 0: as high as wide
    int nNext = -1;  // the next icon id of its toggle cycle; -1 none
    bool bLast = false;
    bool bRightSide = false;

    CRect Rect() const { return CRect(x, y, x + (nWidth ? nWidth : nHeight), y + nHeight); }
    bool IsOn() const { return (dwFlags & (eOn | eHidden)) == eOn; }
    bool IsHidden() const { return (dwFlags & eHidden) != 0; }
    void SetOn() { dwFlags = (dwFlags & ~eHidden) | eOn; }
    void SetOn(BYTE alpha) {
      SetOn();
      nAlpha = alpha;
    }
    void SetOff() { dwFlags &= ~(eOn | eHidden); }
    void Hide() { dwFlags = (dwFlags | eHidden) & ~(eOn | eHighlighted | eRaised); }
  };
  using SIcon = SStateIcon;

  VXFileWndItemBase() = default;
  virtual ~VXFileWndItemBase() = default;
  VXFileWndItemBase(const VXFileWndItemBase&) = delete;
  VXFileWndItemBase& operator=(const VXFileWndItemBase&) = delete;

  // Rebuilds the icons and the rating area's rectangles from the paint
  // manager's metrics (none: 16-pixel icons, no margins); with resetData the
  // texts are loaded again on the next paint. Ends with InvalidateState.
  virtual void Layout(VXFileItemPaintManager* paint, bool resetData);
  // Sets the mouse-over bit of the shown icon under the point (relative to
  // the cell) and the badge flags of a stack top and a version master.
  virtual void HitTest(CPoint point);
  virtual void ClearHot();
  virtual void EnsureMarkup() {}
  virtual void InvalidateState() { m_bStale = true; }
  virtual void InvalidateRelations() { m_bRelationsDirty = true; }
  virtual void UpdateState() {}
  virtual void BuildPanelMarkup() {}
  virtual void BuildGridMarkup() {}

  // The icon of the id; false (and null) without one.
  bool FindIcon(int iconId, SIcon*& icon);
  // The first icon with the mouse-over bit; false (and null) without one.
  bool FindHotIcon(SIcon*& icon);

  bool IsSelected() const { return (m_nFlags & eFlagSelected) != 0; }
  bool IsFocused() const { return (m_nFlags & eFlagFocused) != 0; }
  bool IsPanel() const { return m_nLayoutMode == eModeThumbnail; }

  // ---- the file and its place
  UINT m_nFileID = 0;
  UINT m_nPosition = 0;  // the file's number in its group's entries
  UINT m_nItemId = 0;    // the running number, unique in the window (content 1033)
  double m_dScore = 0.0;
  DWORD m_nFlags = 0;  // EFlags
  CRect m_rcCell;      // the cell, set by the group layout
  int m_nIconColumnX = 0;  // rows: x of the icon column inside the row

  // ---- what the cell says
  double m_dRating = 0.0;
  CString m_strLabel;
  COLORREF m_clrLabel = COLORREF(0);
  bool m_bProtected = false;
  bool m_bPendingMetadata = false;
  CString m_strHeaderMarkup, m_strFooterMarkup;  // a panel's header and footer lines
  std::vector<CString> m_columnMarkups;          // one page per grid column
  std::vector<CString> m_cellTexts;              // one text per cell of the active layout
  bool m_bDataLoaded = false;
  bool m_bHasMarkupCells = false;

  // ---- relations
  DWORD m_nRelationFlags = 0;
  COLORREF m_clrRelation = COLORREF(0);
  int m_nVersionCount = 0;
  int m_nStackSize = 0;
  UINT m_nStackID = 0;
  UINT m_nVersionSetID = 0;  // the version stack the file heads
  COLORREF m_clrStack = COLORREF(0);
  bool m_bVersionBadgeHot = false, m_bStackBadgeHot = false;
  CRect m_rcVersionBadgeHit, m_rcSecondBadge, m_rcStackBadgeHit, m_rcFourthBadge;  // placed by the painter

  // ---- state icons, rating and colours
  bool m_bLayoutPending = false;  // placed by the rows: Layout runs when the cell is first drawn or pressed
  bool m_bRelationsDirty = true;
  DWORD m_nStateFlags = 0;  // the painters' copy: eFlagHovered, eFlagLabelFillsRating
  std::vector<SStateIcon> m_stateIcons;
  std::vector<CRKEngineColors::SColorData> m_colors;
  int m_nLayoutMode = eModeThumbnail;
  // The rating area, its star strip, the rating box and the colour bar.
  CRect m_rcRatingArea, m_rcRatingHit, m_rcButtons, m_rcColorBar, m_rcIconHover;
  CRect m_rcThumb;
  // Last, beside the item's row (VXFileWndItem): a file's event marks the
  // one and reads the other, one memory line for both.
  bool m_bStale = true;  // the icon states must be read again

 protected:
  void BuildIcons(VXFileItemPaintManager* paint);
  void LayoutRating(VXFileItemPaintManager* paint);
};
