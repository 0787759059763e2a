#pragma once
// VXFileGroupPaintManager: the file window's painter of whole cells over
// the item paint manager: after the base's metrics it computes the cell
// geometry of the layout for the window's width (lowering the layout's
// thumbnails a row until the cells fit), takes the frame contrast from the
// window's "filewnd.hladjust" setting, and draws a cell's elements in their
// order: the rating (stars or number by the layout), the colour bar, the
// header markup, the footer markup, the state icon row.
//
// A layout may come from an imported file: every size read from it is
// clamped (at least one cell a row, no cell larger than kMaxCellSide), so
// no layout divides by zero or asks for a cell nobody can allocate.
//
// User-interface thread only. Nothing here throws.
#include <functional>
#include <vector>

#include "src/app/filewnd/VXFileItemPaintManager.h"

class VXPropertyHandler;
class VXPIP;
class VXFileWndGroup;
struct VXFileWndReadyThumb;

class VXFileGroupPaintManager : public VXFileItemPaintManager {
 public:
  static constexpr int kMinFrameContrast = 2, kMaxFrameContrast = 64;
  // The ids of the window's look settings the painter reads
  // (VXFileWndProperties.cpp); a state's four colours are 0 normal,
  // 1 selected, 2 focused, 3 selected and focused, ids 10 apart.
  enum ESetting : int {
    eSetBarNormal = 30, eSetBarNormalText = 40, eSetContainerBack = 150, eSetPanelFill = 200,
    eSetPanelBack = 210, eSetPanelLight = 400, eSetPanelDark = 500, eSetPanelThumbFrameColor = 600,
    eSetPanelThumbFrame = 610, eSetPanelThumbBackColor = 700, eSetPanelThumbBack = 710, eSetGridBack = 800,
    eSetGridLight = 1000, eSetGridDark = 1100, eSetGridThumbFrameColor = 1200, eSetGridThumbFrame = 1210,
    eSetGridThumbBackColor = 1300, eSetGridThumbBack = 1310, eSetGridAlternate = 1400,
  };
  // The frame colours of the panel's states are one apart.
  static constexpr int kSetPanelFrame = 550;
  static constexpr int kLabelBlendId = 25, kHighlightAdjustId = 20;
  static constexpr int kMaxCellSide = 4096, kMaxPerRow = 256;

  // settings: the window's settings handler (not owned; may be null).
  VXFileGroupPaintManager(CWnd* owner, const VXPropertyHandler* settings);

  void SetLayout(const VXFileWndLayout& layout) override;
  void RefreshMetrics() override;
  // The window's client width the cells are fitted into, then the metrics
  // again; 0 (no window yet) keeps the smallest box.
  void SetClientWidth(int width);
  int GetClientWidth() const { return m_nClientWidth; }
  // The choice of "filewnd.hladjust" within 2 to 64; 16 when it has none.
  int GetFrameContrast() override;
  // The cell's elements, in order; drawing states 3 to 5 draw no frames.
  void DrawItemElements(CDC* dc, VXFileWndItem& item, const CRect& cell, COLORREF back, double hoverRating,
                        int drawState);
  int GetCellWidth() const { return m_nCellMetrics[0]; }
  int GetCellHeight() const { return m_nCellMetrics[1]; }
  // What the window has for a thumbnail panel: its thumbnail, else the
  // file's shell icon; a protected file while protected files are hidden
  // shows the placeholder instead of either.
  struct SPanelImage {
    const VXPIP* pImage = nullptr;
    HICON hIcon = nullptr;
    bool bProtectedHidden = false;
    bool bOpaque = false;  // every pixel of pImage known opaque: its mask is not read
    // The thumbnail as the window keeps it ready to copy, drawn instead of pImage.
    const VXFileWndReadyThumb* pReady = nullptr;
  };
  static constexpr LONG kBitmapRejectMark = 115;
  static constexpr const char16_t* kProtectedBitmap = u"VXR_BM_PROTECTED_32x32";
  // The thumbnail box of the panel, its image (the thumbnail, dimmed by 50
  // for a dimmed file, with the rejected mark of a rejected one; or the
  // placeholder; or the shell icon, crossed for a dimmed file), then the
  // version and stack count badges at the image's top left. Sets the
  // item's thumbnail and badge rectangles (cell coordinates).
  void DrawPanelImage(CDC* dc, VXFileWndItem& item, const CRect& cell, const SPanelImage& what);

  // What the painter asks its window while it draws a cell.
  class Source {
   public:
    virtual ~Source() = default;
    // The item's thumbnail into image (kept by the caller across cells, so
    // no cell builds an image of its own); pending: one is still to come.
    virtual bool GetThumbnail(VXFileWndItem& item, VXPIP& image, bool& pending) = 0;
    // The item's thumbnail handed to use where it is kept, when it is ready
    // there, with whether every pixel of it is opaque; false (use not
    // called) sends the painter to GetThumbnail.
    virtual bool UseThumbnail(VXFileWndItem&, const std::function<void(const VXPIP& image, bool opaque)>&) {
      return false;
    }
    // The item's thumbnail as the window keeps it ready to copy (32 bits,
    // opaque, the cache's thumbnail of this very moment), asked first; null
    // sends the painter to UseThumbnail. Valid for the cell's drawing.
    virtual const VXFileWndReadyThumb* ReadyThumbnail(VXFileWndItem&) { return nullptr; }
    virtual HICON GetShellIcon(VXFileWndItem& item) = 0;
    virtual bool IsZooming() const = 0;
    virtual int GetHScroll() const = 0;
    virtual bool HasFocus() const = 0;
    virtual bool ShowsProtectedFiles() const = 0;
  };
  // Not owned; null draws no thumbnails or icons.
  void SetSource(Source* source) {
    m_pSource = source;
    m_bPaintRead = false;
  }
  // Reads the colours and switches of the settings for the paint that
  // follows: a cell never looks a setting up by its name, and while the
  // paint's source is set the frame contrast and the label blend are those
  // read here.
  void BeginPaint();
  // One item at its cell moved by offset (grid rows also left by the
  // window's horizontal scroll): a panel or a grid row by the layout, in
  // the colours of its state. rowIndex: the group's own row (grid rows of
  // odd index take the alternate shade).
  void DrawItem(CDC* dc, const VXFileWndGroup* group, VXFileWndItem& item, int rowIndex, CPoint offset);
  // The thumbnail box of a panel cell.
  CRect GetThumbBox(const CRect& cell) const { return ThumbBox(cell); }
  // Columns of a grid row: where each starts, relative to the row.
  struct SGridColumns {
    int nThumbRight = 0, nIconLeft = -1, nIconRight = 0, nRatingLeft = -1, nRatingRight = 0;
    std::vector<CRect> cells;  // one per layout cell, relative to the row
  };
  SGridColumns GridColumns(const VXFileWndItem& item, int rowHeight) const;
  static constexpr int kGridBarWidth = 2, kGridDefaultColumn = 50, kGridRatingColumnMin = 60;
  // The group's header bar: gradient, button, name, frame; then the count
  // text "%s (%s)" right-aligned at the header's right margin.
  // buttonIndent moves the button and the name right (a nested group's depth).
  void DrawGroupHeader(CDC* dc, const CRect& bar, const CString& name, const CString& count, int countWidth,
                       bool expandable, bool expanded, bool highlighted, int buttonIndent = 0);
  // The band behind a row's cells, in "filewnd.group.container.backcolor",
  // but for the cells inside it, which DrawItem fills next in that colour
  // (a cell whose opaque thumbnail covers most of it around the thumbnail
  // only, so that no pixel is written twice).
  void FillContainer(CDC* dc, const CRect& band, const std::vector<CRect>& cells);
  // A header bar's height: its margins and the larger of the button and a line.
  int GetGroupHeaderHeight() const { return m_nGroupHeaderHeight; }
  // The room for a header's count: "00000000 / 00000000" and the side margins.
  int GetCountWidth() const { return m_nCountWidth; }
  int GetThumbWidth() const { return m_nThumbWidth; }
  int GetThumbHeight() const { return m_nThumbHeight; }
  int GetMinCellWidth() const { return m_nMinCellWidth; }
  int GetGridRowHeight() const { return m_nGridRowHeight; }
  void SetGridRowHeight(int height) { m_nGridRowHeight = height; }
  // The layout's thumbnails a row after the fitting.
  int GetPerRow() const { return m_layout.nSize; }
  // The most thumbnails a row of the client's width holds at the least
  // side the bars need (at least 1): the zoom's far end.
  int GetMostPerRow() const;

  // Group header metrics.
  CRect m_rcHeaderMargins;  // left, top, right, bottom
  int m_nButtonGap = 0, m_nHeaderPadding = 0;
  int m_nButtonWidth = 0, m_nButtonHeight = 0, m_nButtonScale = 0;
  int m_nIndentStep = 0, m_nIconColumnSlots = 0;
  int m_nGroupHeaderHeight = 0, m_nCountWidth = 0;

 private:
  struct SStateColors {
    COLORREF back{}, light{}, dark{}, frame{};
  };
  struct SColors {
    bool bRead = false;
    COLORREF container{};
    SStateColors panel[4], grid[4];  // normal, selected, focused, selected and focused
    bool bPanelThumbBack = false, bPanelThumbFrame = false, bGridThumbBack = false, bGridThumbFrame = false;
    COLORREF panelThumbBack{}, panelThumbFrame{}, gridThumbBack{}, gridThumbFrame{};
    bool bAlternate = false;
    int nFill = 0, nAmount = 0;
    double dBlend = 0.5;
  };
  void DrawPanel(CDC* dc, const VXFileWndGroup* group, VXFileWndItem& item, const CRect& cell, SStateColors c,
                 int state);
  void DrawGridRow(CDC* dc, const VXFileWndGroup* group, VXFileWndItem& item, const CRect& cell, SStateColors c,
                   int state);
  // The item's thumbnail (or the protected placeholder) into the box;
  // pending: a thumbnail is still to come. False when none was drawn.
  bool DrawBoxImage(CDC* dc, VXFileWndItem& item, const CRect& cell, const CRect& box, bool& pending);
  void DrawShellIcon(CDC* dc, VXFileWndItem& item, const CRect& cell, const CRect& box);
  void DrawImageIn(CDC* dc, VXFileWndItem& item, const CRect& cell, const CRect& box, const SPanelImage& what);
  void DrawBorder(CDC* dc, const VXFileWndItem& item, const CRect& cell, int state);
  void DrawSetMark(CDC* dc, const VXFileWndItem& item, const CRect& image);
  double HoverRatingOf(const VXFileWndGroup* group, const VXFileWndItem& item) const;
  bool SettingBool(int id) const;
  double BlendFactor() const;
  int ReadFrameContrast() const;
  CRect ThumbBox(const CRect& cell) const;
  void DrawCountBadges(CDC* dc, VXFileWndItem& item, const CRect& cell, const CRect& image);
  COLORREF SettingColor(int id, COLORREF fallback) const;
  void RecalcHeaderMetrics();
  void RecalcGeometry();
  // The smallest thumbnail the layout's rating and colour bars need, and
  // the width of the icon columns beside it.
  int MinThumbSide() const;
  int IconColumnsWidth() const;
  void FitThumbBox(int minSide, int iconColumns);
  void RecalcCellSize(int iconColumns);

  const VXPropertyHandler* m_pSettings;
  Source* m_pSource = nullptr;
  SColors m_colors;
  bool m_bPaintRead = false;  // m_colors read by BeginPaint for the source's paint
  VXPIP m_scratch{nullptr, false};  // the thumbnail of the cell being drawn, one for every cell
  // The band FillContainer filled last in this paint and its DC.
  CRect m_rcContainerBand;
  const CDC* m_pBandDC = nullptr;
  // The cell being drawn whose fill waits for its image's place, and its DC.
  CRect m_rcPendingFill;
  CDC* m_pPendingDC = nullptr;
  // The pending cell fill, but for image (none: all of it); then none is pending.
  void FillPendingCell(CDC* dc, const CRect* image);
  int m_nClientWidth = 0;
  int m_nLayoutSize = 4;  // the layout's own thumbnails a row or row height
  int m_nThumbWidth = 0, m_nThumbHeight = 0, m_nMinCellWidth = 0, m_nGridRowHeight = 0;
};
