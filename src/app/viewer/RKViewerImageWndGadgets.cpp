// CRKViewerImageWnd: the gadgets: made, removed, sized and placed after the
// viewer's options, updated, the hover threads' notices handed to them on
// this window's thread, and their end with the window.
#include <algorithm>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/viewer/RKDXCacheManager.h"
#include "src/app/viewer/RKViewerGadget.h"
#include "src/app/viewer/RKViewerGadgetCollections.h"
#include "src/app/viewer/RKViewerGadgetDashboard.h"
#include "src/app/viewer/RKViewerGadgetFileNameOverlay.h"
#include "src/app/viewer/RKViewerGadgetHistogram.h"
#include "src/app/viewer/RKViewerGadgetTextOverlay.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "win32/ScopeExit.h"

namespace {

constexpr const char16_t* kImageGadgetsSource = u"RKViewerImageWnd";
using ImageGadgetsProps = CRKViewerWnd::CProperties;
// The file-name option's bit that shows the full path.
constexpr __int64 kImageGadgetsFullPath = 0x20000;

// Keeps a second removal out while one runs: a gadget's end may dispatch
// this window's messages, and one of them could lay the gadgets out again.
bool g_imageGadgetsRemoving = false;

}  // namespace

// The caller owns the result; LayoutGadgets puts it into a unique_ptr at once. An id without a
// class here gives null, and the layout skips that entry.
CRKViewerGadget* CRKViewerImageWnd::CreateGadget(int id) {
  switch (id) {
    case CRKViewerGadget::eHistogram: return new CRKViewerGadgetHistogram(this);
    case CRKViewerGadget::eTextOverlay: return new CRKViewerGadgetTextOverlay(this);
    case CRKViewerGadget::eCollections: return new CRKViewerGadgetCollections(this);
    case CRKViewerGadget::eDashboard: return new CRKViewerGadgetDashboard(this);
    case CRKViewerGadget::eFileName: return new CRKViewerGadgetFileNameOverlay(this);
    default: return nullptr;
  }
}

// The pointer is borrowed. It outlives growth of the list, which moves only the owning pointers,
// but not RemoveGadget or DestroyGadgets for that gadget.
CRKViewerGadget* CRKViewerImageWnd::FindGadget(int id) const {
  for (const auto& gadget : m_gadgets)
    if (gadget->GetID() == id) return gadget.get();
  return nullptr;
}

void CRKViewerImageWnd::RemoveGadget(int id) {
  // The flag is shared by all image windows, and a removal asked for while another runs is
  // dropped, not queued: the gadget stays until a later layout removes it.
  if (g_imageGadgetsRemoving) return;
  g_imageGadgetsRemoving = true;
  // Resets the flag on each way out, the early return for an unknown id included; left set, it
  // would block later removals.
  auto done = plat::MakeScopeExit([] { g_imageGadgetsRemoving = false; });
  const auto at = std::find_if(m_gadgets.begin(), m_gadgets.end(), [id](const auto& g) { return g->GetID() == id; });
  if (at == m_gadgets.end()) return;
  try {
    (*at)->StopThread();
    // The gadget leaves the list before it is destroyed at the end of this block, so a message
    // dispatched from its destructor no longer finds it through FindGadget.
    std::unique_ptr<CRKViewerGadget> gone = std::move(*at);
    m_gadgets.erase(at);
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kImageGadgetsSource);
  }
}

// The gadgets as the desktop tests' window map lists them: each shown one
// by its name, at its place in the window.
std::vector<plat::ui::WindowMapPart> CRKViewerImageWnd::MappedGadgets() const {
  std::vector<plat::ui::WindowMapPart> parts;
  if (!m_gadgetsShown) return parts;
  for (const auto& gadget : m_gadgets) {
    if (!gadget->IsVisible()) continue;
    const char16_t* name = nullptr;
    switch (gadget->GetID()) {
      case CRKViewerGadget::eHistogram: name = u"histogram"; break;
      case CRKViewerGadget::eTextOverlay: name = u"text"; break;
      case CRKViewerGadget::eCollections: name = u"collections"; break;
      case CRKViewerGadget::eDashboard: name = u"dashboard"; break;
      case CRKViewerGadget::eFileName: name = u"filename"; break;
      // This continue belongs to the loop, not the switch: a gadget without a name here is left
      // out of the map.
      default: continue;
    }
    CRect rect;
    gadget->GetRect(rect);
    parts.push_back({"viewergadget", name, u"", "", rect});
  }
  return parts;
}

// Reaches hidden gadgets too, so that they are current when shown again. The gadget timer in
// OnTimer calls this.
void CRKViewerImageWnd::UpdateGadgets() {
  for (const auto& gadget : m_gadgets) gadget->Update();
}

void CRKViewerImageWnd::DestroyGadgets() {
  std::vector<std::unique_ptr<CRKViewerGadget>> gadgets;
  // The member list is empty before the first gadget ends, so a hover notice or a paint that
  // arrives meanwhile meets no half-destroyed gadget.
  gadgets.swap(m_gadgets);
  for (auto& gadget : gadgets) {
    // One gadget that fails to go must not keep the others.
    try {
      gadget->StopThread();
      gadget.reset();
    } catch (...) {
      if (m_log) m_log->AddCurrentException(__LINE__, kImageGadgetsSource);
    }
  }
}

// wParam carries the gadget's id and not its address, so a late notice can be looked up without
// touching freed memory; a lParam other than 0 means the pointer is over it.
LRESULT CRKViewerImageWnd::OnGadgetHover(WPARAM wParam, LPARAM lParam) {
  // A notice of a gadget removed meanwhile finds none.
  if (CRKViewerGadget* gadget = FindGadget(int(wParam))) gadget->OnHoverChanged(lParam != 0);
  return 0;
}

// Brings the gadgets in line with the options: a hidden one is removed, a missing one made, and
// the rest sized and placed again. It can be called repeatedly. New gadgets join at the end of
// m_gadgets, whose order is also the order of drawing and of message handling, so of two that
// overlap the later one lies on top.
void CRKViewerImageWnd::LayoutGadgets() {
  static constexpr struct {
    int id;
    int property;
    __int64 fallback;
  } kOrder[] = {{CRKViewerGadget::eHistogram, ImageGadgetsProps::eHistogramGadget, 3},
                {CRKViewerGadget::eCollections, ImageGadgetsProps::eCollectionsGadget, 17},
                {CRKViewerGadget::eTextOverlay, ImageGadgetsProps::eTextGadget, 5},
                {CRKViewerGadget::eFileName, ImageGadgetsProps::eFileNameGadget, 0x10081},
                {CRKViewerGadget::eDashboard, ImageGadgetsProps::eDashboardGadget, 33}};
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  CRKDXCacheManager* cache = GetCache();
  for (const auto& entry : kOrder) {
    const __int64 flags = ViewerInt(entry.property, entry.fallback);
    const bool histogram = entry.id == CRKViewerGadget::eHistogram;
    if (flags & ImageGadgetsProps::kHidden) {
      RemoveGadget(entry.id);
      // The cache computes the histogram only while its gadget is wanted. The setter is called
      // just when the state really changes, here and in the opposite case below.
      if (histogram && cache && cache->GetCalculateHistogram()) cache->SetCalculateHistogram(false);
      continue;
    }
    if (histogram && cache && !cache->GetCalculateHistogram()) cache->SetCalculateHistogram(true);
    CRKViewerGadget* gadget = FindGadget(entry.id);
    auto* name = dynamic_cast<CRKViewerGadgetFileNameOverlay*>(gadget);
    if (!gadget) {
      std::unique_ptr<CRKViewerGadget> made(CreateGadget(entry.id));
      if (!made) continue;
      // The path option is set ahead of the first Update, as it is ahead of the Update of an
      // existing file-name gadget below.
      if (auto* madeName = dynamic_cast<CRKViewerGadgetFileNameOverlay*>(made.get()))
        madeName->SetFullPath((flags & kImageGadgetsFullPath) != 0);
      made->SetVisible(false);
      made->Update();
      // Taken before the move, which leaves the unique_ptr empty.
      gadget = made.get();
      m_gadgets.push_back(std::move(made));
    } else if (name) {
      name->SetFullPath((flags & kImageGadgetsFullPath) != 0);
      name->Update();
    }
    // The order matters: PlaceGadget reads the width and height set here, and the hover rectangle
    // is published last, when size and position are both settled.
    SizeGadget(*gadget, client);
    gadget->SetVisible(m_gadgetsShown);
    PlaceGadget(*gadget, flags, client);
    gadget->PublishHoverRect();
  }
}

void CRKViewerImageWnd::SizeGadget(CRKViewerGadget& gadget, const CRect& client) {
  const int W = client.Width(), H = client.Height();
  CSize size;
  switch (gadget.GetID()) {
    case CRKViewerGadget::eHistogram:
    case CRKViewerGadget::eCollections:
      gadget.GetSize(size);
      // A gadget that gives no size gets one from the window. At 1200 wide it is 200 by 150, at
      // 300 wide the floor makes it 100 by 75. The height divides first, so a width of 202 also
      // gives 150.
      if (size.cx < 1) size.cx = std::max(100, W / 6);
      if (size.cy < 1) size.cy = size.cx / 4 * 3;
      break;
    case CRKViewerGadget::eTextOverlay: {
      const VXProperty* stored =
          m_viewer ? m_viewer->GetProperties().VXPGetProperty(ImageGadgetsProps::eTextGadgetSize) : nullptr;
      size = stored ? stored->GetSize() : CSize(300, 150);
      const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
      // However small the stored size, the overlay stays 50 wide and one text line plus 16 pixels
      // high; without font metrics the height floor is 16.
      size.cx = std::max<LONG>(size.cx, 50);
      size.cy = std::max<LONG>(size.cy, (metrics ? metrics->tmHeight : 0) + 16);
      break;
    }
    case CRKViewerGadget::eFileName: {
      // The largest font that fits the window, else the smallest (drawn
      // with a path ellipsis).
      auto* name = dynamic_cast<CRKViewerGadgetFileNameOverlay*>(&gadget);
      // The loop ends at the first font whose size is below the window's both ways. If none is,
      // the last font tried and its size remain in force.
      for (const int font : CRKViewerGadgetFileNameOverlay::kFonts) {
        if (name) name->SetFontKind(font);
        gadget.GetSize(size);
        if (size.cx < 1) size.cx = W - 8;
        if (size.cy < 1) size.cy = H;
        if (size.cx < W && size.cy < H) break;
      }
      break;
    }
    default: gadget.GetSize(size); break;
  }
  gadget.SetSize(size.cx, size.cy);
}

void CRKViewerImageWnd::PlaceGadget(CRKViewerGadget& gadget, __int64 flags, const CRect& client) {
  CRect rect;
  gadget.GetRect(rect);
  const int W = client.Width(), H = client.Height(), w = rect.Width(), h = rect.Height();
  // The place is compared as a whole value, not bit by bit, and a value that matches no case
  // leaves the gadget where it is. With 4, a window 1000 wide and a gadget 200 wide, x is 1000 -
  // 200 - 4 = 796, at the top right.
  switch (flags & 0x3FF) {
    case 2: gadget.SetPos(4, 4); break;
    case 4: gadget.SetPos(W - w - 4, 4); break;
    case 8: gadget.SetPos((W - w) / 2, 4); break;
    case 16: gadget.SetPos(4, H - h - 4); break;
    case 32: gadget.SetPos(W - w - 4, H - h - 4); break;
    case 64: gadget.SetPos((W - w) / 2, H - h - 4); break;
    case 128: gadget.SetPos((W - w) / 2, (H - h) / 2); break;
    default: break;
  }
}
