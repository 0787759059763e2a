// CRKObjectTreeBase: the colour properties of the object trees and the
// drawing of their check-box state images (see RKObjectTreeBase.h).
#include "src/app/panes/RKObjectTreeBase.h"

#include <cstdlib>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "gdi/AfxGdi.h"
#include "gdi/AfxImageList.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/settings/AppSettings.h"
#include "ui/WinUser.h"

namespace {

// Paints ten check-box pictures side by side into one bitmap and turns it into the image list a
// tree shows as item states, with colours taken from properties the constructor registers.
// CreateStateImages empties the target list, then DrawStateImages prepares the strip and one
// SObjectTreeCell, and ObjectTreeDrawCell picks the helpers for each cell. Fills go before frames
// and marks, because a later step paints over an earlier one. LoadTreeSettings and
// StoreTreeSettings stand apart from the drawing and address property containers by position.
constexpr int kObjectTreeCells = CRKObjectTreeBase::eStateImageCount;

// A pen of the strip: its colour and whether it draws every other pixel
// only (the dotted pen of cell 1).
struct SObjectTreePen {
  COLORREF color;
  bool dotted;
};

// The pixels a 1-pixel line from one point to the other covers, the end
// point left out, as a line drawn to a point leaves it out. The dotted pen
// goes on with its pattern from one line to the next through the counter.
void ObjectTreeLine(CDC& dc, CPoint from, CPoint to, const SObjectTreePen& pen, int& counter) {
  // Bresenham's algorithm: dx is kept positive and dy negative, and error tells which axis is due
  // for a step. From (0,0) to (4,0), dx is 4 and dy 0, so only x moves and columns 0 to 3 are
  // painted. Equal points paint nothing.
  const int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
  const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
  int error = dx + dy;
  for (CPoint at = from; at != to;) {
    // The counter advances only for a dotted pen, which paints on even counts.
    if (!pen.dotted || counter++ % 2 == 0) dc.FillSolidRect(at.x, at.y, 1, 1, pen.color);
    // Both tests use the error from before the step, so one pass can move both axes, as on a
    // 45-degree diagonal.
    const int twice = 2 * error;
    if (twice >= dy) error += dy, at.x += sx;
    if (twice <= dx) error += dx, at.y += sy;
  }
}

// A run of lines through the points, as a pen moved point to point.
void ObjectTreePolyline(CDC& dc, std::initializer_list<CPoint> points, const SObjectTreePen& pen) {
  // The count restarts with each polyline, so a dotted outline must be one call to keep its
  // pattern round the corners. A corner is painted as the first pixel of the line leaving it; the
  // last point stays unpainted.
  int counter = 0;
  const CPoint* previous = nullptr;
  for (const CPoint& point : points) {
    if (previous) ObjectTreeLine(dc, *previous, point, pen, counter);
    previous = &point;
  }
}

// The colours and the geometry of one cell's box.
struct SObjectTreeCell {
  // Only box changes from cell to cell. Its right and bottom lie one past the last pixel, and h is
  // half its side, 6 or 12.
  COLORREF back, text;
  SObjectTreePen p1, p2, p3;
  CRect box;
  int h;
};

void ObjectTreeGradient(CDC& dc, const CRect& box, COLORREF from, COLORREF to) {
  CRect rect(box);
  CRKPaintManager::Instance().GradientFill(&dc, &rect, from, to, FALSE);
}

void ObjectTreeFrame(CDC& dc, const SObjectTreeCell& c) {
  CBrush brush(c.text);
  dc.FrameRect(&c.box, &brush);
}

void ObjectTreeBox(CDC& dc, const SObjectTreeCell& c) {
  ObjectTreeGradient(dc, c.box, c.back, CRKPaintManager::DarkenColor(c.back, 32));
  ObjectTreeFrame(dc, c);
}

// The double lines of the plus and minus marks: two parallel lines across the box.
void ObjectTreeDoubleHorizontal(CDC& dc, const SObjectTreeCell& c) {
  const LONG L = c.box.left, T = c.box.top, R = c.box.right;
  // In a 12-pixel box h is 6, so the bars take rows 5 and 6 and columns 2 to 9: centred, with two
  // free pixels at either end.
  ObjectTreePolyline(dc, {CPoint(L + 2, T + c.h - 1), CPoint(R - 2, T + c.h - 1)}, c.p1);
  ObjectTreePolyline(dc, {CPoint(L + 2, T + c.h), CPoint(R - 2, T + c.h)}, c.p1);
}

void ObjectTreeDoubleVertical(CDC& dc, const SObjectTreeCell& c) {
  const LONG L = c.box.left, T = c.box.top, B = c.box.bottom;
  ObjectTreePolyline(dc, {CPoint(L + c.h - 1, T + 2), CPoint(L + c.h - 1, B - 2)}, c.p1);
  ObjectTreePolyline(dc, {CPoint(L + c.h, T + 2), CPoint(L + c.h, B - 2)}, c.p1);
}

// A sheet with its lower right corner folded.
void ObjectTreeSheet(CDC& dc, const SObjectTreeCell& c) {
  const LONG L = c.box.left, T = c.box.top, R = c.box.right, B = c.box.bottom, h = c.h;
  ObjectTreeGradient(dc, c.box, c.back, CRKPaintManager::DarkenColor(c.back, 32));
  // Each line starts on the pixel the one before left out, which closes the outline. In a 12-pixel
  // box the fold runs from (11,5) over (5,5) to (5,11), and the diagonal joins its ends.
  ObjectTreePolyline(dc, {CPoint(L, B - 1), CPoint(L, T), CPoint(R - 1, T), CPoint(R - 1, B - h - 1)}, c.p1);
  ObjectTreePolyline(dc, {CPoint(R - 1, B - h - 1), CPoint(R - h - 1, B - h - 1), CPoint(R - h - 1, B - 1)}, c.p2);
  ObjectTreePolyline(dc, {CPoint(R - 1, B - h - 1), CPoint(R - h - 1, B - 1)}, c.p2);
  ObjectTreePolyline(dc, {CPoint(R - h - 1, B - 1), CPoint(L, B - 1)}, c.p1);
}

void ObjectTreeTwoPlus(CDC& dc, const SObjectTreeCell& c) {
  const LONG L = c.box.left, T = c.box.top;
  struct Segment {
    int x1, y1, x2, y2;
  };
  // Offsets from the box's top left corner, end points left out: the small pluses centre on (4,4)
  // and (7,7).
  static constexpr Segment kSmall[] = {{4, 2, 4, 7}, {2, 4, 7, 4}, {7, 5, 7, 10}, {5, 7, 10, 7}};
  static constexpr Segment kLarge[] = {{8, 4, 8, 13}, {4, 8, 13, 8}, {15, 10, 15, 20}, {10, 15, 20, 15}};
  // Both tables need the same number of segments, or the conditional no longer yields an array to
  // loop over.
  for (const Segment& s : c.box.Width() <= 12 ? kSmall : kLarge)
    ObjectTreePolyline(dc, {CPoint(L + s.x1, T + s.y1), CPoint(L + s.x2, T + s.y2)}, c.p1);
}

void ObjectTreeStep(CDC& dc, const SObjectTreeCell& c) {
  const LONG L = c.box.left, T = c.box.top, R = c.box.right, h = c.h;
  // In a 12-pixel box the upper bar covers columns 2 to 6 on row 4, the lower one columns 5 to 9
  // on row 7.
  ObjectTreePolyline(dc, {CPoint(L + 2, T + h - 2), CPoint(L + h + 1, T + h - 2)}, c.p1);
  ObjectTreePolyline(dc, {CPoint(L + h - 1, T + h + 1), CPoint(R - 2, T + h + 1)}, c.p1);
}

void ObjectTreeCross(CDC& dc, const SObjectTreeCell& c) {
  const LONG L = c.box.left, T = c.box.top, R = c.box.right, B = c.box.bottom;
  ObjectTreeGradient(dc, c.box, CRKPaintManager::LightenColor(c.back, 20), CRKPaintManager::LightenColor(c.back, 10));
  ObjectTreeFrame(dc, c);
  // The end points lie just outside the box, so that the last pixel painted is the corner itself.
  ObjectTreePolyline(dc, {CPoint(L, T), CPoint(R, B)}, c.p1);
  ObjectTreePolyline(dc, {CPoint(R - 1, T), CPoint(L - 1, B)}, c.p1);
}

void ObjectTreeDrawCell(CDC& dc, int cell, const SObjectTreeCell& c) {
  const LONG L = c.box.left, T = c.box.top, R = c.box.right, B = c.box.bottom;
  switch (cell) {
    case CRKObjectTreeBase::eStateNotCheckable:
      // One closed polyline of 4 * (side - 1) pixels, 44 for a side of 12; the number is even, so
      // the dots still alternate where the outline meets its start.
      ObjectTreePolyline(dc, {CPoint(L, T), CPoint(R - 1, T), CPoint(R - 1, B - 1), CPoint(L, B - 1), CPoint(L, T)}, c.p3);
      break;
    case CRKObjectTreeBase::eStateUnchecked: ObjectTreeBox(dc, c); break;
    case CRKObjectTreeBase::eStateMarkedBelow: ObjectTreeSheet(dc, c); break;
    case CRKObjectTreeBase::eStateIncluded:
      ObjectTreeBox(dc, c);
      ObjectTreeDoubleVertical(dc, c);
      ObjectTreeDoubleHorizontal(dc, c);
      break;
    case CRKObjectTreeBase::eStateIncludedBelow:
      ObjectTreeBox(dc, c);
      ObjectTreeTwoPlus(dc, c);
      break;
    case CRKObjectTreeBase::eStateExcluded:
      // No gradient here: the tree's background shows inside the frame.
      ObjectTreeFrame(dc, c);
      ObjectTreeDoubleHorizontal(dc, c);
      break;
    case CRKObjectTreeBase::eStateExcludedBelow:
      ObjectTreeFrame(dc, c);
      ObjectTreeStep(dc, c);
      break;
    case CRKObjectTreeBase::eStateSecondMark: ObjectTreeCross(dc, c); break;
    case CRKObjectTreeBase::eStateSecondMarkOther:
      ObjectTreeGradient(dc, c.box, CRKPaintManager::DarkenColor(c.text, 25), CRKPaintManager::DarkenColor(c.text, 75));
      ObjectTreeFrame(dc, c);
      break;
    default: break;  // cell 0: the background alone
  }
}

void ObjectTreeLog(const char16_t* text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text, line, RK_SOURCE_FILE);
}

}  // namespace

CRKObjectTreeBase::CRKObjectTreeBase() {
  const struct {
    int id;
    int sysColor;
  } colors[] = {{eColorBack, COLOR_WINDOW},
                {eColorText, COLOR_WINDOWTEXT},
                {eColorDotted, COLOR_WINDOWTEXT},
                {eColorHostBack, COLOR_WINDOW},
                {eColorHostText, COLOR_WINDOWTEXT}};
  for (const auto& color : colors) {
    AddInternalTemplate(VXPropertySchema::TypeColor, color.id, 0, 0);
    if (VXProperty* property = VXPGetProperty(color.id)) {
      property->SetColor(static_cast<DWORD>(::GetSysColor(color.sysColor)));
      // The default is copied from the property's data, so the system colour has to be set first.
      property->Template()->SetDefault(property->Data());
    }
  }
}

CRKObjectTreeBase::~CRKObjectTreeBase() = default;

COLORREF CRKObjectTreeBase::GetTreeColor(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  // A missing or null property reads as 0, which is black.
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : COLORREF(0);
}

void CRKObjectTreeBase::SetTreeColor(int id, COLORREF color) {
  if (VXProperty* property = VXPGetProperty(id)) property->SetColor(static_cast<DWORD>(color));
}

// The segment tables of ObjectTreeTwoPlus fit just these two sides; another size needs its own
// table.
int CRKObjectTreeBase::StateBoxSize(int treeIconSize) { return treeIconSize <= 16 ? 12 : 24; }

int CRKObjectTreeBase::TreeIconSize() {
  // The cast gives null for a missing application or one of another class, and the size then falls
  // back to 16, as it does for a stored size of zero or less.
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const int size = settings ? settings->GetTreeIconSize() : 0;
  return size > 0 ? size : 16;
}

bool CRKObjectTreeBase::DrawStateImages(VXPIP& strip) const {
  const int s = StateBoxSize(TreeIconSize());
  // A 12-pixel box gives cells of 20 by 14 and a strip of 200 by 14.
  const int cellWidth = s + 8, cellHeight = s + 2;
  SObjectTreeCell cell;
  cell.back = GetTreeColor(eColorBack);
  cell.text = GetTreeColor(eColorText);
  cell.p1 = {cell.text, false};
  cell.p2 = {CRKPaintManager::LightenColor(cell.text, 32), false};
  cell.p3 = {CRKPaintManager::LightenColor(GetTreeColor(eColorDotted), 16), true};
  cell.h = s / 2;
  if (!strip.Create(kObjectTreeCells * cellWidth, cellHeight, 32, cell.back)) return false;
  const HDC hdc = strip.GetPIPDC();
  if (!hdc) return false;
  CDC dc;
  dc.Attach(hdc);
  // Cell 0, the margins and the unfilled boxes keep this background.
  dc.FillSolidRect(0, 0, kObjectTreeCells * cellWidth, cellHeight, cell.back);
  for (int i = 0; i < kObjectTreeCells; ++i) {
    // With a 12-pixel box, cell 3 starts at 60 and its box spans 68 to 80 across and 2 to 14 down.
    cell.box = CRect(i * cellWidth + 8, 2, i * cellWidth + 8 + s, 2 + s);
    ObjectTreeDrawCell(dc, i, cell);
  }
  // The CDC destructor would delete a handle still attached, and this one belongs to the strip, so
  // it is detached before being released.
  dc.Detach();
  return strip.ReleasePIPDC(hdc);
}

void CRKObjectTreeBase::CreateStateImages(CImageList* pList) {
  if (!pList) return;
  // Emptied before drawing, so a failure below leaves no outdated images behind.
  pList->DeleteImageList();
  // Must give the cell size DrawStateImages used, or the strip is cut at the wrong places.
  const int s = StateBoxSize(TreeIconSize());
  VXPIP strip;
  if (!DrawStateImages(strip) || !strip.CreateImageList(pList, s + 8, s + 2, 0, 0, 0))
    ObjectTreeLog(u"The check-box state images could not be drawn; the tree shows no check boxes.", __LINE__);
}

namespace {

// The format must take the name first, then the index: "%s.%d" with "Main" and 1 gives "Main.1".
CString ObjectTreeSettingsKey(const char16_t* format, const CString& name, int index) {
  CString key;
  key.Format(format, name.GetString(), index);
  return key;
}

}  // namespace

void CRKObjectTreeBase::LoadTreeSettings(VXPropertyHandler& handler, const char16_t* format, const CString& strName) {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store) return;
  int index = 0;
  // The index is the container's position, counted from 0 as in StoreTreeSettings; a changed
  // container order would load settings into the wrong containers.
  for (VXPropertyContainer* container : handler.VXPGetPropertyContainers())
    store->GetU(ObjectTreeSettingsKey(format, strName, index++), *container, handler.VXPGetSchemaContainer());
}

void CRKObjectTreeBase::StoreTreeSettings(VXPropertyHandler& handler, const char16_t* format, const CString& strName,
                                          int settingsEvent) {
  if (VXSettingsStore* store = VXSettingsStore::Instance()) {
    int index = 0;
    for (const VXPropertyContainer* container : handler.VXPGetPropertyContainers())
      store->SetU(ObjectTreeSettingsKey(format, strName, index++), *container);
  }
  // Sent after the values are stored, so that a tree reloading on the event reads the new ones. It
  // goes out even when there is no store.
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp()))
    app->DispatchAppEvent(SAppEvent(settingsEvent, &handler, 0, 0, nullptr, nullptr, nullptr), true);
}
