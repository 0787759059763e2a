// CRKViewerGadgetCollections: the collections bar (RKViewerGadgetCollections.h):
// its buttons, what they read of the engine, the tasks they run and drawing.
#include "src/app/viewer/RKViewerGadgetCollections.h"

#include <algorithm>
#include <cmath>

#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKContextMenus.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTasksCollection.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "src/app/viewer/RKViewerTasks.h"
#include "ui/Menus.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"

namespace {

using CollectionsButton = CRKViewerGadgetCollections::SButton;
using CollectionsGadget = CRKViewerGadgetCollections;
using CollectionsPaint = CRKPaintManager;

// The buttons in order: id, first cell, gap before it (the first at x = 4).
constexpr struct {
  int id;
  // An index into the icon strip, except for the label button, whose kLabelGlyph makes DrawButtons
  // write a character instead.
  int image;
  int gap;
} kCollectionsButtons[] = {
    {CollectionsGadget::eReject, CollectionsGadget::eRejectOff, 4},  {10001, CollectionsGadget::eStarEmpty, 4},
    {10002, CollectionsGadget::eStarEmpty, 2},            {10003, CollectionsGadget::eStarEmpty, 2},
    {10004, CollectionsGadget::eStarEmpty, 2},            {10005, CollectionsGadget::eStarEmpty, 2},
    {CollectionsGadget::eLabel, CollectionsGadget::kLabelGlyph, 2},  {CollectionsGadget::eFlag, CollectionsGadget::eFlagNone, 4},
    {CollectionsGadget::eDot, CollectionsGadget::eDotNone, 4},       {51, CollectionsGadget::ePinOff, 4},
    {52, CollectionsGadget::ePinOff, 2},                  {53, CollectionsGadget::ePinOff, 2},
    {CollectionsGadget::eBookmark, CollectionsGadget::eBookmarkOff, 4},
};
constexpr int kCollectionsMinCell = 6;
constexpr COLORREF kCollectionsLight{0xC0C0C0}, kCollectionsDark{0x808080}, kCollectionsBlack{0x000000};
// The pins' masks of the collection task.
constexpr UINT kCollectionsPinMasks[] = {2, 4, 8};

CRKEngine5* CollectionsEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

void CollectionsSet(CollectionsButton* button, int image, bool on) {
  if (!button) return;
  // The hot bit is kept while on and off are replaced, so reading the file's data again does not
  // drop the highlight under the pointer. A null button is ignored, which lets callers pass
  // ButtonOf's result directly.
  button->image = image;
  button->state = (button->state & CollectionsButton::eHot) | (on ? CollectionsButton::eOn : CollectionsButton::eOff);
}

// The star ids must stay consecutive: the rating is worked out as id - eStar1 + 1.
bool CollectionsIsStar(int id) { return id >= CollectionsGadget::eStar1 && id <= CollectionsGadget::eStar5; }

void CollectionsFrame(CDC& dc, const CRect& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc.GetSafeHdc(), &rect, brush);
  DeleteObject(brush);
}

}  // namespace

CRKViewerGadgetCollections::CRKViewerGadgetCollections(CWnd* owner)
    : CRKViewerGadget(owner, eCollections), m_icons(std::make_unique<VXPIP>()) {
  // Moves beyond the bar reach OnMouseMove too, so the hot button is cleared at once and not only
  // when the hover thread notices that the pointer has left.
  m_takesOutside = true;
  VXPIP* strip = nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  if (resources && resources->GetBitmap(kIconsBitmap, strip) && strip && strip->HasImage()) {
    // A copy is needed because the resizing and sharpening below must not touch the resource
    // manager's bitmap.
    m_icons->Copy(*strip);
    // A strip that names no item width is taken to have square cells, as wide as it is high.
    m_cell = strip->ItemWidth() > 0 ? strip->ItemWidth() : strip->Height();
  }
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  if (settings && settings->GetIconSize() <= 16 && m_icons->HasImage()) {
    m_icons->Resize(50.0, VXPIP::eResampleSmooth, true);
    m_icons->Sharpen(50);
    m_cell = kSmallCell;
  }
  // Even without icons the cell needs a size: the buttons then still have rectangles to hit,
  // though DrawButtons draws no icons.
  if (m_cell <= 0) m_cell = kSmallCell;
  m_icons->ItemWidth() = m_cell;
  // The buttons are laid out last, since their rectangles depend on the final cell size.
  BuildButtons();
}

CRKViewerGadgetCollections::~CRKViewerGadgetCollections() = default;

void CRKViewerGadgetCollections::BuildButtons() {
  int x = 0;
  for (const auto& entry : kCollectionsButtons) {
    // With a cell of 16 the reject button covers x 4 to 20, the first star 24 to 40 and the second
    // 42 to 58. The gaps add up to 38, so the last button ends at 13 * 16 + 38 = 246.
    x += entry.gap;
    SButton button;
    button.id = entry.id;
    button.image = entry.image;
    button.rect = CRect(x, 4, x + m_cell, 4 + m_cell);
    m_buttons.push_back(button);
    x += m_cell;
  }
}

const CRKViewerGadgetCollections::SButton* CRKViewerGadgetCollections::Button(int id) const {
  const auto at = std::find_if(m_buttons.begin(), m_buttons.end(), [id](const SButton& b) { return b.id == id; });
  return at == m_buttons.end() ? nullptr : &*at;
}

// Dropping the const is allowed because this method runs on a non-const object; the search is thus
// written once.
CRKViewerGadgetCollections::SButton* CRKViewerGadgetCollections::ButtonOf(int id) { return const_cast<SButton*>(std::as_const(*this).Button(id)); }

// ---- size

void CRKViewerGadgetCollections::GetSize(CSize& size) {
  // The 0 width is left to the layout; with a shadow the answer is 14 x 52, the margins alone
  // added.
  size = m_hasShadow ? CSize(kShadowMarginX, 36 + kShadowMarginY) : CSize(0, 36);
}

void CRKViewerGadgetCollections::GetRect(CRect& rect) {
  rect = m_rect;
  // The rectangle grows only to the right and below, where the shadow falls. A click on the shadow
  // therefore counts as inside the gadget.
  if (m_hasShadow) rect.InflateRect(0, 0, kShadowMarginX, kShadowMarginY);
}

void CRKViewerGadgetCollections::SetSize(int cx, int cy) {
  // The 44 is the 38 of all gaps plus 6 at the right edge. A cell of 16 gives at least 252.
  const int width = std::max(cx, 13 * m_cell + 44);
  // A cell of 16 needs 16 + 5 + 12 = 33, which leaves StripeRect a height of 5; at the smallest
  // width of 252 the upper limit is 126.
  const int height = std::min(std::max(m_cell + m_cell / 3 + 12, cy), width / 2);
  m_rect.right = m_rect.left + width;
  m_rect.bottom = m_rect.top + height;
  RenewShadow(m_rect);
  m_pictureStale = true;
}

CRect CRKViewerGadgetCollections::StripeRect() const {
  // Like the button rectangles, this is relative to the bar's corner, which is also the corner of
  // the kept picture.
  return CRect(4, m_cell + 8, m_rect.Width() - 4, m_rect.Height() - 4);
}

std::vector<std::pair<int, int>> CRKViewerGadgetCollections::StripeCells(int width, size_t colours) {
  std::vector<std::pair<int, int>> cells;
  if (colours == 0 || width <= 0) return cells;
  size_t n = colours;
  // Colours are dropped from the end until a cell is at least 6 wide or one is left. For width 100
  // and 20 colours, 100 / 20 = 5 is too narrow and the count falls to 16 cells of 6; the last runs
  // from 90 to 100 and takes the remainder.
  int d = width / int(n);
  while (d < kCollectionsMinCell && n > 1) d = width / int(--n);
  for (size_t i = 0; i < n; ++i) cells.emplace_back(int(i) * d, i + 1 == n ? width : int(i + 1) * d);
  return cells;
}

// ---- what the file has

void CRKViewerGadgetCollections::Update() {
  const UINT file = OwnerFileId();
  ReadCollections(file);
  ReadRating(file);
  ReadLabel(file);
  // Cleared first, so without a file or an engine no colours of the previous file stay in the
  // stripe.
  m_colors.clear();
  if (CRKEngine5* engine = CollectionsEngine(); engine && file) engine->GetGroupColors(file, m_colors, true, true);
  Repaint();
}

void CRKViewerGadgetCollections::ReadCollections(UINT file) {
  CRKEngine5* engine = CollectionsEngine();
  // Without an engine or a file every answer is false, which sets all the buttons read here to
  // off.
  auto in = [&](int collection) {
    return engine && file && engine->CollectionManager().CollectionContainsFile(collection, file);
  };
  const bool bookmark = in(2);
  CollectionsSet(ButtonOf(eBookmark), bookmark ? eBookmarkOn : eBookmarkOff, bookmark);
  if (in(11))
    CollectionsSet(ButtonOf(eFlag), eFlagOn, true);
  else if (in(12))
    CollectionsSet(ButtonOf(eFlag), eFlagOff, true);
  else
    CollectionsSet(ButtonOf(eFlag), eFlagNone, false);
  // The first match wins: a file in both 31 and 32 shows the red dot.
  const int dot = in(31) ? eDotRed : in(32) ? eDotGreen : in(33) ? eDotBlue : eDotNone;
  CollectionsSet(ButtonOf(eDot), dot, dot != eDotNone);
  for (int pin = 0; pin < 3; ++pin) {
    // The pins' button ids serve as their collection ids too, so the two sets of numbers must stay
    // equal.
    const bool on = in(ePin1 + pin);
    // The three lit pin cells must follow each other in the strip, beginning with ePinRed.
    CollectionsSet(ButtonOf(ePin1 + pin), on ? ePinRed + pin : ePinOff, on);
  }
}

void CRKViewerGadgetCollections::ReadRating(UINT file) {
  CRKEngine5* engine = CollectionsEngine();
  m_rating = 0;
  // The rating is set back to 0 after a failed read, whatever the call left in it.
  if (!engine || !file || !engine->Metabase().GetRating(file, m_rating)) m_rating = 0;
  // All stars go out first, so a rejected file, which leaves early below, shows none.
  SetStars(0);
  if (m_rating < 0) {
    CollectionsSet(ButtonOf(eReject), eRejectOn, true);
    return;
  }
  CollectionsSet(ButtonOf(eReject), eRejectOff, false);
  // Fractions are cut off: 3.7 lights three stars and 0.5 none.
  SetStars(int(std::trunc(m_rating)));
}

void CRKViewerGadgetCollections::ReadLabel(UINT file) {
  CRKEngine5* engine = CollectionsEngine();
  m_label.Empty();
  m_labelHasColor = false;
  if (!engine || !file || !engine->Metabase().GetLabel(file, m_label)) m_label.Empty();
  if (m_label.IsEmpty() || !engine) return;
  // The label is matched by its exact name. One without a definition keeps m_labelHasColor false,
  // so it gets no coloured row.
  for (const CRKEngine5::SLabelDef& label : engine->XMPGetLabelDefs())
    if (label.Name == m_label) {
      m_labelColor = label.Color;
      // The lowest flag bit decides whether the label's colour is used at all.
      m_labelHasColor = (label.Flags & 1) != 0;
      return;
    }
}

// Stars 1 to lit on, the others off.
void CRKViewerGadgetCollections::SetStars(int lit) {
  for (int star = 1; star <= 5; ++star)
    CollectionsSet(ButtonOf(eStar1 + star - 1), star <= lit ? eStarFull : eStarEmpty, star <= lit);
}

// ---- the pointer

size_t CRKViewerGadgetCollections::HitTest(CPoint point) const {
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    CRect rect = m_buttons[i].rect;
    // The button rectangles are relative to the bar, while the point is in the owner's client
    // area. A point in a gap between buttons hits none.
    rect.OffsetRect(m_rect.TopLeft());
    if (rect.PtInRect(point)) return i;
  }
  return kNone;
}

// Hovering changes the alpha of the buttons and of the whole bar, which are drawn into the kept
// picture, so it has to be drawn anew.
void CRKViewerGadgetCollections::OnMouseEnter(int, int) { Repaint(); }

void CRKViewerGadgetCollections::OnMouseLeave() {
  if (m_hot != kNone) m_buttons[m_hot].state &= ~SButton::eHot;
  m_hot = kNone;
  // Leaving the bar ends a rating drag, so a button released later runs no rating task.
  m_ratingDrag = false;
  Repaint();
}

void CRKViewerGadgetCollections::OnMouseMove(int x, int y) {
  const size_t hit = HitTest(CPoint(x, y)), before = m_hot;
  if (m_hot != kNone) m_buttons[m_hot].state &= ~SButton::eHot;
  m_hot = hit;
  if (hit != kNone) m_buttons[hit].state |= SButton::eHot;
  // The button hot before counts too, so its highlight is also erased when the pointer moves into
  // a gap.
  if (hit != kNone || before != kNone) Repaint();
  if (!m_ratingDrag) return;
  bool changed = false;
  for (SButton& button : m_buttons) {
    if (!CollectionsIsStar(button.id)) continue;
    const int left = m_rect.left + button.rect.left;
    // A pointer exactly on a star's left edge leaves that star as it is. With a cell of 16 and the
    // bar at x = 0 the third star begins at 60: x = 61 lights three stars, and x = 60 keeps the
    // third as it was.
    if (left == x) continue;
    const bool on = left < x;
    // Compared before the button is set, so moves within one star cause no repaint of their own.
    changed = changed || on != button.IsOn();
    CollectionsSet(&button, on ? eStarFull : eStarEmpty, on);
  }
  if (changed) Repaint();
}

void CRKViewerGadgetCollections::OnLButtonDown(UINT, int x, int y) {
  const size_t hit = HitTest(CPoint(x, y));
  if (hit == kNone) {
    Repaint();
    return;
  }
  const UINT file = OwnerFileId();
  const std::vector<UINT> one{file};
  using Col = CRKTaskCollection;
  using Rating = CRKTaskMetabaseRating;
  SButton& button = m_buttons[hit];
  // Most branches show the new state first and then run the task; if the task does not run, the
  // Update at the end puts back what the file has. Stars and the label menu run none here and
  // leave this true.
  bool ran = true;
  if (button.id == eBookmark) {
    button.Toggle();
    button.image = button.IsOn() ? eBookmarkOn : eBookmarkOff;
    const bool on = button.IsOn();
    ran = RKViewerRunTask<Col>([&](Col& t) { return t.SetBookmark(one, on); });
  } else if (button.id == eFlag) {
    static constexpr struct { int from, to, flag; bool on; } kCycle[] = {
        {eFlagOn, eFlagOff, 12, true}, {eFlagOff, eFlagNone, 13, false}, {eFlagNone, eFlagOn, 11, true}};
    // The search stops one row before the end, so an image that matches no earlier row gets the
    // last one. This keeps the dereference valid, and the last row must be the step from "none".
    const auto& step = *std::find_if(std::begin(kCycle), std::end(kCycle) - 1, [&](const auto& s) { return s.from == button.image; });
    CollectionsSet(&button, step.to, step.on);
    ran = RKViewerRunTask<Col>([&](Col& t) { return t.SetFlag(one, step.flag); });
  } else if (button.id == eDot) {
    static constexpr struct { int from, to, dot; bool on; } kCycle[] = {{eDotRed, eDotGreen, 32, true},
                                                                         {eDotGreen, eDotBlue, 33, true},
                                                                         {eDotBlue, eDotNone, 34, false},
                                                                         {eDotNone, eDotRed, 31, true}};
    // As with the flag, the last row is the fallback: anything but red, green or blue goes to red
    // with 31.
    const auto& step = *std::find_if(std::begin(kCycle), std::end(kCycle) - 1, [&](const auto& s) { return s.from == button.image; });
    CollectionsSet(&button, step.to, step.on);
    ran = RKViewerRunTask<Col>([&](Col& t) { return t.SetDot(one, step.dot); });
  } else if (button.id >= ePin1 && button.id <= ePin3) {
    const int pin = button.id - ePin1;
    button.Toggle();
    button.image = button.IsOn() ? ePinRed + pin : ePinOff;
    // The state is read after the toggle, so the task gets the pin's new state, not the old one.
    const bool on = button.IsOn();
    ran = RKViewerRunTask<Col>([&](Col& t) { return t.ChangePin(one, kCollectionsPinMasks[pin], on); });
  } else if (CollectionsIsStar(button.id)) {
    // A press on a star only shows the rating; the task runs when the button is released, so a
    // drag over several stars makes one change.
    m_ratingDrag = true;
    SetStars(button.id - eStar1 + 1);
    CollectionsSet(ButtonOf(eReject), eRejectOff, false);
  } else if (button.id == eReject) {
    // A rejected file's reject button takes the rejection back: the icon
    // shows what the file then has.
    SetStars(0);
    // Kept before the button is set, as the new image and state are both its opposite.
    const bool wasOn = button.IsOn();
    CollectionsSet(&button, wasOn ? eRejectOff : eRejectOn, !wasOn);
    ran = RKViewerRunTask<Rating>([&](Rating& t) { return t.ToggleRating(one, -1.0); });
  } else if (button.id == eLabel) {
    ShowLabelMenu();
  }
  // A change that did not happen shows what the file has.
  if (!ran) Update();
  Repaint();
}

void CRKViewerGadgetCollections::OnLButtonUp(UINT, int, int) {
  // A release that did not begin on a star changes no rating.
  if (m_ratingDrag) {
    m_ratingDrag = false;
    // The lit stars are counted from the first up to the first unlit one, so the rating is what
    // the bar shows. A drag to the left of all the stars gives 0.
    int rating = 0;
    while (rating < 5 && Button(eStar1 + rating)->IsOn()) ++rating;
    const std::vector<UINT> one{OwnerFileId()};
    const double value = rating;
    if (!RKViewerRunTask<CRKTaskMetabaseRating>([&](CRKTaskMetabaseRating& t) { return t.ToggleRating(one, value); }))
      Update();
  }
  Repaint();
}

bool CRKViewerGadgetCollections::BuildLabelMenu(CMenu& menu) const {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !menu.CreatePopupMenu() || !resources->GetMenu(kLabelMenu, menu)) return false;
  RKMenuAppendLabels(menu, kMaxLabels);
  return true;
}

void CRKViewerGadgetCollections::ShowLabelMenu() {
  CMenu menu;
  // Without its resources no menu is shown, and the label stays as it is.
  if (!BuildLabelMenu(menu)) return;
  POINT at{};
  ::GetCursorPos(&at);
  UINT flags = TPM_RIGHTBUTTON;
  // The menu follows the system's setting for the side on which menus open.
  if (::GetSystemMetrics(SM_MENUDROPALIGNMENT)) flags |= TPM_RIGHTALIGN;
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  CWnd* target = AfxGetMainWnd();
  // The main frame carries out the chosen label command.
  CXTPCommandBars::TrackPopupMenu(&menu, flags, at.x, at.y, target, nullptr, target,
                                  frame ? frame->GetCommandBars() : nullptr);
}

// ---- drawing

BYTE CRKViewerGadgetCollections::ButtonAlpha(const SButton& button, bool hot) const {
  // Under the pointer the hot button is opaque and the others are at 220; otherwise buttons that
  // are on stay at 220 and the rest fade to 192.
  if (IsHovered()) return hot ? 255 : 220;
  return button.IsOn() ? 220 : 192;
}

void CRKViewerGadgetCollections::DrawButtons(CDC& dc) const {
  const COLORREF labelRow = CollectionsPaint::BlendColors(kBackground, m_labelColor, 0.25);
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    const SButton& button = m_buttons[i];
    const bool hot = i == m_hot;
    // The highlight is drawn before the icon, so the icon lies on top; over a coloured label row
    // its fill is a lighter shade of that row.
    if (hot) {
      CRect grown = button.rect;
      grown.InflateRect(1, 1);
      if (m_labelHasColor) dc.FillSolidRect(&grown, CollectionsPaint::LightenColor(labelRow, 32));
      CollectionsFrame(dc, grown, CollectionsPaint::LightenColor(kBackground, 50));
    }
    if (button.image == kLabelGlyph) {
      const double x = IsHovered() ? (hot ? 0.1 : 0.3) : 0.8;
      ::SetBkMode(dc.GetSafeHdc(), TRANSPARENT);
      CollectionsPaint::Instance().DrawTextW(&dc, CollectionsPaint::FontSymbolsBold, button.rect, u"6",
                                  CollectionsPaint::BlendColors(kBackground, kCollectionsLight, x),
                                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      continue;
    }
    if (m_icons->HasImage())
      m_icons->AlphaBlendSlice(&dc, button.image, m_cell, button.rect.left, button.rect.top, ButtonAlpha(button, hot),
                               true);
  }
}

void CRKViewerGadgetCollections::DrawStripe(CDC& dc) const {
  const CRect stripe = StripeRect();
  if (stripe.IsRectEmpty()) return;
  dc.FillSolidRect(&stripe, kStripe);
  dc.Draw3dRect(&stripe, CollectionsPaint::DarkenColor(kBackground, 16), CollectionsPaint::LightenColor(kBackground, 16));
  const auto cells = StripeCells(stripe.Width(), m_colors.size());
  // The loop runs over the cells, of which there can be fewer than colours but never more, so the
  // index into m_colors stays in range.
  for (size_t i = 0; i < cells.size(); ++i) {
    const CRKEngineColors::SColorData& colours = m_colors[i];
    // An entry without a valid colour keeps its place in the stripe but shows the bare background.
    if (!colours.backcolorvalid && !colours.textcolorvalid) continue;
    // The background colour goes before the text colour when both are valid.
    const COLORREF colour = colours.backcolorvalid ? colours.backcolor : colours.textcolor;
    const CRect cell(stripe.left + cells[i].first, stripe.top, stripe.left + cells[i].second, stripe.bottom);
    dc.FillSolidRect(&cell, colour);
    dc.Draw3dRect(&cell, CollectionsPaint::LightenColor(colour, 64), CollectionsPaint::DarkenColor(colour, 64));
  }
}

void CRKViewerGadgetCollections::Draw(CDC* dc) {
  if (!dc || !m_visible || m_rect.IsRectEmpty()) return;
  // The usual frame ends here: the kept picture is only blended, and redrawn after Repaint or a
  // new size.
  if (!m_pictureStale && m_picture && m_picture->HasImage()) {
    BlendWithShadow(dc, m_rect.TopLeft(), m_opacity);
    return;
  }
  if (!m_picture) m_picture = std::make_unique<VXPIP>();
  VXPIP& picture = *m_picture;
  // After a failure the picture stays marked stale, so the next frame tries again.
  if (!picture.Create(m_rect.Width(), m_rect.Height(), 24, kBackground)) return;
  {
    VXPIPDC memory(&picture, dc, true);
    // The label's row has to be painted before the buttons, or it would cover the stars.
    if (m_labelHasColor) {
      const SButton& first = *Button(eStar1);
      const SButton& fifth = *Button(eStar5);
      const CRect row(first.rect.left, first.rect.top, fifth.rect.right, first.rect.bottom);
      memory.FillSolidRect(&row, CollectionsPaint::BlendColors(kBackground, m_labelColor, 0.25));
    }
    DrawButtons(memory);
    DrawStripe(memory);
    const CRect whole(0, 0, m_rect.Width(), m_rect.Height());
    // The raised edge lies one pixel inside the black frame drawn next.
    memory.Draw3dRect(whole.left + 1, whole.top + 1, whole.Width() - 2, whole.Height() - 2, kCollectionsLight,
                      kCollectionsDark);
    CollectionsFrame(memory, whole, kCollectionsBlack);
    memory.Flush(false);
  }
  // The alpha is set after all drawing, for the whole picture at once; without the pointer the
  // image shows through slightly.
  picture.FillAlphaMask(IsHovered() ? 255 : 220);
  picture.SetPreMultiplyAlpha(true);
  // This marks the picture as current and its bitmap as old, so the blend that follows makes the
  // bitmap anew.
  PictureDrawn();
  BlendWithShadow(dc, m_rect.TopLeft(), m_opacity);
}
