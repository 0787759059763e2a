// The markup API: the context (parsing, delegates, the mouse), the element
// classes' members over the engine's data, drawing contexts over DCs, the
// image manager and the free functions.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <iterator>
#include <thread>
#include <vector>

#include "gdi/XTPMarkup.h"
#include "markup/ImageManagerImage.h"
#include "markup/MarkupTree.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace plat::gdi::markup {
CXTPMarkupUIElement* ParseMarkup(CXTPMarkupContext* context, std::u16string_view text, double scale, CString& error);
}  // namespace plat::gdi::markup

using plat::gdi::markup::DataOf;
using plat::gdi::markup::ElementData;
using plat::gdi::markup::Kind;

namespace {

CXTPMarkupRoutedEvent g_contextLeftDown(u"MouseLeftButtonDown");
CXTPMarkupRoutedEvent g_contextLeftUp(u"MouseLeftButtonUp");
CXTPMarkupRoutedEvent g_contextRightDown(u"MouseRightButtonDown");
CXTPMarkupRoutedEvent g_contextRightUp(u"MouseRightButtonUp");
CXTPMarkupRoutedEvent g_contextHyperlinkClick(u"Click");
CXTPMarkupRoutedEvent g_contextCheckBoxClick(u"Click");
CXTPMarkupRoutedEvent g_contextButtonClick(u"Click");

// The deepest element or inline at the point (client coordinates of the
// window the tree was drawn in); null outside the tree.
CXTPMarkupInputElement* ContextHit(ElementData& e, POINT pt) {
  if (e.visibility != plat::gdi::markup::Visibility::Visible || !PtInRect(&e.final, pt)) return nullptr;
  if (e.kind == Kind::TextBlock) {
    for (auto& child : e.children) {
      // Elements among the inlines, found through the inlines that hold them.
      std::vector<ElementData*> stack{&DataOf(child.get())};
      while (!stack.empty()) {
        ElementData* at = stack.back();
        stack.pop_back();
        if (!plat::gdi::markup::IsInline(at->kind)) {
          if (auto* hit = ContextHit(*at, pt)) return hit;
          continue;
        }
        for (auto& inner : at->children) stack.push_back(&DataOf(inner.get()));
      }
    }
    if (auto* hit = plat::gdi::markup::HitText(e, pt)) return hit;
    return e.self;
  }
  for (auto it = e.children.rbegin(); it != e.children.rend(); ++it) {
    if (auto* hit = ContextHit(DataOf(it->get()), pt)) return hit;
  }
  return e.self;
}

// The hyperlink, check box or button that holds the element (or is it).
CXTPMarkupInputElement* ContextClickable(CXTPMarkupInputElement* element) {
  for (auto* at = element; at; at = at->GetParent()) {
    const Kind k = DataOf(at).kind;
    if (k == Kind::Hyperlink || k == Kind::CheckBox || k == Kind::Button) return at;
  }
  return nullptr;
}

const std::u16string& ContextHandlerName(const ElementData& e, CXTPMarkupRoutedEvent* event) {
  if (event == CXTPMarkupInputElement::m_pMouseLeftButtonDownEvent) return e.onLeftDown;
  if (event == CXTPMarkupInputElement::m_pMouseLeftButtonUpEvent) return e.onLeftUp;
  if (event == CXTPMarkupInputElement::m_pMouseRightButtonDownEvent) return e.onRightDown;
  if (event == CXTPMarkupInputElement::m_pMouseRightButtonUpEvent) return e.onRightUp;
  return e.onClick;
}

POINT ContextPoint(LPARAM lParam) {
  return POINT{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)};
}

// The root of the element's tree.
ElementData& ContextRoot(ElementData& e) {
  ElementData* at = &e;
  while (at->parent) at = &DataOf(at->parent);
  return *at;
}

// A measure or arrangement asked from outside replaces the one kept.
void ContextForget(ElementData& e) { ContextRoot(e).kept.reset(); }

// Whether a tree's arrangement follows from the drawing's font, resolution,
// colour management and thread and from the rectangle's size alone, and
// moves with the rectangle: nothing that the pointer's hover restyles, no
// picture (the image manager's may change), no scroll viewer (its offset
// does), no element among a text's inlines.
bool ContextKeepable(const ElementData& e, bool inText) {
  if (e.hover || e.kind == Kind::Image || e.kind == Kind::ScrollViewer) return false;
  if (inText && !plat::gdi::markup::IsInline(e.kind)) return false;
  const bool text = e.kind == Kind::TextBlock || (inText && plat::gdi::markup::IsInline(e.kind));
  for (const auto& child : e.children)
    if (!ContextKeepable(DataOf(child.get()), text)) return false;
  return true;
}

// Whether a keepable tree's drawing follows from its arrangement and the
// pixels under it alone: a check box's mark follows its state, which a
// click or SetChecked changes without a new arrangement.
bool ContextDrawable(const ElementData& e) {
  if (e.kind == Kind::CheckBox) return false;
  for (const auto& child : e.children)
    if (!ContextDrawable(DataOf(child.get()))) return false;
  return true;
}

// The pixels an arranged tree's drawing may touch: the boxes of the
// elements that paint their own (a background, a border, a filled
// rectangle) and what each text's lines cover within its block's box. A
// caption's lines cover a small part of its rectangle, and what is kept
// of a drawing is compared and copied pixel by pixel.
void ContextFootprint(ElementData& e, CRect& box) {
  if (plat::gdi::markup::IsInline(e.kind) || e.visibility != plat::gdi::markup::Visibility::Visible ||
      e.final.Width() <= 0 || e.final.Height() <= 0)
    return;
  const plat::gdi::markup::ElementProperties& p = plat::gdi::markup::PropsOf(e);
  // The kinds that draw nothing of their own but a background and a border (a text's lines come below).
  const bool plain = e.kind == Kind::TextBlock || e.kind == Kind::Border || e.kind == Kind::StackPanel ||
                     e.kind == Kind::WrapPanel || e.kind == Kind::Grid || e.kind == Kind::Page ||
                     e.kind == Kind::Button || (e.kind == Kind::Rectangle && !e.fill);
  const bool bordered = p.borderBrush && (p.borderThickness.Width() > 0 || p.borderThickness.Height() > 0);
  const bool paints = !plain || p.background || bordered;
  if (paints) box.UnionRect(&box, &e.final);
  if (e.kind == Kind::TextBlock) {
    const CRect text = plat::gdi::markup::TextFootprint(e);
    box.UnionRect(&box, &text);
    return;  // no element among a kept tree's inlines
  }
  for (const auto& child : e.children) ContextFootprint(DataOf(child.get()), box);
}

void ContextMove(ElementData& e, int dx, int dy) {
  e.final.OffsetRect(dx, dy);
  if (e.kind == Kind::TextBlock) plat::gdi::markup::MoveText(e, dx, dy);
  for (auto& child : e.children) ContextMove(DataOf(child.get()), dx, dy);
}

}  // namespace

namespace plat::gdi::markup {

// What a kept arrangement was made for; a tree that cannot keep one says so once.
struct KeptArrangement {
  bool keepable = false;
  bool drawable = false;  // and its drawing with it (ContextDrawable)
  bool made = false;
  uint64_t generation = 0;  // which measure and arrangement it is: a drawing names the one it was made under
  CRect rect;
  LOGFONTW font{};
  int dpi = 0;
  std::shared_ptr<const ColorTransform> managed;
  std::thread::id thread;

  bool For(const DrawingState& state, const CRect& r) const {
    return made && r.Width() == rect.Width() && r.Height() == rect.Height() && dpi == state.dpi &&
           managed == state.managed && thread == std::this_thread::get_id() &&
           std::memcmp(&font, &state.font, sizeof(LOGFONTW)) == 0;
  }
};

}  // namespace plat::gdi::markup

namespace plat::gdi::markup {

// What a root's last drawing under its kept arrangement found under it and
// left: a drawing of the same arrangement over the same pixels leaves the
// same pixels, so the next one is a copy. Relative to the arrangement's
// rectangle; in the drawing thread's ledger.
struct KeptDrawing {
  uint64_t generation = 0;
  CRect box;
  std::vector<uint32_t> under, drawn;
  uint64_t underHash = 0;  // of under: most drawings of a tree are told apart without a comparison
  std::thread::id thread;  // whose ledger holds it
  std::list<std::shared_ptr<KeptDrawing>>::iterator at;
  size_t Bytes() const { return (under.size() + drawn.size()) * sizeof(uint32_t); }
};

}  // namespace plat::gdi::markup

namespace {

using plat::gdi::markup::KeptDrawing;

std::atomic<uint64_t> g_contextGenerations{0};

// A thread's kept drawings, the most recently drawn first, within a budget:
// a few pages of a window's captions. A tree released on the thread gives
// its own back; one released on another leaves its drawing here until the
// budget pushes it out (only the thread that draws touches its ledger).
constexpr size_t kContextDrawingBudget = size_t(16) << 20;
struct ContextDrawings {
  std::list<std::shared_ptr<KeptDrawing>> order;
  size_t bytes = 0;
  void Drop(const std::shared_ptr<KeptDrawing>& drawing) {
    bytes -= drawing->Bytes();
    order.erase(drawing->at);
  }
};
ContextDrawings& ContextDrawingLedger() {
  thread_local ContextDrawings ledger;
  return ledger;
}

// The rows of the box out of the bitmap into the vector (resized), or back.
void ContextReadBox(plat::gdi::Bitmap& bitmap, const CRect& box, std::vector<uint32_t>& to) {
  const size_t w = static_cast<size_t>(box.Width());
  to.resize(w * static_cast<size_t>(box.Height()));
  for (LONG y = box.top; y < box.bottom; ++y)
    std::memcpy(to.data() + (y - box.top) * w, reinterpret_cast<const uint32_t*>(bitmap.Row(y)) + box.left,
                w * sizeof(uint32_t));
}
// A hash of a sparse grid of the box's pixels (every fourth row's every
// eighth pixel, and the last row and column): what tells a tree's drawings
// apart is the cell under each, a thumbnail's or a fill's, which such a
// grid meets; a full comparison confirms a match.
uint64_t ContextBoxHash(plat::gdi::Bitmap& bitmap, const CRect& box) {
  uint64_t h = 1469598103934665603ull;
  const auto row = [&](LONG y) {
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(bitmap.Row(y));
    for (LONG x = box.left; x < box.right; x += 8) h = (h ^ pixels[x]) * 1099511628211ull;
    h = (h ^ pixels[box.right - 1]) * 1099511628211ull;
  };
  for (LONG y = box.top; y < box.bottom; y += 4) row(y);
  row(box.bottom - 1);
  return h;
}
bool ContextBoxHolds(plat::gdi::Bitmap& bitmap, const CRect& box, const std::vector<uint32_t>& pixels) {
  const size_t w = static_cast<size_t>(box.Width());
  for (LONG y = box.top; y < box.bottom; ++y)
    if (std::memcmp(pixels.data() + (y - box.top) * w, reinterpret_cast<const uint32_t*>(bitmap.Row(y)) + box.left,
                    w * sizeof(uint32_t)) != 0)
      return false;
  return true;
}
void ContextWriteBox(plat::gdi::Bitmap& bitmap, const CRect& box, const std::vector<uint32_t>& pixels) {
  const size_t w = static_cast<size_t>(box.Width());
  for (LONG y = box.top; y < box.bottom; ++y)
    std::memcpy(reinterpret_cast<uint32_t*>(bitmap.Row(y)) + box.left, pixels.data() + (y - box.top) * w,
                w * sizeof(uint32_t));
}

// The root drawn onto the bitmap (its pixel lock held, its pixels begun):
// a copy of one of its kept drawings made under the arrangement it has now
// over the pixels that lie there now, else drawn and kept. A caption's text
// may be every cell's (the same tree drawn over other cells' pixels in one
// paint), so a tree keeps a few drawings. False when it must be drawn the
// usual way: no kept arrangement, or one whose drawing may change without
// it, or a box not wholly on the bitmap.
constexpr size_t kContextDrawingsPerTree = 24;
bool ContextDrawKept(ElementData& root, plat::gdi::markup::DrawingState& state) {
  const auto& kept = root.kept;
  plat::gdi::Bitmap& target = *state.target;
  // The colours drawn follow the drawing's colour management, not only the arrangement's.
  if (!kept || !kept->made || !kept->drawable || kept->managed != state.managed ||
      cairo_image_surface_get_format(target.surface) != CAIRO_FORMAT_ARGB32)
    return false;
  const auto onBitmap = [&](const CRect& box) {
    return !box.IsRectEmpty() && box.left >= 0 && box.top >= 0 && box.right <= target.width &&
           box.bottom <= target.height;
  };
  ContextDrawings& ledger = ContextDrawingLedger();
  const std::thread::id thread = std::this_thread::get_id();
  // A drawing lives only while its ledger holds it; another thread's is left to its own.
  std::shared_ptr<KeptDrawing> reuse;
  auto& drawings = root.drawings;
  // The hash of the pixels under a box, for the boxes of this arrangement's drawings (one box in all but a rare case).
  CRect hashed;
  uint64_t hash = 0;
  for (size_t i = 0; i < drawings.size();) {
    std::shared_ptr<KeptDrawing> drawing = drawings[i].lock();
    if (!drawing) {
      drawings.erase(drawings.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
    if (drawing->thread != thread) continue;
    if (drawing->generation != kept->generation) {
      reuse = drawing;
      continue;
    }
    const CRect box = drawing->box + kept->rect.TopLeft();
    if (!onBitmap(box)) return false;
    if (box != hashed) {
      hashed = box;
      hash = ContextBoxHash(target, box);
    }
    if (hash == drawing->underHash && ContextBoxHolds(target, box, drawing->under)) {
      ContextWriteBox(target, box, drawing->drawn);
      ledger.order.splice(ledger.order.begin(), ledger.order, drawing->at);
      return true;
    }
  }
  CRect box;
  ContextFootprint(root, box);
  if (!onBitmap(box)) return false;
  if (!reuse && drawings.size() >= kContextDrawingsPerTree) {
    // The tree's least recently drawn of this thread goes.
    for (auto it = ledger.order.rbegin(); it != ledger.order.rend() && !reuse; ++it)
      for (const auto& own : drawings)
        if (own.lock() == *it) reuse = *it;
  }
  if (reuse) {
    ledger.bytes -= reuse->Bytes();
    ledger.order.splice(ledger.order.begin(), ledger.order, reuse->at);
  } else {
    reuse = std::make_shared<KeptDrawing>();
    reuse->thread = thread;
    ledger.order.push_front(reuse);
    reuse->at = ledger.order.begin();
    drawings.push_back(reuse);
  }
  ContextReadBox(target, box, reuse->under);
  reuse->underHash = box == hashed ? hash : ContextBoxHash(target, box);
  state.cr = cairo_create(target.surface);
  plat::gdi::markup::RenderElement(root, state);
  cairo_destroy(state.cr);
  state.cr = nullptr;
  cairo_surface_flush(target.surface);
  ContextReadBox(target, box, reuse->drawn);
  reuse->generation = kept->generation;
  reuse->box = box - kept->rect.TopLeft();
  ledger.bytes += reuse->Bytes();
  while (ledger.bytes > kContextDrawingBudget && ledger.order.size() > 1) {
    std::shared_ptr<KeptDrawing> last = ledger.order.back();
    ledger.Drop(last);
  }
  return true;
}

// The tree measured and arranged into the rectangle, or the arrangement it
// was last given for a rectangle of that size moved there: a cell's caption
// is drawn again at every paint of its cell, the same text into the same
// size, and measuring and arranging it anew cost as much as its drawing.
void ContextLayOut(ElementData& root, plat::gdi::markup::DrawingState& state, const CRect& r) {
  std::shared_ptr<plat::gdi::markup::KeptArrangement>& kept = root.kept;
  if (kept && kept->For(state, r)) {
    if (r.TopLeft() != kept->rect.TopLeft()) ContextMove(root, r.left - kept->rect.left, r.top - kept->rect.top);
    kept->rect = r;
    return;
  }
  plat::gdi::markup::MeasureElement(root, state, CSize(r.Width(), r.Height()));
  plat::gdi::markup::ArrangeElement(root, r);
  if (!kept) {
    kept = std::make_shared<plat::gdi::markup::KeptArrangement>();
    kept->keepable = ContextKeepable(root, false);
    kept->drawable = kept->keepable && ContextDrawable(root);
  }
  if (!kept->keepable) return;
  kept->made = true;
  kept->generation = g_contextGenerations.fetch_add(1, std::memory_order_relaxed) + 1;
  kept->rect = r;
  kept->font = state.font;
  kept->dpi = state.dpi;
  kept->managed = state.managed;
  kept->thread = std::this_thread::get_id();
}

}  // namespace

CXTPMarkupRoutedEvent* CXTPMarkupInputElement::m_pMouseLeftButtonDownEvent = &g_contextLeftDown;
CXTPMarkupRoutedEvent* CXTPMarkupInputElement::m_pMouseLeftButtonUpEvent = &g_contextLeftUp;
CXTPMarkupRoutedEvent* CXTPMarkupInputElement::m_pMouseRightButtonDownEvent = &g_contextRightDown;
CXTPMarkupRoutedEvent* CXTPMarkupInputElement::m_pMouseRightButtonUpEvent = &g_contextRightUp;
CXTPMarkupRoutedEvent* CXTPMarkupHyperlink::m_pClickEvent = &g_contextHyperlinkClick;
CXTPMarkupRoutedEvent* CXTPMarkupCheckBox::m_pClickEvent = &g_contextCheckBoxClick;
CXTPMarkupRoutedEvent* CXTPMarkupButton::m_pClickEvent = &g_contextButtonClick;

// ---- elements

CXTPMarkupObject::~CXTPMarkupObject() = default;

CXTPMarkupInputElement::CXTPMarkupInputElement(std::unique_ptr<ElementData> data) : m_data(std::move(data)) {}
CXTPMarkupInputElement::~CXTPMarkupInputElement() = default;
CString CXTPMarkupInputElement::GetTag() const { return m_data->tag; }
CString CXTPMarkupInputElement::GetName() const { return m_data->name; }
CString CXTPMarkupInputElement::GetToolTip() const { return m_data->toolTip; }
CXTPMarkupInputElement* CXTPMarkupInputElement::GetParent() const { return m_data->parent; }
CXTPMarkupContext* CXTPMarkupInputElement::GetMarkupContext() const { return m_data->context; }

CSize CXTPMarkupUIElement::Measure(CXTPMarkupDrawingContext* dc, CSize available) {
  ContextForget(Data());
  CXTPMarkupDrawingContext screen;
  return plat::gdi::markup::MeasureElement(Data(), (dc ? dc : &screen)->State(), available);
}

CXTPMarkupInputElement* CXTPMarkupUIElement::InputHitTest(CPoint point) const {
  return ContextHit(Data(), POINT{point.x, point.y});
}

void CXTPMarkupUIElement::Arrange(CRect finalRect) {
  ContextForget(Data());
  plat::gdi::markup::ArrangeElement(Data(), finalRect);
}

void CXTPMarkupUIElement::Render(CXTPMarkupDrawingContext* dc) {
  if (!dc) return;
  plat::gdi::markup::DrawingState& state = dc->State();
  if (!state.target && dc->GetDC()) {
    auto& table = plat::gdi::ObjectTable::Get();
    std::lock_guard guard(table.Lock());
    if (auto taken = table.DcLocked(dc->GetDC())) state.target = table.TargetLocked(*taken);
  }
  if (!state.target) return;
  plat::gdi::Bitmap& target = *state.target;
  std::lock_guard pixels(target.pixels);
  target.BeginPixels();
  if (!Data().parent && ContextDrawKept(Data(), state)) {
    target.EndPixels(true);
    return;
  }
  state.cr = cairo_create(target.surface);
  plat::gdi::markup::RenderElement(Data(), state);
  cairo_destroy(state.cr);
  state.cr = nullptr;
  target.EndPixels(true);
}

CSize CXTPMarkupUIElement::GetDesiredSize() const { return Data().desired; }
CRect CXTPMarkupUIElement::GetFinalRect() const { return Data().final; }

CXTPMarkupUIElement* CXTPMarkupUIElement::FindName(LPCWSTR name) const {
  if (!name) return nullptr;
  std::vector<ElementData*> stack{&Data()};
  while (!stack.empty()) {
    ElementData* at = stack.back();
    stack.pop_back();
    if (!plat::gdi::markup::IsInline(at->kind) && at->name == name) return at->Element();
    for (auto& child : at->children) stack.push_back(&DataOf(child.get()));
  }
  return nullptr;
}

void CXTPMarkupUIElement::AddRef() { ++m_references; }

void CXTPMarkupUIElement::Release() {
  if (--m_references > 0) return;
  if (CXTPMarkupContext* context = Data().context) context->OnTreeReleased(this);
  delete this;
}

CString CXTPMarkupTextBlock::GetText() const { return plat::gdi::markup::TextOf(Data()); }

int CXTPMarkupScrollViewer::GetVerticalOffset() const { return Data().verticalOffset; }

void CXTPMarkupScrollViewer::SetVerticalOffset(int offset) {
  ElementData& e = Data();
  const int most = std::max<int>(0, e.extentHeight - static_cast<int>(e.final.Height()));
  e.verticalOffset = std::clamp(offset, 0, most);
  // The content moves at once; the window draws it anew when it repaints.
  if (!e.children.empty()) {
    ElementData& c = DataOf(e.children.front().get());
    const CRect inner(e.final.left + static_cast<int>(e.padding.left), e.final.top, e.final.right, e.final.bottom);
    plat::gdi::markup::ArrangeElement(c, CRect(inner.left, inner.top - e.verticalOffset, inner.right,
                                               inner.top - e.verticalOffset + e.extentHeight));
  }
}

BOOL CXTPMarkupCheckBox::GetChecked() const { return Data().checked; }
void CXTPMarkupCheckBox::SetChecked(BOOL checked) { Data().checked = checked != FALSE; }

// ---- drawing contexts

CXTPMarkupDrawingContext::CXTPMarkupDrawingContext() : m_state(std::make_unique<plat::gdi::markup::DrawingState>()) {
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(LOGFONTW), &m_state->font);
  m_state->dpi = plat::gdi::ScreenResolution();
}

CXTPMarkupDrawingContext::CXTPMarkupDrawingContext(HDC hdc) : CXTPMarkupDrawingContext() {
  m_hdc = hdc;
  auto& table = plat::gdi::ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc) return;
  // The target is taken when the context first draws: measuring alone must
  // not take a window's surface, whose DC would then show it again on release.
  m_state->dpi = dc->dpi;
  if (dc->font) m_state->font = dc->font->logFont;
  m_state->managed = dc->ManagedColors();
}

CXTPMarkupDrawingContext::~CXTPMarkupDrawingContext() = default;

// ---- the image manager

CXTPImageManager::CXTPImageManager() = default;
CXTPImageManager::~CXTPImageManager() = default;

BOOL CXTPImageManager::SetIcons(HBITMAP bitmap, const UINT* ids, int count, CSize size) {
  return SetIcons(bitmap, ids, count, size, xtpImageNormal);
}

std::shared_ptr<CXTPImageManager::Image> CXTPImageManager::Find(UINT id) const {
  std::lock_guard guard(m_lock);
  const auto it = m_images.find(id);
  return it == m_images.end() ? nullptr : it->second;
}

BOOL CXTPImageManager::IsImage(UINT id) const { return Find(id) != nullptr; }

CSize CXTPImageManager::GetImageSize(UINT id) const {
  const auto image = Find(id);
  if (!image) return CSize(0, 0);
  return CSize(cairo_image_surface_get_width(image->surface), cairo_image_surface_get_height(image->surface));
}

void CXTPImageManager::RemoveAll() {
  std::map<UINT, std::shared_ptr<Image>> gone;
  std::map<UINT, std::map<int, std::unique_ptr<CXTPImageManagerIcon>>> goneIcons;
  std::lock_guard guard(m_lock);
  gone.swap(m_images);
  goneIcons.swap(m_icons);
}

std::shared_ptr<void> CXTPImageManager::GetImageSurface(UINT id) const {
  auto image = Find(id);
  return image ? std::shared_ptr<void>(image, image->surface) : nullptr;
}

UINT CXTPImageManager::GetLastImageId(UINT nAtMost) const {
  std::lock_guard guard(m_lock);
  const auto above = m_images.upper_bound(nAtMost);
  return above == m_images.begin() ? 0 : std::prev(above)->first;
}

void CXTPImageManager::AddImages(const CXTPImageManager& other) {
  if (&other == this) return;
  // One lock at a time: two managers adding each other's pictures never wait on each other.
  std::map<UINT, std::shared_ptr<Image>> added;
  {
    std::lock_guard guard(other.m_lock);
    added = other.m_images;
  }
  std::lock_guard guard(m_lock);
  for (auto& [id, image] : added) m_images[id] = std::move(image);
}

CXTPImageManager* XTPImageManager() {
  static CXTPImageManager global;
  return &global;
}

// ---- the context

CXTPMarkupContext::CXTPMarkupContext() = default;
CXTPMarkupContext::~CXTPMarkupContext() = default;

CXTPMarkupUIElement* CXTPMarkupContext::Parse(LPCWSTR text) {
  if (!text) {
    m_lastError = u"No text";
    return nullptr;
  }
  return plat::gdi::markup::ParseMarkup(this, std::u16string_view(text), GetScale(), m_lastError);
}

double CXTPMarkupContext::GetScale() const { return m_dpiAware ? plat::gdi::ScreenResolution() / 96.0 : 1.0; }

void CXTPMarkupContext::SetDelegate(LPCWSTR name, CXTPMarkupDelegate* handler) {
  if (!name) {
    delete handler;
    return;
  }
  m_delegates[CString(name)].reset(handler);
}

void CXTPMarkupContext::AddHandler(CXTPMarkupRoutedEvent* event, CXTPMarkupDelegate* handler) {
  m_handlers.emplace_back(event, std::unique_ptr<CXTPMarkupDelegate>(handler));
}

void CXTPMarkupContext::OnTreeReleased(CXTPMarkupUIElement* root) {
  for (const auto& kept : root->Data().drawings)
    if (std::shared_ptr<KeptDrawing> drawing = kept.lock(); drawing && drawing->thread == std::this_thread::get_id())
      ContextDrawingLedger().Drop(drawing);
  auto inTree = [root](CXTPMarkupInputElement* element) {
    for (auto* at = element; at; at = at->GetParent()) {
      if (at == root) return true;
    }
    return false;
  };
  if (m_mouseOver && inTree(m_mouseOver)) m_mouseOver = nullptr;
  if (m_pressed && inTree(m_pressed)) m_pressed = nullptr;
}

// The delegates the elements on the way out name for the event, deepest
// first, then those registered for the event; until one marks it handled.
void CXTPMarkupContext::Raise(CXTPMarkupInputElement* source, CXTPMarkupRoutedEvent* event,
                              CXTPMarkupRoutedEventArgs& args) {
  for (auto* at = source; at && !args.IsHandled(); at = at->GetParent()) {
    const std::u16string& name = ContextHandlerName(DataOf(at), event);
    if (name.empty()) continue;
    const auto it = m_delegates.find(CString(name.c_str()));
    if (it != m_delegates.end() && it->second) it->second->Execute(at, &args);
  }
  for (auto& [registered, handler] : m_handlers) {
    if (args.IsHandled()) break;
    if (registered == event && handler) handler->Execute(source, &args);
  }
}

// A change of the element under the pointer repaints the window when an
// element on either side has a style for the hover.
void CXTPMarkupContext::SetMouseOver(CXTPMarkupInputElement* element) {
  if (element == m_mouseOver) return;
  auto hovers = [](CXTPMarkupInputElement* from) {
    for (auto* at = from; at; at = at->GetParent()) {
      if (DataOf(at).hover) return true;
    }
    return false;
  };
  const bool repaint = hovers(m_mouseOver) || hovers(element);
  m_mouseOver = element;
  if (repaint && m_window && IsWindow(m_window)) InvalidateRect(m_window, nullptr, FALSE);
}

BOOL CXTPMarkupContext::OnSetCursor(CXTPMarkupUIElement* root, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if ((lParam & 0xFFFF) != HTCLIENT) return FALSE;
  m_window = reinterpret_cast<HWND>(wParam);
  POINT pt{};
  if (!GetCursorPos(&pt) || !ScreenToClient(reinterpret_cast<HWND>(wParam), &pt)) return FALSE;
  for (auto* at = ContextHit(root->Data(), pt); at; at = at->GetParent()) {
    if (!DataOf(at).handCursor) continue;
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    if (result) *result = TRUE;
    return TRUE;
  }
  return FALSE;
}

BOOL CXTPMarkupContext::OnButton(CXTPMarkupUIElement* root, UINT message, LPARAM lParam) {
  CXTPMarkupInputElement* hit = ContextHit(root->Data(), ContextPoint(lParam));
  if (!hit) return FALSE;
  CXTPMarkupRoutedEvent* event = message == WM_LBUTTONDOWN ? CXTPMarkupInputElement::m_pMouseLeftButtonDownEvent
                               : message == WM_LBUTTONUP   ? CXTPMarkupInputElement::m_pMouseLeftButtonUpEvent
                               : message == WM_RBUTTONDOWN ? CXTPMarkupInputElement::m_pMouseRightButtonDownEvent
                                                           : CXTPMarkupInputElement::m_pMouseRightButtonUpEvent;
  CXTPMarkupRoutedEventArgs args(event, hit);
  if (message == WM_LBUTTONDOWN) m_pressed = ContextClickable(hit);
  Raise(hit, event, args);
  if (message != WM_LBUTTONUP) return args.IsHandled();
  CXTPMarkupInputElement* clicked = ContextClickable(hit);
  const bool click = clicked && clicked == m_pressed;
  m_pressed = nullptr;
  if (!click) return args.IsHandled();
  ElementData& c = DataOf(clicked);
  if (c.kind == Kind::CheckBox) c.checked = !c.checked;
  CXTPMarkupRoutedEvent* clickEvent = c.kind == Kind::CheckBox ? CXTPMarkupCheckBox::m_pClickEvent
                                      : c.kind == Kind::Button ? CXTPMarkupButton::m_pClickEvent
                                                               : CXTPMarkupHyperlink::m_pClickEvent;
  CXTPMarkupRoutedEventArgs clickArgs(clickEvent, clicked);
  Raise(clicked, clickEvent, clickArgs);
  return args.IsHandled() || clickArgs.IsHandled();
}

// The wheel scrolls the scroll viewer under the pointer (the point is on
// the screen: the window the pointer last named gives its client point),
// three lines of 16 pixels a notch.
BOOL CXTPMarkupContext::OnWheel(CXTPMarkupUIElement* root, WPARAM wParam, LPARAM lParam) {
  POINT pt = ContextPoint(lParam);
  if (!m_window || !IsWindow(m_window) || !ScreenToClient(m_window, &pt)) return FALSE;
  for (auto* at = ContextHit(root->Data(), pt); at; at = at->GetParent()) {
    auto* viewer = dynamic_cast<CXTPMarkupScrollViewer*>(at);
    if (!viewer || !DataOf(at).scrollsVertically) continue;
    const int before = viewer->GetVerticalOffset();
    viewer->SetVerticalOffset(before - GET_WHEEL_DELTA_WPARAM(wParam) * 48 / WHEEL_DELTA);
    if (viewer->GetVerticalOffset() == before) return FALSE;
    InvalidateRect(m_window, nullptr, FALSE);
    return TRUE;
  }
  return FALSE;
}

BOOL CXTPMarkupContext::OnWndMsg(CXTPMarkupUIElement* root, UINT message, WPARAM wParam, LPARAM lParam,
                                 LRESULT* result) {
  if (!root) return FALSE;
  switch (message) {
    case WM_SETCURSOR: return OnSetCursor(root, wParam, lParam, result);
    case WM_MOUSEMOVE: SetMouseOver(ContextHit(root->Data(), ContextPoint(lParam))); return FALSE;
    case WM_MOUSELEAVE: SetMouseOver(nullptr); return FALSE;
    case WM_MOUSEWHEEL: {
      const BOOL scrolled = OnWheel(root, wParam, lParam);
      if (scrolled && result) *result = 0;
      return scrolled;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      const BOOL handled = OnButton(root, message, lParam);
      if (handled && result) *result = 0;
      return handled;
    }
    default: return FALSE;
  }
}

// ---- the free functions

CXTPMarkupContext* XTPMarkupCreateContext(HWND, BOOL dpiAware) {
  auto* context = new CXTPMarkupContext;
  context->SetDpiAware(dpiAware);
  return context;
}

void XTPMarkupReleaseContext(CXTPMarkupContext*& context) {
  delete context;
  context = nullptr;
}

CXTPMarkupUIElement* XTPMarkupParseText(CXTPMarkupContext* context, LPCWSTR text) {
  return context ? context->Parse(text) : nullptr;
}

CSize XTPMarkupMeasureElement(CXTPMarkupUIElement* element, int cxAvail, int cyAvail) {
  if (!element) return CSize(0, 0);
  CXTPMarkupDrawingContext dc;
  return element->Measure(&dc, CSize(cxAvail, cyAvail));
}

void XTPMarkupRenderElement(CXTPMarkupUIElement* element, HDC hdc, LPCRECT rect) {
  if (!element || !rect) return;
  CXTPMarkupDrawingContext dc(hdc);
  const CRect r(*rect);
  ElementData& data = element->Data();
  if (!data.parent) {
    ContextLayOut(data, dc.State(), r);
  } else {
    // A part of a tree: laid out anew, and the root's arrangement no longer holds.
    element->Measure(&dc, CSize(r.Width(), r.Height()));
    element->Arrange(r);
  }
  element->Render(&dc);
}

void XTPMarkupReleaseElement(CXTPMarkupUIElement*& element) {
  if (element) element->Release();
  element = nullptr;
}

BOOL XTPMarkupRenderText(CXTPMarkupContext* context, HDC hdc, LPCRECT rect, LPCWSTR text, CString* errorText) {
  CXTPMarkupUIElement* element = XTPMarkupParseText(context, text);
  if (!element) {
    if (errorText) *errorText = context ? context->GetLastParseError() : CString(u"No markup context");
    return FALSE;
  }
  XTPMarkupRenderElement(element, hdc, rect);
  XTPMarkupReleaseElement(element);
  return TRUE;
}
