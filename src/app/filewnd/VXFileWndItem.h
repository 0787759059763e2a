#pragma once
// VXFileWndItem: one file as the file window shows it, in display order:
// its copy of the catalogue record, the flags the window and its painters
// share, where its row and cell lie, and what the painters draw in it. The
// window owns its items and deletes them when it is emptied; a pointer to
// an item (or to its record) is valid only until then.
//
// User-interface thread only. A plain record: nothing here throws.
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKEngineColors.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXFileItemPaintManager;

class VXFileWndItem {
 public:
  // Flags of the window (m_nFlags).
  enum EFlags : DWORD {
    eFlagSelected = 0x1,
    eFlagFocused = 0x2,
    eFlagHovered = 0x4,
    eFlagLabelFillsRating = 0x10,  // the label colour fills the rating bar
    eFlagKeyFile = 0x20,           // the reference (key) file of its group
  };
  // The window's relation state (m_nRelationState).
  enum ERelationState : DWORD { eRelHasVersions = 0x1, eRelVersion = 0x2, eRelStackMember = 0x8 };
  // The painters' relation flags (m_nRelationFlags).
  enum ERelationFlags : DWORD {
    eRelFlagMaster = 0x1,
    eRelFlagVersion = 0x2,
    eRelFlagCollapsedMaster = 0x4,
    eRelFlagStackTop = 0x8,
    eRelFlagStackMember = 0x10,
    eRelFlagRelationColorKnown = 0x400,
    eRelFlagStackColorKnown = 0x800,
  };
  // Layout modes (m_nLayoutMode).
  enum ELayoutMode : int { eModeGrid = 0, eModeThumbnail = 1 };

  // One icon of the state icon row.
  struct SStateIcon {
    enum EFlags : DWORD { eOn = 0x1, eHidden = 0x2, eHighlighted = 0x4, eRaised = 0x8 };
    int nKind = 0;
    int x = 0, y = 0, nHeight = 0;
    DWORD dwFlags = 0;
    int nGlyph = 0;
    BYTE nAlpha = 255;
    // As a cell element with a tip (a square of nHeight at x, y in the cell).
    enum EElement : DWORD { eElementOwnTip = 0x1, eElementDisabled = 0x2 };
    enum EElementKind : int { eKindWriteBackPending = 24, eKindError = 27 };
    UINT nCommand = 0;
    DWORD dwElementFlags = 0;
    CString strTip;
  };

  VXFileWndItem() = default;
  explicit VXFileWndItem(const CRKCatFile5& file) : m_file(file), m_nFileID(file.Oid()) {}
  VXFileWndItem(const VXFileWndItem&) = delete;
  VXFileWndItem& operator=(const VXFileWndItem&) = delete;

  bool IsSelected() const { return (m_nFlags & eFlagSelected) != 0; }
  bool IsFocused() const { return (m_nFlags & eFlagFocused) != 0; }
  // The painters' own data is stale: read again before the next paint.
  void Refresh() { m_bStale = true; }

  // ---- the window's fields
  CRKCatFile5 m_file;
  UINT m_nFileID = 0;
  UINT m_nPosition = 0;  // the file's number in its group's entries
  UINT m_nItemId = 0;    // unique in the window, from its next item id
  UINT m_nGroupNo = 0;   // the load's number of the item's group
  double m_dScore = 0.0;
  DWORD m_nFlags = 0;
  DWORD m_nRelationState = 0;
  UINT m_nStackID = 0;
  UINT m_nVersionSetID = 0;
  int m_nRow = -1;  // index into the window's rows
  CRect m_rcCell;
  CRect m_rcThumb;
  CRect m_rcRating;
  int m_nShellIcon = -1;

  // ---- what the painters read and write
  bool m_bStale = true;
  DWORD m_nStateFlags = 0;  // eFlagHovered, eFlagLabelFillsRating
  CString m_strLabel;
  COLORREF m_clrLabel = COLORREF(0);
  double m_dRating = 0.0;
  DWORD m_nRelationFlags = 0;
  COLORREF m_clrRelation = COLORREF(0);
  int m_nVersionCount = 0;
  COLORREF m_clrStack = COLORREF(0);
  std::vector<CRKEngineColors::SColorData> m_colors;
  std::vector<SStateIcon> m_stateIcons;
  int m_nLayoutMode = eModeThumbnail;
  CString m_strHeaderMarkup, m_strFooterMarkup;  // a thumbnail cell's caption lines
  CRect m_rcRatingArea, m_rcRatingHit, m_rcButtons, m_rcColorBar, m_rcIconHover;
  CRect m_rcVersionBadgeHit, m_rcStackBadgeHit;
};
