// VXPrintEngine: the render loop over the layout, the back-end per target,
// the output profile and thumbnails (the layout is in VXPrintEngine.cpp,
// images in VXPrintEngineImages.cpp).
#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "gdi/AfxGdi.h"
#include "gdi/Icm.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPERenderDC.h"
#include "src/app/printing/VXPERenderPrinter.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintVarContext.h"
#include "ui/WinUser.h"
#include "win32/OleDateTime.h"
#include "win32/ScopeExit.h"

namespace {

// Draws the laid-out pages through a back-end chosen by the context's target. Render calls
// BeginRender, then RenderPage for the pages in range, then FinishRender; RenderThumbnail takes
// the same path for a single page on a canvas of its own. The three steps share m_renderer, which
// BeginRender fills and FinishRender releases, so a page can only be drawn between them.
// BeginRender also brings the output profile up to date, which image loading applies on request.
constexpr int kEngineRenderTrackLevel = 10;

}  // namespace

// A page that fails, or an abort that passes over pages of the range, makes
// the render false: the job did not print whole, whatever the back-end's
// finish answers.
bool VXPrintEngine::Render(VXPERenderContext* context) {
  CTZLogfileMethodTracker track(m_log, kEngineRenderTrackLevel, u"VXPrintEngine::Render", __LINE__, RK_SOURCE_FILE);
  if (!context || IsRendering()) return false;
  context->Aborted = false;
  if (!BeginRender(context)) return false;
  bool whole = true;
  try {
    UINT index = 0;
    // The loop runs over a copy of the list, so the pages stay alive and the iteration valid even
    // if a handler changes m_pages.
    for (const auto& page : std::vector<std::shared_ptr<VXPrintPage>>(m_pages)) {
      ++index;
      // Page numbers count from 1, and a PageTo of 0 means up to the last page: with 5 pages, 2 to
      // 4 draws three and 2 to 0 draws four.
      if (index < context->PageFrom) continue;
      if (context->PageTo != 0 && index > context->PageTo) break;
      const int before = context->PagesRendered;
      if (!RenderPage(context, page)) {
        // Set before FinishRender gets the context, so the back-end can tell a broken job from a
        // complete one.
        context->Aborted = true;
        whole = false;
        break;
      }
      if (context->PagesRendered == before) whole = false;  // passed over after an abort
    }
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    if (IsRendering()) FinishRender(context);
    return false;
  }
  // Called even when pages failed, since it releases the back-end and clears m_rendering; until
  // then Render is meant to refuse a new job.
  const bool finished = FinishRender(context);
  return finished && whole;
}

bool VXPrintEngine::BeginRender(VXPERenderContext* context) {
  CTZLogfileMethodTracker track(m_log, kEngineRenderTrackLevel, u"VXPrintEngine::BeginRender", __LINE__,
                                RK_SOURCE_FILE);
  if (!context) return false;
  context->PagesRendered = 0;
  // The time is set once per render, not per page, so a job that runs past midnight does not
  // change its date halfway.
  if (m_printVars)
    if (VXProperty* now = m_printVars->VXPGetProperty(VXPrintVarContext::eVarDateTime))
      now->SetDateTime(COleDateTime::GetCurrentTime(), nullptr);
  ResetFileCursors();
  m_rendering = false;
  m_renderer.reset();
  CreateRenderer(context);
  // A target without a back-end leaves m_renderer empty and ends here, before m_rendering is set.
  if (!m_renderer) return false;
  m_rendering = true;
  const bool result = m_renderer->BeginRender(context);
  if (!result) {
    m_renderer.reset();
    m_rendering = false;
  }
  // Comes after the back-end's begin, so that a DC put into the context there is the one whose
  // profile is read.
  UpdateOutputProfile(context);
  if (result) OnRenderBegin(context);
  return result;
}

void VXPrintEngine::SetRenderer(std::unique_ptr<VXPERenderBase> renderer) { m_renderer = std::move(renderer); }

void VXPrintEngine::CreateRenderer(VXPERenderContext* context) {
  if (!context) return;
  switch (context->Target) {
    case VXPERenderContext::eTargetScreen:
    case VXPERenderContext::eTargetImageFiles: m_renderer = std::make_unique<VXPERenderDC>(this); break;
    case VXPERenderContext::eTargetPrinter: m_renderer = std::make_unique<VXPERenderPrinter>(this); break;
    default: break;
  }
}

bool VXPrintEngine::RenderPage(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) {
  CTZLogfileMethodTracker track(m_log, kEngineRenderTrackLevel, u"VXPrintEngine::RenderPage", __LINE__,
                                RK_SOURCE_FILE);
  if (!m_renderer || !context || !page) return false;
  // The handler runs before the abort test, so it can stop the job at this very page. The page
  // then answers true but is not counted, which is how Render notices it was passed over.
  OnRenderPage(context);
  if (context->Aborted) return true;
  ++context->PagesRendered;
  page->ResetFileCursor();
  if (m_printVars) m_printVars->SetPage(page, page->PrintedNumber, &context->OutputPath);
  // A look into the queue keeps the thread's windows answering between pages.
  MSG message;
  ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  return m_renderer->RenderPage(context, page);
}

bool VXPrintEngine::FinishRender(VXPERenderContext* context) {
  CTZLogfileMethodTracker track(m_log, kEngineRenderTrackLevel, u"VXPrintEngine::FinishRender", __LINE__,
                                RK_SOURCE_FILE);
  if (!m_renderer) return false;
  const bool result = m_renderer->FinishRender(context);
  // Handlers are told while the back-end still exists and m_rendering is still set; both are
  // cleared only afterwards.
  OnRenderEnd(context);
  m_renderer.reset();
  m_rendering = false;
  ResetFileCursors();
  return result;
}

void VXPrintEngine::ResetFileCursors() {
  for (const auto& page : m_pages)
    if (page) page->ResetFileCursor();
}

// The device's profile when it names one, else the built-in sRGB; read
// again only when the name changed or the last read failed.
void VXPrintEngine::UpdateOutputProfile(VXPERenderContext* context) {
  CString name;
  if (context && context->DC) {
    WCHAR buffer[1025] = {};
    DWORD size = 1024;
    if (GetICMProfileW(context->DC->GetSafeHdc(), &size, buffer)) name = buffer;
  }
  // A device without a profile gives an empty name while the built-in one is kept as "sRGB";
  // mapping that back to empty lets the two compare equal and spares a new read.
  const CString kept = m_outputProfileName == u"sRGB" ? CString() : m_outputProfileName;
  if (name == kept && m_outputProfile.Size() != 0 && !m_outputProfileName.IsEmpty()) return;
  // Cleared before reading, so after a failed load the name stays empty and the next call tries
  // again.
  m_outputProfile = VXBlob();
  m_outputProfileName.Empty();
  if (name.IsEmpty()) {
    m_outputProfile = VXPIP::GetsRGBProfile();
    m_outputProfileName = u"sRGB";
  } else if (VXPIP::LoadICCProfile(name, m_outputProfile)) {
    m_outputProfileName = name;
  } else if (m_log) {
    m_log->AddFormat(u"Failed to load color profile %s", 1, __LINE__, RK_SOURCE_FILE, ShownPath(name));
  }
}

bool VXPrintEngine::RenderThumbnail(const SIZE& size, UINT index, VXPIP& out) {
  CTZLogfileMethodTracker track(m_log, 50, u"VXPrintEngine::RenderThumbnail", __LINE__, RK_SOURCE_FILE);
  if (index >= m_pages.size() || size.cx < 1 || size.cy < 1 || !m_template) return false;
  try {
    VXPIP canvas(m_log);
    if (!canvas.Create(size.cx, size.cy, 24, RGB(255, 255, 255))) return false;
    VXPIPDC dc(&canvas, nullptr, true);
    VXPERenderContext context(m_log);
    context.Target = VXPERenderContext::eTargetImageFiles;
    context.Flags = VXPERenderContext::eFlagColorManaged;
    context.Resolution = CSize(72, 72);
    // The index counts from 0, the context's page range from 1.
    context.PageFrom = context.PageTo = index + 1;
    context.RenderRect = CRect(0, 0, size.cx, size.cy);
    context.DC = &dc;
    // The canvas's DC is the thumbnail's, not the context's to delete.
    auto release = plat::MakeScopeExit([&] { context.DC = nullptr; });
    float width = 0.0f, height = 0.0f;
    m_template->Props.GetPageSize(width, height);
    const int pw = std::max(1, static_cast<int>(VXPrintConvertUnit(width, m_template->Props.Unit, 72, ePrintUnitPixel, 72)));
    const int ph = std::max(1, static_cast<int>(VXPrintConvertUnit(height, m_template->Props.Unit, 72, ePrintUnitPixel, 72)));
    bool result = BeginRender(&context);
    if (result) {
      RenderPage(&context, m_pages[index]);
      FinishRender(&context);
    }
    dc.Update();
    int w = size.cx, h = size.cy;
    // Only the page's proportions matter here: 595 x 841 in a 200 x 200 thumbnail keeps the height
    // and gives a width of 200 * 595 / 841 = 141. The canvas is then cut to that area from its top
    // left corner.
    if (pw < ph)
      w = h * pw / ph;
    else
      h = w * ph / pw;
    w = std::max(1, w);
    h = std::max(1, h);
    if (!out.Copy(canvas, CRect(0, 0, w, h))) return false;
    out.UnsharpMask(1.0, 100, std::max(w, h) < 300 ? 1 : 2, false);
    return result;
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}
