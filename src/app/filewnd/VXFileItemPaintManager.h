#pragma once
// VXFileItemPaintManager: the drawing kit for the parts of a file window
// cell that show a file's state: the row of state icons, the rating (stars
// or a number) with the version and stack badges, the bar of category
// colours, and caption markup. It keeps the glyphs (every variant made once
// per RefreshMetrics, so drawing never recolours an image, and kept ready
// for their blends in one VXPIPGlyphs), the metrics that
// follow from the layout and the screen, the markup context, and the info
// tip templates. VXFileGroupPaintManager derives from it and draws whole
// cells. Markup texts are parsed once each (VXFileWndMarkupCache); metrics
// refreshed drop the parsed trees.
//
// Coordinates: an item's element rectangles are relative to its cell; the
// painters take the cell's rectangle on the DC and write back the badges'
// hit rectangles, relative again. The hover tests read the cursor at
// drawing time in the owner's client coordinates.
//
// User-interface thread only. Error rule: a strip the resources cannot
// supply leaves its glyphs empty, and an empty glyph draws nothing; a
// markup text that does not parse draws nothing; nothing here throws.
#include <array>
#include <memory>
#include <unordered_map>

#include "imaging/VXPIP.h"
#include "imaging/VXPIPGlyphs.h"
#include "src/app/filewnd/VXFileWndConfig.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CDC;
class CWnd;
class CXTPMarkupContext;
class VXFileWndInfoTip;
class VXFileWndMarkupCache;
class VXFileWndItem;

class VXFileItemPaintManager {
 public:
  // The resource strips: state icons (30 items) and badges, small and large.
  static constexpr LONG kBitmapIcons16 = 84, kBitmapIcons = 85, kBitmapBadges16 = 78, kBitmapBadges = 79;
  static constexpr int kStateIconCount = 30;
  // Slices of the badge strip.
  enum EBadgeSlice : int {
    eSliceStar = 0,
    eSliceButton = 6,
    eSliceReject = 8,
    eSliceStackTop = 9,
    eSliceStackMember = 10,
    eSliceMaster = 14,
    eSliceVersion = 15,
    eSliceMasterVersion = 16,
    eSliceCollapsedMaster = 17,
  };
  static constexpr int kDefaultFrameContrast = 16;

  explicit VXFileItemPaintManager(CWnd* owner);
  virtual ~VXFileItemPaintManager();
  VXFileItemPaintManager(const VXFileItemPaintManager&) = delete;
  VXFileItemPaintManager& operator=(const VXFileItemPaintManager&) = delete;

  // A copy of the layout, then RefreshMetrics (the derived one).
  virtual void SetLayout(const VXFileWndLayout& layout);
  // Paddings, line heights, the DPI and every glyph again.
  virtual void RefreshMetrics();
  // How much frame colours are lightened or darkened.
  virtual int GetFrameContrast();
  virtual void DrawStateIcons(CDC* dc, VXFileWndItem& item, const CRect& cell);
  // hoverRating < 0: none.
  virtual void DrawRatingStars(CDC* dc, VXFileWndItem& item, const CRect& cell, COLORREF back, COLORREF blend,
                               double hoverRating, bool noFrame, double blendFactor);
  virtual void DrawRatingNumber(CDC* dc, VXFileWndItem& item, const CRect& cell, COLORREF back, COLORREF blend,
                                bool noFrame, double blendFactor);
  virtual void DrawCategoryColours(CDC* dc, VXFileWndItem& item, const CRect& cell, COLORREF back, bool noFrame);
  // Header or footer markup into the rectangle.
  void RenderMarkup(CDC* dc, const CRect& rect, const CString& markup);

  const VXFileWndLayout& GetLayout() const { return m_layout; }
  int GetHeaderHeight() const { return m_nHeaderHeight; }
  int GetFooterHeight() const { return m_nFooterHeight; }
  int GetDefaultLineHeight() const { return m_nDefaultLineHeight; }
  int GetMaxRating() const { return m_nMaxRating; }
  const VXPIP& GetStarGlyph() const { return m_star; }
  const VXPIP& GetStateIcon(int index) const { return m_icons[index]; }
  VXFileWndInfoTip* GetInfoTip() const { return m_pInfoTip.get(); }
  int GetDpiY() const { return m_nDpiY; }
  // The cursor at drawing time, in the owner's client coordinates; a test
  // puts it where it likes until it ends the hold with a null.
  void SetCursorForTesting(const CPoint* point);
  const VXFileWndMarkupCache& GetMarkupCacheForTesting() const { return *m_pMarkupCache; }

  // The cell's own area sizes (the group painter sets them).
  int m_nImageWidth = 0, m_nImageHeight = 0;
  double m_dScale = 1.0;
  CRect m_rcPadding1, m_rcPadding2, m_rcPadding3;
  int m_nCellMetrics[4] = {};

 protected:
  // The 3D frame of an area of the background colour: lit from the top left
  // over a hovered cell, from the bottom right otherwise.
  void DrawFrame(CDC* dc, const CRect& rect, COLORREF back, bool hovered);
  // The rating area's background of a cell with a label (both styles).
  void DrawLabelBackground(CDC* dc, const VXFileWndItem& item, const CRect& area, COLORREF back, COLORREF blend,
                           bool hovered, bool noFrame, double blendFactor);
  void DrawBadges(CDC* dc, VXFileWndItem& item, const CRect& cell, int x, int top, int bottom, bool stars);
  CPoint Cursor() const;
  // One of the glyphs below at (x, y), alpha clamped to 0..255: from the
  // ready set, or by the picture's own blend for one it does not keep.
  void BlendGlyph(CDC* dc, const VXPIP& glyph, int x, int y, int alpha) const;

  CWnd* m_pOwner;
  CXTPMarkupContext* m_pMarkup = nullptr;
  // Its trees go before the context does (see the destructor).
  std::unique_ptr<VXFileWndMarkupCache> m_pMarkupCache;
  VXFileWndLayout m_layout;
  int m_nDpiX = 96, m_nDpiY = 96;
  int m_nHeaderHeight = 0, m_nFooterHeight = 0, m_nDefaultLineHeight = 0;
  VXPIP m_reject, m_star, m_button;
  int m_nMaxRating = 5;
  VXPIP m_stackTop, m_stackMember;
  VXPIP m_master, m_version, m_masterVersion, m_collapsedMaster;
  std::array<VXPIP, kStateIconCount> m_icons, m_iconsGrey, m_iconsDim;
  std::unique_ptr<VXFileWndInfoTip> m_pInfoTip;

 private:
  void LoadIconSets();
  void LoadBadges();
  // The glyphs just made, into the ready set (the set made anew).
  void KeepGlyphs();
  // The heights of the first twelve cells' lines (thumbnail layouts).
  void MeasureCaptions();
  bool m_bCursorHeld = false;
  CPoint m_ptCursorHeld;
  VXPIPGlyphs m_glyphs;
  // The set's index of each glyph member above, by its address.
  std::unordered_map<const VXPIP*, int> m_glyphIndex;
};
