#pragma once
// VXThumbWnd: one row (or column) of square thumbnail cells of files, each
// with its picture and, as the properties say, a caption, a status row
// (rating, flags, collections, relations, stacks), a category colour bar, a
// reflection and a number overlay, with one current item and any number of
// marked items. The viewer's strip, the relations strip of the file
// window's side panes and the print dialog's strip derive from it.
//
// The strip lays out vertically when its window is at least as tall as
// wide, else horizontally. Pictures, reflections and overlays are made
// lazily for the cells a paint shows and kept until the layout changes or
// the engine reports a change; the file's state is read again only for
// items flagged eFlagReread. All drawing goes through off-screen images.
//
// The owner (else the parent) hears "VXThumbWndMsg" (ENotify in wParam);
// the owner hands the strip its application events (OnAppEvent).
//
// Subclasses decide what a drop brings (CanDrop, Drop), what dragging out
// of the strip does (StartDrag, with property 1000) and what each cell
// shows on top of its picture (DrawItemOverlay).
//
// VXThumbWnd.cpp holds the properties, the items, the layout, the item
// pictures and state and the window's life; VXThumbWndPaint.cpp the
// painting; VXThumbWndInput.cpp the selection, the mouse, the keys, the
// scrolling, the prefetching, the engine's events and the drop target.
//
// On the user-interface thread only. Error rule: unknown keys and indexes
// change nothing (false, -1 or 0); pictures that cannot be made leave a
// black square; failures of engine reads leave the item's state as it was.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/VXPropertyHandler.h"
#include "engine/catalog/RKEngineColors.h"
#include "src/app/dataexchange/VXDropTarget.h"
#include "ui/AfxWin.h"
#include "ui/Monitors.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CXTPMarkupContext;
class VXPIP;
class VXThumbWnd;
struct SAppEvent;

// The strip's drop target: hands the drag to the strip's CanDrop and Drop
// and keeps the drop highlight on the item under the point.
class VXThumbWndDropTarget : public VXDropTarget {
 public:
  // The zone at each end of the strip in which a drag scrolls.
  static constexpr int kScrollZone = 50;

  explicit VXThumbWndDropTarget(VXThumbWnd* pWnd) : m_pWnd(pWnd) {}
  ~VXThumbWndDropTarget() override;

  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;
  // Scrolls towards an end by the depth of the point in its zone; always handled.
  BOOL OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point);

  bool IsAccepted() const { return m_bAccepted; }

 private:
  void LogException(int nLine, bool bOther);

  VXThumbWnd* m_pWnd;  // not owned; the strip outlives its target
  bool m_bAccepted = false;
};

class VXThumbWnd : public CWnd {
 public:
  // Flags of an item.
  enum EItemFlag : DWORD {
    eFlagReread = 0x1,         // the file's state is read again before the next paint
    eFlagMarked = 0x2,
    eFlagCurrent = 0x4,        // at most one item
    eFlagDropHighlight = 0x8,  // at most one item
    eFlagLabelTint = 0x10,     // the label has a colour for tinting
    eFlagRelationColor = 0x20,
    eFlagOwner = 0x40,  // the owner's own flag, kept by SetItems across reloads
  };

  // A picture made ready for the DC once, so that a paint draws it without
  // converting it again: the bitmap VXPIP::AlphaBlend would make each time.
  struct SDrawn {
    SDrawn() = default;
    ~SDrawn();
    SDrawn(const SDrawn&) = delete;
    SDrawn& operator=(const SDrawn&) = delete;
    CBitmap bitmap;
    // A memory DC holding the bitmap from Make on: a DC made for each draw
    // costs more than drawing an icon.
    CDC memory;
    CBitmap* old = nullptr;
    int width = 0, height = 0;
    // With bKeepPixels the bitmap's pixels are kept too, for BlendInto.
    bool Make(const VXPIP& picture, CDC* pDC, bool bKeepPixels = false);
    // As VXPIP::AlphaBlend draws: parts left of or above the DC's origin cut off.
    void Draw(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, BYTE alpha, bool bPerPixel) const;
    // What Draw with per-pixel alpha puts into a top-down 32-bit image of
    // cxImage x cyImage, byte for byte, blended straight from the kept
    // pixels (scaled once for each opacity): an opaque pixel is copied, a
    // clear one skipped. False when no pixels are kept or the part lies
    // beyond the bitmap (Draw then copies it).
    bool BlendInto(uint32_t* image, int cxImage, int cyImage, int x, int y, int cx, int cy, int xSrc, int ySrc,
                   BYTE alpha);
    std::vector<uint32_t> pixels;  // top-down, as the bitmap holds them; empty unless kept
    std::map<BYTE, std::vector<uint32_t>> scaled;  // the pixels at each opacity drawn with but 255
  };

  // An off-screen image the strip keeps between paints: a 32-bit top-down
  // DIB section with a DC over it, drawn in place, so that the fade works
  // on its pixels and no paint allocates its images anew.
  struct SCanvas {
    SCanvas(CDC* pReference, int cx, int cy);
    ~SCanvas();
    SCanvas(const SCanvas&) = delete;
    SCanvas& operator=(const SCanvas&) = delete;
    // Each pixel at a place along the strip whose opacity is below 255 is
    // blended towards the background colour.
    void Fade(const std::vector<BYTE>& ramp, bool bVertical, COLORREF back);

    CDC dc;
    int width, height;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    void* bits = nullptr;
  };

  struct SItem {
    SItem();
    virtual ~SItem();
    SItem(const SItem&) = delete;
    SItem& operator=(const SItem&) = delete;

    CString m_strText;  // the file's Windows path, also the caption
    DWORD m_dwFileID = 0;
    int m_nNumber = 0;  // 1-based place in the list given to SetItems
    CString m_strText2;  // the subclasses' own; the strip never reads it
    std::unique_ptr<VXPIP> m_pImage, m_pReflection, m_pOverlay;
    int m_nPosition = 0;  // distance of the cell from the strip's start
    DWORD m_dwFlags = eFlagReread;
    int m_nNotChangeable = 0;
    int m_nFlag = 13;   // 11 or 12: in that flag collection
    int m_nDot = 34;    // 31, 32 or 33: in that dot collection
    int m_nBookmark = 0;
    DWORD m_dwPins = 0;  // 0x1, 0x2, 0x4: pin collections 51, 52, 53
    double m_dRating = 0;  // negative: rejected
    DWORD m_dwRelationStatus = 0;  // 0x1 master, 0x2 version
    DWORD m_dwStackStatus = 0;     // 0x8 the stack has a colour
    CString m_strLabel;
    COLORREF m_clrLabel = COLORREF(0);
    COLORREF m_clrRelation = COLORREF(0), m_clrStack = COLORREF(0);
    std::vector<CRKEngineColors::SColorData> m_colors;
    CRect m_rcImage;  // where the picture was last drawn
    bool m_bProtected = false;  // in the protection collection
    // m_pImage ready for the DC, made by the first paint; the black square's
    // is made once and shared.
    std::shared_ptr<SDrawn> m_pDrawn;
    std::shared_ptr<SDrawn> m_pReflectionDrawn;  // m_pReflection ready for the DC, likewise
    bool m_bBlank = false;  // the pictures are the black square's (SBlankPicture)
    bool m_bOpaque = false;  // m_pImage opaque throughout, as the thumbnail cache found it
    // A new number whenever a paint had the pictures made: a kept cell
    // shows the pictures of its number.
    unsigned m_nPictureSerial = 0;
    // The three pictures go (they are made again when next shown).
    void DropImages();
  };

  // The properties: colours (0x00BBGGRR), the caption height, the empty
  // text, options (yes/no).
  enum EProperty : int {
    ePropBackground = 10,
    ePropCell = 20,
    ePropText = 30,
    ePropFrame = 40,
    ePropMarkedCell = 100,
    ePropMarkedText = 110,
    ePropMarkedFrame = 120,
    ePropCurrentCell = 200,
    ePropCurrentText = 210,
    ePropCurrentFrame = 220,
    ePropIndicator = 230,
    ePropCaptionHeight = 300,
    ePropEmptyText = 400,
    ePropReflection = 500,
    ePropLiftHot = 505,
    ePropStatusRow = 510,
    ePropCaption = 520,
    ePropCacheFlag = 525,
    ePropSubclass1 = 528,
    ePropNumberOverlay = 530,
    ePropOverlayFileId = 540,
    ePropLabelTint = 550,
    ePropColorBar = 560,
    ePropFirstCellFrame = 570,
    ePropPathEllipsis = 580,
    ePropSubclass2 = 595,
    ePropMoveMarks = 600,
    ePropMultiSelect = 610,
    ePropWrapKeys = 620,
    ePropScrollBar = 700,
    ePropIndicatorShown = 710,
    ePropFocusFrames = 720,
    ePropPictureClicks = 800,
    ePropDragOut = 1000,
  };

  // The strip's property set: internal templates, no setting keys; the
  // owner sets values in code.
  class CProperties : public VXPropertyHandler {
   public:
    CProperties();
    // Every property back to its default (the panel colours of the settings now).
    void SetDefaultProperties();
    COLORREF Color(int nId) const;
    bool Bool(int nId) const;
    int Int(int nId) const;
    CString Text(int nId) const;
  };

  // The codes of "VXThumbWndMsg" (lParam 0, for eNotifyScrolled 1 after a
  // scroll forward).
  enum ENotify : WPARAM {
    eNotifyCurrent = 0,
    eNotifyClicked = 1,
    eNotifyTab = 2,
    eNotifyEscape = 3,
    eNotifyScrolled = 4,
  };
  enum ETimer : UINT_PTR { eTimerAnimate = 1, eTimerDrag = 2, eTimerPrefetch = 3 };
  static constexpr UINT kTimerInterval = 20, kPrefetchDelay = 200, kPrefetchRetry = 500;
  static constexpr int kMargin = 4;
  // Fewer items than this never start the prefetch.
  static constexpr size_t kPrefetchMinItems = 10;
  static constexpr int kPrefetchBefore = 20, kPrefetchAfter = 30, kPrefetchBackOffset = 10;
  static constexpr ULONGLONG kSmoothDuration = 1000;
  static constexpr double kMomentum = 0.95;
  // Pictures kept in items out of view at most: a strip of thousands of
  // files flicked through end to end would else hold every picture.
  static constexpr size_t kKeptPictures = 256;
  static constexpr size_t kKeptReflectionMasks = 16;
  // The resource strips: status icons and rating icons (small and large).
  static constexpr LONG kStatusIcons16 = 84, kStatusIcons = 85, kRatingIcons16 = 78, kRatingIcons = 79;

  static UINT GetRegisteredMessage();

  VXThumbWnd();
  ~VXThumbWnd() override;

  CProperties& GetProperties() { return m_properties; }
  const CProperties& GetProperties() const { return m_properties; }

  // ---- items
  virtual void SetItems(const std::vector<UINT>& ids, bool bKeepSelection);
  virtual void ClearItems();
  // Lays out again keeping the position and selection, as after a settings change.
  void Refresh();
  const std::vector<std::unique_ptr<SItem>>& GetItems() const { return m_items; }
  SItem* GetItem(int nIndex) const;
  int FindItem(UINT key) const;
  const std::vector<UINT>& GetIds() const { return m_ids; }

  // ---- selection
  virtual void GetMarkedIds(std::vector<UINT>& ids) const;
  virtual void SetMarked(const std::vector<UINT>& ids, bool bUnmarkOthers);
  virtual UINT GetCurrentKey() const;
  virtual UINT GetFirstVisibleKey() const;
  virtual void GetVisibleKeys(std::vector<UINT>& ids) const;
  virtual void SelectKey(UINT key, bool bScroll, bool bAnimate);
  virtual bool SetItemFlags(UINT key, DWORD dwSet, DWORD dwClear);
  virtual void MoveItem(UINT key, bool bBackward);
  int GetCurrentIndex() const;
  // The index of the item whose cell holds the point (client coordinates), or -1.
  int HitTest(CPoint point) const;

  // ---- layout and scrolling
  virtual void ResetProperties();
  virtual void RecalcLayout(bool bKeep);
  CSize CalcMinSize() const;
  // The picture's rectangle (its thumbnail's size, else the picture size);
  // with bAtStart the cell is taken at position 0 without scrolling.
  void GetImageRect(const SItem& item, CRect& rect, bool bAtStart) const;
  CRect GetCellRect(const SItem& item) const;
  void ScrollTo(int nPosition);
  void EnsureVisible(int nIndex, bool bAnimate);
  void SmoothScrollTo(int nTarget);
  bool IsVertical() const { return m_bVertical; }
  int GetCellSize() const { return m_nCell; }
  int GetPictureSize() const { return m_nPicture; }
  const CRect& GetStripRect() const { return m_rcStrip; }
  int GetScrollPos() const { return m_nScrollPos; }
  int GetScrollMax() const { return m_nScrollMax; }
  int StripLength() const { return m_bVertical ? m_rcStrip.Height() : m_rcStrip.Width(); }

  // ---- application events
  virtual void OnAppEvent(const SAppEvent& event);

  // ---- painting
  virtual void Paint(CDC* pDC);

  // ---- drops (the target calls these)
  // Whether the strip takes what is dragged; the strip itself takes nothing.
  virtual bool CanDrop(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  // The drop at the point, with the item under it highlighted until now
  // (GetDropItemIndex); the strip itself does nothing.
  virtual void Drop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
  void SetDropHighlight(int nIndex);
  int GetDropItemIndex() const;
  VXThumbWndDropTarget* GetDropTarget() { return &m_dropTarget; }

  bool IsDragging() const { return m_bDragging; }
  bool IsPrefetchArmedForTesting() const { return m_bPrefetchArmed; }
  bool IsAnimatingForTesting() const { return m_bAnimating; }
  // The next paint draws every cell afresh, keeping none drawn before.
  void ForgetDrawnCellsForTesting() { m_drawnCells.valid = false; }

 protected:
  // The item's picture from the thumbnail cache (a black square with the
  // file's icon when it has none), then its reflection and overlay.
  virtual void LoadItemImage(SItem& item);
  virtual void CreateReflection(SItem& item);
  virtual void CreateNumberOverlay(SItem& item);
  // Reads the file's state from the engine and clears eFlagReread.
  virtual void RefreshItemInfo(SItem& item);
  // Drawn after the picture and overlay of each visible cell; nothing here.
  virtual void DrawItemOverlay(CDC* pDC, SItem& item, const CRect& rcCell);
  virtual void DrawStatusRow(CDC* pDC, SItem& item, CPoint at, COLORREF clrCell);
  // One slice (nItemWidth wide) of an icon strip, dimmed to grey when asked.
  virtual void BlendIcon(CDC* pDC, VXPIP* pStrip, int nItemWidth, int nIndex, CPoint at, bool bDimmed, BYTE alpha = 220);
  // Dragging out of the strip with property 1000: true when the subclass
  // started its drag; the strip starts none.
  virtual bool StartDrag(DWORD dwKeyState, CPoint point);
  // A new item for the id (subclasses may hand out their own kind).
  virtual std::unique_ptr<SItem> CreateItem(UINT key);
  // The item's picture rectangle in the coordinates of the cell given (the
  // cell as drawn, lifted or not).
  CRect PictureInCell(const SItem& item, const CRect& rcCell) const;

  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  void OnMove(int x, int y);
  UINT OnGetDlgCode();
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  struct SLook {
    COLORREF cell;
    COLORREF text;
  };
  void Notify(ENotify code, LPARAM lParam = 0);
  void ArmPrefetch(UINT nDelay = kPrefetchDelay);
  void OnPrefetchTimer();
  void OnAnimateTimer();
  void OnDragTimer();
  void OnScroll(int nBar, UINT nSBCode);
  void ClearFlags(DWORD dwFlags);
  void ApplyClick(int nHit, UINT nFlags);
  int KeyTarget(UINT nChar, int nIndex) const;
  void MakeFadeMasks();
  int SpaceBelowPicture() const;
  int StatusIconHeight() const;
  int StatusIconWidth() const;
  VXPIP* StatusIcons() const;
  VXPIP* RatingIcons() const;
  int RatingIconWidth() const;
  void UpdateScrollBar();
  // ---- painting (VXThumbWndPaint.cpp)
  void PaintEmpty(CDC* pDC, const CRect& rcClient);
  // The cell in strip coordinates (origin: the strip's place in the client area).
  void PaintCell(CDC* pDC, SItem& item, int nIndex, const CRect& rcCell, CPoint origin);
  // The item's pictures made and its state read, as its cell is drawn from them.
  void PrepareCell(SItem& item);
  // ---- the cells kept between paints
  // The strip's picture of the cells (m_pStripCanvas, never faded) is kept:
  // a paint after a scroll moves its pixels by the scroll and draws only the
  // cells newly in view and those whose look changed. Everything a cell is
  // drawn from is in its look (a subclass's DrawItemOverlay draws from the
  // item's flags alone); everything all cells are drawn from in the
  // strip's.
  struct SCellLook {
    CRect cell;  // along the strip from its start, not from the scroll position
    bool first = false;
    const VXPIP* image = nullptr;
    unsigned picture = 0;
    DWORD flags = 0;
    int notChangeable = 0, flag = 0, dot = 0, bookmark = 0, number = 0;
    DWORD pins = 0, relation = 0, stack = 0;
    double rating = 0;
    COLORREF label = COLORREF(0), relationColor = COLORREF(0), stackColor = COLORREF(0);
    bool locked = false;
    CString text, text2, labelText;
    std::vector<CRKEngineColors::SColorData> colors;
    bool operator==(const SCellLook& other) const = default;
  };
  struct SStripLook {
    std::vector<int> properties;
    bool focused = false, protectedShown = false, vertical = false;
    int width = 0, height = 0, cell = 0, picture = 0;
    const void* status = nullptr;
    const void* ratings = nullptr;
    int statusWidth = 0, statusHeight = 0, ratingWidth = 0;
    const void* font = nullptr;
    bool operator==(const SStripLook& other) const = default;
  };
  SCellLook CellLook(const SItem& item, size_t nIndex, const CRect& rcCell, bool bLocked) const;
  SStripLook StripLook(int cx, int cy, bool bProtectedShown) const;
  // Draws into the kept picture the cells that changed or came into view
  // since the last paint; false when all must be drawn (nothing kept fits).
  bool PaintChangedCells(SCanvas& canvas, const CRect& local, const std::vector<std::pair<size_t, CRect>>& cells,
                         const std::vector<SCellLook>& looks, const SStripLook& strip, COLORREF back, CPoint origin);
  struct SDrawnCells {
    bool valid = false;
    int scrollPos = 0;
    SStripLook strip;
    std::vector<std::pair<const SItem*, SCellLook>> cells;
  };
  SDrawnCells m_drawnCells;
  unsigned m_nPictureSerials = 0;
  // The kept picture with the indicator and the fade, as the window shows it.
  std::unique_ptr<SCanvas> m_pShownCanvas;
  bool IndicatorShown() const;
  // ----
  SLook LookOf(const SItem& item) const;
  // The background of the strip's image where none of the cells (index,
  // rectangle in strip coordinates, in order along the strip) lies.
  void FillAroundCells(CDC* pDC, const CRect& rcStrip, const std::vector<std::pair<size_t, CRect>>& cells,
                       COLORREF back);
  void DrawPicture(CDC* pDC, SItem& item, const CRect& rcPicture, bool bProtected, const CRect& rcCell);
  void DrawReflection(CDC* pDC, SItem& item, CPoint at);
  void DrawFrame(CDC* pDC, const SItem& item, const CRect& rcCell, const CRect& rcPicture, COLORREF clrCell);
  void DrawColorBar(CDC* pDC, const SItem& item, const CRect& rcBar);
  void DrawIndicator(CDC* pDC);
  // The icon strip ready for the DC, made once per strip.
  SDrawn* DrawnStrip(const VXPIP* pStrip, CDC* pDC);
  // The first item a paint or hit test can meet at the scroll position.
  size_t FirstVisibleIndex() const;

  CProperties m_properties;
  HMONITOR m_hMonitor = nullptr;
  CXTPMarkupContext* m_pMarkupContext = nullptr;
  VXThumbWndDropTarget m_dropTarget;
  std::vector<UINT> m_ids;
  CBitVector m_prefetched;
  double m_dScale = 1.0;
  std::vector<std::unique_ptr<SItem>> m_items;
  // Each key's first index in m_items, made again at the first look-up
  // after the items changed: the strip finds the current file at every
  // step of a large set.
  mutable std::unordered_map<UINT, int> m_itemIndex;
  mutable bool m_bItemIndexValid = false;
  bool m_bVertical = false;
  bool m_bDragging = false;
  int m_nCell = 0;
  int m_nPicture = 0;
  CRect m_rcStrip;
  bool m_bForward = true;
  std::unique_ptr<VXPIP> m_pFadeBoth, m_pFadeStart, m_pFadeEnd;
  // Each mask's opacity along the strip (it does not change across it), by
  // which a paint fades the strip's pixels in place.
  std::vector<BYTE> m_fadeBoth, m_fadeStart, m_fadeEnd;
  // The masks' size and direction when last made.
  CSize m_fadeSize{-1, -1};
  bool m_bFadeVertical = false;
  // The icon strips and their item sizes as the paint under way found them:
  // looked up once a paint rather than several times a cell.
  struct SPaintIcons {
    VXPIP* status = nullptr;
    VXPIP* ratings = nullptr;
    int statusWidth = 16, statusHeight = 16, ratingWidth = 16;
  };
  SPaintIcons m_paintIcons;
  // A status row's rating as drawn: its text, the font, the pixels of its
  // box and shadow before and after. A rating is one of a handful of texts
  // drawn over the same cell colours and box, so most are copied from here
  // instead of drawn twice by the drawing layer.
  struct SRatingImage {
    CString text;
    LOGFONTW font{};
    CSize size;
    std::vector<uint32_t> before, after;
  };
  std::vector<SRatingImage> m_ratingImages;  // the most recently used last
  std::vector<uint32_t> m_ratingUnder;       // the pixels under the rating being drawn
  void DrawRating(CDC* pDC, const CRect& rcBox, const CString& text);
  int m_nScrollPos = 0, m_nScrollMin = 0, m_nScrollMax = 0, m_nScrollPage = 0;
  // Drag and momentum.
  CPoint m_ptPress;
  int m_nPressPos = 0;
  CPoint m_ptLast;
  int m_nVelocityX = 0, m_nVelocityY = 0;
  // Animated scrolling.
  ULONGLONG m_nSmoothStart = 0;
  int m_nSmoothOrigin = 0, m_nSmoothDistance = 0, m_nSmoothTarget = 0;
  bool m_bAnimating = false;
  int m_nHot = -1;
  // Wheel deltas not yet a whole notch.
  int m_nWheelRest = 0;
  bool m_bInLayout = false;
  bool m_bPrefetchArmed = false;
  std::unique_ptr<CFont> m_pRotatedFont;
  std::map<const VXPIP*, std::unique_ptr<SDrawn>> m_drawnStrips;
  // The items that got their pictures, oldest first (not owned).
  std::deque<SItem*> m_withPictures;
  // The items that may carry eFlagCurrent or eFlagMarked (not owned; some
  // twice, some no longer): clearing those flags, as every change of the
  // current item does, meets these instead of every item of a large set.
  std::vector<SItem*> m_selected;
  void NoteSelected(SItem& item);
  // A reflection's fading mask depends on its size only: made (two blurs)
  // once per size, not at every item the strip scrolls to.
  std::map<std::pair<int, int>, std::unique_ptr<VXPIP>> m_reflectionMasks;
  VXPIP* ReflectionMask(int cx, int cy);
  // A file with neither a thumbnail nor an icon shows a black square, the
  // same for every such file at one picture size: it and its reflection
  // are made once and copied (a large set stepped through before its
  // thumbnails exist meets one at every step).
  struct SBlankPicture {
    int size = 0;
    std::unique_ptr<VXPIP> image, reflection;
    // Both ready for the DC, as the first paint of such a file made them.
    std::shared_ptr<SDrawn> drawn, reflectionDrawn;
  };
  SBlankPicture m_blank;
  // The strip's off-screen image, made again when its size changes.
  std::unique_ptr<SCanvas> m_pStripCanvas;
  SCanvas* Canvas(std::unique_ptr<SCanvas>& canvas, CDC* pReference, int cx, int cy);
  void DropOldPictures();
};
