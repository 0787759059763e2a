#pragma once
// CRKViewerGadgetCollections (gadget 103): a bar of icon buttons over the
// image that shows and changes the shown file's reject state, star rating,
// colour label (a menu of the database's labels), flag, colour dot, three
// pins and bookmark, above a stripe of the colours of the file's
// categories. Each change is one undoable task on that file handed to the
// application's task manager. A star is pressed, dragged and released: the
// rating is the number of stars lit at the release.
//
// The icons are the cells of resource bitmap 115, square cells of the
// strip's item width s (24 after halving for the small icon sizes). UI
// thread only; the hover thread of the base only posts.
#include <memory>
#include <vector>

#include "engine/catalog/RKEngineColors.h"
#include "src/app/viewer/RKViewerGadget.h"
#include "win32/WinString.h"

class CMenu;

class CRKViewerGadgetCollections : public CRKViewerGadget {
 public:
  struct SButton {
    enum EState : int { eOn = 1, eOff = 2, eHot = 4 };
    // The cell of the icon strip, or kLabelGlyph for the label drop-down.
    int image = 0;
    int id = 0;
    int state = eOff;
    CRect rect;  // relative to the gadget's top-left corner
    void Toggle() { state ^= eOn | eOff; }
    bool IsOn() const { return (state & eOn) != 0; }
  };
  // Button ids.
  enum EButton : int {
    eReject = 10007,
    eStar1 = 10001,
    eStar5 = 10005,
    eLabel = -1,
    eFlag = 10,
    eDot = 30,
    ePin1 = 51,
    ePin3 = 53,
    eBookmark = 2,
  };
  // Cells of the strip.
  enum ECell : int {
    eStarFull = 0, eStarEmpty = 1, eRejectOn = 2, eRejectOff = 3, eFlagOn = 4, eFlagOff = 5, eFlagNone = 6,
    eDotRed = 7, eDotGreen = 8, eDotBlue = 9, eDotNone = 10, ePinRed = 11, ePinGreen = 12, ePinBlue = 13,
    ePinOff = 14, eBookmarkOn = 15, eBookmarkOff = 16,
  };
  static constexpr int kLabelGlyph = 1000;
  static constexpr LONG kIconsBitmap = 115;
  static constexpr LONG kLabelMenu = 40094;
  static constexpr UINT kMaxLabels = 20;
  static constexpr int kSmallCell = 24;
  static constexpr COLORREF kBackground{0x202020}, kStripe{0x404040};
  static constexpr size_t kNone = size_t(-1);

  explicit CRKViewerGadgetCollections(CWnd* owner);
  ~CRKViewerGadgetCollections() override;

  void GetSize(CSize& size) override;
  void GetRect(CRect& rect) override;
  void SetPos(int x, int y) override { m_rect.MoveToXY(x, y); }
  void SetSize(int cx, int cy) override;
  void Update() override;
  void OnMouseEnter(int x, int y) override;
  void OnMouseLeave() override;
  void OnMouseMove(int x, int y) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void Draw(CDC* dc) override;

  // The first button whose rectangle, moved by the gadget's position, holds
  // the point (owner coordinates); kNone for none.
  size_t HitTest(CPoint point) const;
  // The label drop-down's menu: menu 40094, a separator and the first 20
  // labels of the database. False when the menu resource is missing.
  bool BuildLabelMenu(CMenu& menu) const;
  // The stripe's cells for n colours over the width: n lowered while the
  // cells would be narrower than 6 pixels; each cell's left and right edge,
  // the last reaching the width.
  static std::vector<std::pair<int, int>> StripeCells(int width, size_t colours);

  int GetCellSize() const { return m_cell; }
  const std::vector<SButton>& Buttons() const { return m_buttons; }
  const SButton* Button(int id) const;
  size_t GetHotButton() const { return m_hot; }
  bool IsRatingDrag() const { return m_ratingDrag; }
  double GetRating() const { return m_rating; }
  const CString& GetLabel() const { return m_label; }
  const std::vector<CRKEngineColors::SColorData>& GetCategoryColors() const { return m_colors; }
  // The stripe's rectangle relative to the gadget.
  CRect StripeRect() const;

 private:
  void BuildButtons();
  SButton* ButtonOf(int id);
  void ReadCollections(UINT file);
  void ReadRating(UINT file);
  void ReadLabel(UINT file);
  void SetStars(int lit);
  void ShowLabelMenu();
  void DrawButtons(CDC& dc) const;
  void DrawStripe(CDC& dc) const;
  BYTE ButtonAlpha(const SButton& button, bool hot) const;

  std::unique_ptr<VXPIP> m_icons;
  int m_cell = 0;
  std::vector<SButton> m_buttons;
  size_t m_hot = kNone;
  bool m_ratingDrag = false;
  COLORREF m_labelColor{0};
  bool m_labelHasColor = false;
  CString m_label;
  double m_rating = 0;
  std::vector<CRKEngineColors::SColorData> m_colors;
  CRect m_rect{0, 0, 100, 100};
};
