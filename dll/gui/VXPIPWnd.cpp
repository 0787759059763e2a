/*
 * Shows an image in a scrolling, scaling window with gadgets, a loupe and a chain of image
 * operations. A loader thread reports through a hidden relay child to OnThreadMessage, which takes
 * the finished picture into m_pSource. PrepareProxy then copies the source, or the cached result
 * of the prepare phase, into m_pDisplay, runs the operations over it and lays transparent pictures
 * on a chequered board. CalcRects decides which part of m_pDisplay goes where, and DoPaint draws
 * it through an off-screen buffer. m_Lock guards the pictures and rectangles during rendering and
 * painting, and a request number lets late load results be dropped.
 */
#include "gui/VXPIPWnd.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <thread>
#include <utility>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "gui/VXPIPWndCrop.h"
#include "gui/VXPIPWndGadget.h"
#include "gui/VXPIPWndStatusBar.h"
#include "imaging/VXPIP.h"
#include "imaging/VXRPOpAutoEnhance.h"
#include "imaging/VXRPOpBrightness.h"
#include "imaging/VXRPOpClipping.h"
#include "imaging/VXRPOpContrast.h"
#include "imaging/VXRPOpCrop.h"
#include "imaging/VXRPOpExposure.h"
#include "imaging/VXRPOpGrayscale.h"
#include "imaging/VXRPOpHSVAdjust.h"
#include "imaging/VXRPOpICC.h"
#include "imaging/VXRPOpLevels.h"
#include "imaging/VXRPOpNoiseRemoval.h"
#include "imaging/VXRPOpRGBAdjust.h"
#include "imaging/VXRPOpRotate.h"
#include "imaging/VXRPOpTint.h"
#include "imaging/VXRPOpUSM.h"
#include "imaging/VXRPOpWhiteBalance.h"
#include "imaging/VXRenderPipeline.h"
#include "plugincore/VXPILoaderDelegate.h"
#include "plugincore/VXPlugInManager.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/MulDiv.h"

namespace {

// Written ahead of the fields by Store; Load reads it and takes the same fields whatever it says.
constexpr WORD kPIPWndConfigVersion = 1;
constexpr UINT kStatusBarId = 200;
constexpr int kLoaderPriority = -1;  // below normal
// OnDestroy kills the timers by these ids, so a timer added here has to be killed there too.
constexpr UINT_PTR kTimerAutoScroll = 1;
constexpr UINT_PTR kTimerRender = 2;
constexpr UINT_PTR kTimerHint = 3;
// No palettes exist here, so the message is never sent; the window hears it
// as its design says.
constexpr UINT kPIPWndPaletteChanged = 0x0311;
// A COLORREF holds red in its lowest byte, so 128 is red 128, green 0, blue 0: a dark red.
constexpr COLORREF kPIPWndLoupeOutline = COLORREF(128);
constexpr int kPIPWndLoupeOutlineWidth = 2;

// The bounded waits in force, changed only by the test hook.
std::atomic<DWORD> g_pipWndStopWaitOverride{0};

DWORD PIPWndStopWait(DWORD bounded) {
  // Zero stands for no override, which is why the test hook raises its value to at least 1.
  const DWORD override = g_pipWndStopWaitOverride.load();
  return override ? override : bounded;
}

int PIPWndGadgetPosition(int value) {
  // The -1 marks a value outside the range, and ReadFields tests for it with < 0; this works as
  // long as NoPosition itself is not negative.
  return value >= VXPIPWnd::NoPosition && value <= VXPIPWnd::BottomRight ? value : -1;
}

// Reads a 32-bit signed field.
int PIPWndReadInt(CRKFile* pFile) {
  int value = 0;
  *pFile >> value;
  return value;
}

// The hidden child window the loader posts to: it hands each message to the
// image window, its parent.
class VXPIPWndLoaderRelay : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The message is passed on with SendMessage, so the parent has dealt with it, and taken over a
    // Finished record, before this returns. Without a parent nobody else would free that record,
    // so it is deleted here; the other messages carry nothing to free.
    if (message == VXPILoaderDelegate::MSG) {
      CWnd* parent = GetParent();
      if (parent) return parent->SendMessage(message, wParam, lParam);
      if (wParam == VXPILoaderDelegate::Finished) delete reinterpret_cast<VXPILoaderDelegate::SLoaderResult*>(lParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Every picture of the image layer carries a mask: one that is opaque
// throughout is no alpha channel.
bool PIPWndHasTransparency(const VXPIP& image) {
  VXBlob mask;
  // A picture that yields no mask counts as opaque. One mask byte below 0xFF, say 0xFE, is enough
  // to make it transparent, and the search stops at the first.
  if (!image.GetAlphaMask(mask) || !mask.Buffer()) return false;
  return std::any_of(mask.Buffer(), mask.Buffer() + mask.Size(), [](BYTE a) { return a != 0xFF; });
}

// Colours travel as 32-bit unsigned integers, matching the UINT casts in WriteFields.
COLORREF PIPWndReadColor(CRKFile* pFile) {
  UINT value = 0;
  *pFile >> value;
  return COLORREF(value);
}

}  // namespace

// Windows gives the same number for the same string throughout a session, so a parent that
// registers this name can recognise the messages DoSend sends.
const UINT VXPIPWnd::m_RegMsg = ::RegisterWindowMessageW(u"VXPIPWndMsg");
const UINT VXPIPWnd::m_GadgetMsg = ::RegisterWindowMessageW(u"VXGadgetMsg");

// ---- configuration

VXPIPWnd::SConfig::SConfig() : loaderSize(0, 0), textOverlayMargins(0, 0, 0, 0), gridSize(0, 0) { Reset(); }

void VXPIPWnd::SConfig::Reset() {
  navigatorPosition = BottomRight;
  histogramPosition = BottomLeft;
  alphaBackground = true;
  backgroundColor = COLORREF(0x303030);
  // COLORREF is laid out as 0x00BBGGRR, so 0x0000FF is pure red, not blue.
  cropShadeColor = COLORREF(0x0000FF);
  cropShadeAlpha = 128;
  reserved1 = 0;
  previewFirst = true;
  useLowResImage = true;
  reserved2 = false;
  loaderSize = CSize(40, 40);
  transition = 1;
  reserved3 = 0;
  tool = ToolPan;
  linkedWindows = false;
  showLoupe = false;
  loupeShape = 1;
  loupeSize = 300;
  loupeScale = 1.0;
  textOverlayExpr.Empty();
  showTextOverlay = false;
  textOverlayMargins = CRect(0, 0, 0, 0);
  textOverlayColor = COLORREF(0xFFFFFF);
  textOverlayBackColor = COLORREF(0);
  textOverlayBackAlpha = 64;
  textOverlayAlpha = 128;
  colorManagement = false;
  loaderOption1 = false;
  loaderOption2 = false;
  showGrid = false;
  gridSize = CSize(100, 100);
  // Red 0xC0, green 0x80, blue 0xC0: a light purple.
  gridColor = COLORREF(0xC080C0);
  showClipping = false;
  grayscale = false;
  autoEnhance = false;
  sharpen = false;
  sharpenStrength = 4;
}

void VXPIPWnd::SConfig::ReadFields(CRKFile* pFile) {
  // Supplies the value for a position, transition or tool that is out of range: a stored navigator
  // position of 9 becomes BottomRight. Sizes and the loupe scale are limited to their range
  // instead.
  const SConfig defaults;
  // Every value is taken into its field as it is read, so that a stream
  // ending midway keeps the fields read before; the ranges are kept as the
  // setters keep them.
  const int navigator = PIPWndReadInt(pFile);
  navigatorPosition = PIPWndGadgetPosition(navigator) < 0 ? defaults.navigatorPosition : navigator;
  const int histogram = PIPWndReadInt(pFile);
  histogramPosition = PIPWndGadgetPosition(histogram) < 0 ? defaults.histogramPosition : histogram;
  *pFile >> alphaBackground;
  backgroundColor = PIPWndReadColor(pFile);
  cropShadeColor = PIPWndReadColor(pFile);
  *pFile >> cropShadeAlpha >> reserved1 >> previewFirst >> useLowResImage >> reserved2 >> loaderSize;
  const int transitionRead = PIPWndReadInt(pFile);
  transition = transitionRead == 0 || transitionRead == 1 ? transitionRead : defaults.transition;
  *pFile >> reserved3;
  const int toolRead = PIPWndReadInt(pFile);
  tool = toolRead >= ToolPan && toolRead <= ToolColorPicker ? toolRead : defaults.tool;
  *pFile >> linkedWindows >> showLoupe >> loupeShape;
  loupeSize = std::clamp(PIPWndReadInt(pFile), VXPIPWnd::kLoupeSizeMin, VXPIPWnd::kLoupeSizeMax);
  double scale = 0.0;
  *pFile >> scale;
  // A NaN fails both comparisons and takes the lower bound.
  loupeScale = VXPIPWnd::LimitLoupeScale(scale);
  *pFile >> textOverlayExpr >> showTextOverlay >> textOverlayMargins;
  textOverlayColor = PIPWndReadColor(pFile);
  textOverlayBackColor = PIPWndReadColor(pFile);
  *pFile >> textOverlayBackAlpha >> textOverlayAlpha >> colorManagement >> loaderOption1 >> loaderOption2 >> showGrid;
  CSize grid;
  *pFile >> grid;
  // A grid step is at least one image pixel in both directions: a stored 0 by 50 becomes 1 by 50.
  gridSize = CSize(std::max(1, static_cast<int>(grid.cx)), std::max(1, static_cast<int>(grid.cy)));
  gridColor = PIPWndReadColor(pFile);
  *pFile >> showClipping >> grayscale >> autoEnhance >> sharpen >> sharpenStrength;
}

// The stream has no field names or lengths, so the order and the types here must match ReadFields
// exactly. A field added in one place and not the other shifts all that follow it.
void VXPIPWnd::SConfig::WriteFields(CRKFile* pFile) const {
  *pFile << navigatorPosition << histogramPosition << alphaBackground << UINT(backgroundColor) << UINT(cropShadeColor)
         << cropShadeAlpha << reserved1 << previewFirst << useLowResImage << reserved2 << loaderSize << transition
         << reserved3 << tool << linkedWindows << showLoupe << loupeShape << loupeSize << loupeScale
         << textOverlayExpr << showTextOverlay << textOverlayMargins << UINT(textOverlayColor) << UINT(textOverlayBackColor)
         << textOverlayBackAlpha << textOverlayAlpha << colorManagement << loaderOption1 << loaderOption2 << showGrid
         << gridSize << UINT(gridColor) << showClipping << grayscale << autoEnhance << sharpen << sharpenStrength;
}

bool VXPIPWnd::SConfig::Load(CRKFile* pFile) {
  // The version is read outside the try, so a stream that fails here throws to the caller. A
  // failure in the fields answers false and leaves those read so far in place.
  WORD version = 0;
  *pFile >> version;  // any version reads the same fields
  try {
    ReadFields(pFile);
  } catch (...) {
    return false;
  }
  return true;
}

bool VXPIPWnd::SConfig::Store(CRKFile* pFile) const {
  *pFile << kPIPWndConfigVersion;
  try {
    WriteFields(pFile);
  } catch (...) {
    return false;
  }
  return true;
}

CString VXPIPWnd::SConfig::GetDefaultTextOverlayExpression() {
  // The EXIF schema's namespace of the XMP standard.
  const CString exif(u"Image.XMP.http://ns.adobe.com/exif/1.0/");
  return CString(u"<body><table align=\"left\" border=\"0\" cellpadding=\"2\" cellspacing=\"2\">") +
         u"<tr><td><b>Created</b></td><td>{" + exif + u"exif:DateTimeOriginal}</td></tr>" +
         u"<tr><td><b>Shutter Speed</b></td><td>{^" + exif + u"exif:ExposureTime} at {^" + exif +
         u"exif:ISOSpeedRatings[1]} ISO</td></tr>" + u"<tr><td><b>F Stops</b></td><td>{^" + exif +
         u"exif:FNumber}</td></tr>" + u"<tr><td><b>Focal Length</b></td><td>{^" + exif +
         u"exif:FocalLength}</td></tr>" + u"</table></body>";
}

// ---- the pipeline accessor

VXPIPWnd::RenderPipelineAccessor::RenderPipelineAccessor(VXPIPWnd* pWnd, bool bUpdate)
    : m_bUpdate(bUpdate), m_pWnd(pWnd) {
  // The lock is held for the accessor's whole life, so operations can be changed without a
  // rendering running in between. An accessor without a window locks nothing and finds no
  // operations.
  if (m_pWnd) m_pWnd->m_Lock.Lock();
}

VXPIPWnd::RenderPipelineAccessor::~RenderPipelineAccessor() {
  if (!m_pWnd) return;
  // The lock is given back before the update, because UpdateRenderPipeline takes it for itself and
  // also sends a message to the parent.
  m_pWnd->m_Lock.Unlock();
  if (m_bUpdate) m_pWnd->UpdateRenderPipeline(false);
}

VXPIPWnd::RenderPipelineAccessor& VXPIPWnd::RenderPipelineAccessor::operator=(const RenderPipelineAccessor& other) {
  m_bUpdate = other.m_bUpdate;
  m_pWnd = other.m_pWnd;
  return *this;
}

VXRenderPipeline* VXPIPWnd::RenderPipelineAccessor::Pipeline() const {
  return m_pWnd ? m_pWnd->m_pPipeline.get() : nullptr;
}

// Answers null when there is no window or no operation with that id. Use the pointer only while
// the accessor lives, since it is the accessor's lock that keeps renderings out.
VXRenderPipelineOperation* VXPIPWnd::RenderPipelineAccessor::GetOperation(int id, bool bTouch) const {
  VXRenderPipeline* pipeline = Pipeline();
  VXRenderPipelineOperation* operation = pipeline ? pipeline->GetOperation(id) : nullptr;
  if (operation && bTouch) operation->Touch();
  return operation;
}

// ---- the render worker

VXPIPWndRenderDelegate::VXPIPWndRenderDelegate(VXPIPWnd* pWnd, std::shared_ptr<VXRenderPipeline> pipeline)
    : VXDelegate(CString(u"VXPIPWndRenderDelegate")), m_pWnd(pWnd), m_pPipeline(std::move(pipeline)) {}

DWORD VXPIPWndRenderDelegate::Invoke() {
  if (m_pWnd) m_pWnd->UpdateRenderPipelineMT();
  return 0;
}

void VXPIPWndRenderDelegate::Kill() {
  // The pipeline is told to abort first, so that a rendering in progress can end early and the
  // thread notices the kill sooner. The delegate shares ownership of the pipeline, so this works
  // even when the window has let go of it.
  if (m_pPipeline) m_pPipeline->Abort();
  VXDelegate::Kill();
}

// ---- the window

BEGIN_MESSAGE_MAP(VXPIPWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_PRINTCLIENT()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_CANCELMODE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_SETCURSOR()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_TIMER()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_MESSAGE(kPIPWndPaletteChanged, OnPaletteChanged)
ON_REGISTERED_MESSAGE(VXPILoaderDelegate::MSG, OnThreadMessage)
ON_REGISTERED_MESSAGE(VXPIPWnd::m_GadgetMsg, OnGadgetMessage)
ON_REGISTERED_MESSAGE(VXPIPWnd::m_RegMsg, OnPIPWndMessage)
END_MESSAGE_MAP()

VXPIPWnd::VXPIPWnd()
    : m_pDisplay(new VXPIP),
      m_pAlphaBk(new VXPIP),
      m_pSource(new VXPIP),
      m_pCache(new VXPIP),
      m_pPipeline(std::make_shared<VXRenderPipeline>()) {
  // SetConfig, ApplyUSMConfig, ResetRotation and OnCreate fetch operations by id and cast them to
  // these classes without a check, so each id must go on finding the class appended here.
  VXRenderPipeline& pipeline = *m_pPipeline;
  pipeline.Append(new VXRPOpRotate, true);
  pipeline.Append(new VXRPOpCrop, true);
  auto* colorManagement = new VXRPOpICC;
  // Colour management takes its flag from the configuration at once; auto-enhance, grayscale,
  // sharpening and clipping get theirs when SetConfig runs, at the latest at the end of OnCreate.
  colorManagement->Enabled() = m_Config.colorManagement;
  pipeline.Append(colorManagement, true);
  pipeline.Append(new VXRPOpAutoEnhance, true);
  pipeline.Append(new VXRPOpHSVAdjust, true);
  pipeline.Append(new VXRPOpRGBAdjust, true);
  pipeline.Append(new VXRPOpWhiteBalance, true);
  pipeline.Append(new VXRPOpLevels, true);
  pipeline.Append(new VXRPOpExposure, true);
  pipeline.Append(new VXRPOpBrightness, true);
  pipeline.Append(new VXRPOpContrast, true);
  pipeline.Append(new VXRPOpGrayscale, true);
  pipeline.Append(new VXRPOpTint, true);
  pipeline.Append(new VXRPOpNoiseRemoval, true);
  pipeline.Append(new VXRPOpUSM, true);
  pipeline.Append(new VXRPOpClipping, true);
  // One DrawDib context serves the window for its whole life and is closed in the destructor. If
  // it cannot be opened the handle is null and DrawImage draws through the image layer.
  m_hDrawDib = ::DrawDibOpen();
  CalcRects();
  JoinLiveWindows();
}

VXPIPWndStopWaitForTesting::VXPIPWndStopWaitForTesting(DWORD milliseconds) {
  // At least 1, because zero would be read as no override. The value is process-wide and so
  // applies to all windows at once.
  g_pipWndStopWaitOverride = std::max<DWORD>(milliseconds, 1);
}

// Goes back to the normal waits, not to the value an outer hook had set, so these hooks do not
// nest.
VXPIPWndStopWaitForTesting::~VXPIPWndStopWaitForTesting() { g_pipWndStopWaitOverride = 0; }

VXPIPWnd::~VXPIPWnd() {
  // A window destroyed without OnDestroy (never created) still stops its
  // threads; both waits are bounded and free nothing a thread still uses.
  LeaveLinkedWindows();
  ReleaseCursorClip();
  // After a normal OnDestroy the delegate pointer has already been moved away, and StopWorker
  // returns at once on null.
  StopWorker(std::move(m_pRenderDelegate), nullptr, PIPWndStopWait(kRenderWorkerWaitMs));
  StopLoader();
  if (m_hDrawDib) ::DrawDibClose(m_hDrawDib);
  m_pStatusBar.reset();
  // The crop window was given a pointer to the pipeline's crop operation, so it goes while
  // m_pPipeline, a member released after this body, still exists.
  delete m_pCropWnd;
  delete m_pAlphaBk;
  delete m_pDisplay;
  delete m_pCache;
  delete m_pSource;
}

// Both pointers come by value: the caller moves its own in and holds nothing afterwards. keepAlive
// is an object the worker may still use, such as the relay window; on a timeout the detached
// thread holds it together with the worker, so neither is destroyed under the running thread.
void VXPIPWnd::StopWorker(std::shared_ptr<VXDelegate> worker, std::shared_ptr<CWnd> keepAlive, DWORD milliseconds) {
  if (!worker) return;
  // Killing the loader also aborts its load, as Cancel would, but within
  // this one bounded wait.
  if (worker->KillAndWait(milliseconds)) return;
  // Still running after the bounded wait (a plug-in busy with a large
  // file): the thread keeps what it uses until it has ended.
  std::thread([held = std::move(worker), also = std::move(keepAlive)] { held->WaitForThreadEnd(INFINITE); })
      .detach();
}

void VXPIPWnd::StopLoader() {
  // Moved out of the members first, so that code reached from here finds no loader and starts no
  // new load.
  std::shared_ptr<VXPILoaderDelegate> loader = std::move(m_pLoader);
  std::shared_ptr<CWnd> relay = std::move(m_pLoaderRelay);
  if (relay && relay->GetSafeHwnd()) {
    // Closed first, so that a thread that outlives the wait posts nothing
    // more; the records already queued are freed here.
    m_pLoaderRelay = relay;
    RemoveLoaderMessages();
    m_pLoaderRelay.reset();
    relay->DestroyWindow();
  }
  StopWorker(std::move(loader), std::move(relay), PIPWndStopWait(kThreadStopWaitMs));
}

BOOL VXPIPWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL VXPIPWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  // Clipping the children keeps the buffer's copy in DoPaint from painting over the status bar.
  // The scroll bar styles are on from the start; CalcScrollBars hides a bar by giving it an empty
  // range.
  cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL;
  return CWnd::PreCreateWindow(cs);
}

int VXPIPWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  CTZLogfileMethodTracker track(m_pLog, 5, u"VXPIPWnd::OnCreate", __LINE__, u"VXPIPWnd");
  // A result of -1 makes Windows destroy the window and the creation fail, here and when the relay
  // cannot be created below.
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_pStatusBar = std::make_unique<VXPIPWndStatusBar>(this);
  // Without its status bar the window works all the same.
  if (!m_pStatusBar->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kStatusBarId))
    m_pStatusBar.reset();
  // The crop window works on the pipeline's own crop operation, not on a copy, so what it sets
  // there takes part in the next rendering.
  m_pCropWnd = new VXPIPWndCrop(this, static_cast<VXRPOpCrop*>(m_pPipeline->GetOperation(OpCrop)));
  // The gadgets, hidden until the layout places them.
  m_Gadgets.push_back(std::make_unique<VXPIPWndGadgetNavigator>(this, GadgetNavigator));
  m_Gadgets.push_back(std::make_unique<VXPIPWndGadgetHistogram>(this, GadgetHistogram));
  m_Gadgets.push_back(std::make_unique<VXPIPWndGadgetTextOverlay>(this, GadgetTextOverlay));
  CalcScrollBars(true);
  LayoutGadgets(false);
  // The relay has to exist before the loader, which is handed its pointer as the place to post to.
  m_pLoaderRelay = std::make_shared<VXPIPWndLoaderRelay>();
  if (!m_pLoaderRelay->Create(nullptr, u"", WS_CHILD, CRect(0, 0, 0, 0), this, 0)) return -1;
  m_pLoader = std::make_shared<VXPILoaderDelegate>(nullptr, m_pLoaderRelay.get());
  m_pLoader->BeginInvoke(kLoaderPriority, false);
  m_pRenderDelegate = std::make_shared<VXPIPWndRenderDelegate>(this, m_pPipeline);
  // Comes last, because it passes the settings on to the loader, the crop window and the text
  // overlay, and skips those that do not exist yet.
  SetConfig(m_Config);
  return 0;
}

void VXPIPWnd::OnDestroy() {
  CTZLogfileMethodTracker track(m_pLog, 5, u"VXPIPWnd::OnDestroy", __LINE__, u"VXPIPWnd");
  ReleaseCursorClip();
  LeaveLinkedWindows();
  // The worker is stopped before m_Lock is taken. UpdateRenderPipelineMT needs that lock, so
  // waiting for the worker with the lock held would block both until the wait ran out.
  if (m_pRenderDelegate) m_pRenderDelegate->Kill();
  StopWorker(std::move(m_pRenderDelegate), nullptr, PIPWndStopWait(kThreadStopWaitMs));
  CSingleLock lock(&m_Lock, TRUE);
  ::KillTimer(m_hWnd, kTimerAutoScroll);
  ::KillTimer(m_hWnd, kTimerRender);
  ::KillTimer(m_hWnd, kTimerHint);
  StopLoader();
  for (auto& gadget : m_Gadgets) {
    try {
      gadget.reset();
    } catch (...) {
      // one gadget's failure does not keep the others
    }
  }
  m_Gadgets.clear();
  CWnd::OnDestroy();
}

// Claims the background is erased: DoPaint copies a complete buffer over the image area, and
// erasing first would only flicker.
BOOL VXPIPWnd::OnEraseBkgnd(CDC*) { return TRUE; }

LRESULT VXPIPWnd::OnPaletteChanged(WPARAM, LPARAM) {
  Invalidate(FALSE);
  return 0;
}

void VXPIPWnd::SetConfig(const SConfig& config) {
  // The copy comes first, since everything below reads m_Config. The parts tested for null are
  // those made in OnCreate, so the function can also be called before the window exists.
  m_Config = config;
  m_pDisplay->SetBackgroundColor(m_Config.backgroundColor);
  m_pSource->SetBackgroundColor(m_Config.backgroundColor);
  if (m_pLoader) {
    VXPIFileFormat::SLoadInfo& info = m_pLoader->LoadInfo();
    info.HintWidth = m_Config.loaderSize.cx;
    info.HintHeight = m_Config.loaderSize.cy;
    info.LowRes = m_Config.useLowResImage;
    info.Switch2 = m_Config.loaderOption1 ? 1 : 0;
    info.Switch3 = m_Config.loaderOption2 ? 1 : 0;
  }
  VXRenderPipeline& pipeline = *m_pPipeline;
  if (auto* op = pipeline.GetOperation(OpColorManagement)) op->Enabled() = m_Config.colorManagement;
  if (auto* op = static_cast<VXRPOpAutoEnhance*>(pipeline.GetOperation(OpAutoEnhance))) {
    op->Enabled() = m_Config.autoEnhance;
    op->m_nFlags = VXRPOpAutoEnhance::eAutoLevels | VXRPOpAutoEnhance::eSaturationBoost;
  }
  if (auto* op = pipeline.GetOperation(OpGrayscale)) op->Enabled() = m_Config.grayscale;
  if (auto* op = static_cast<VXRPOpClipping*>(pipeline.GetOperation(OpClipping))) {
    op->m_nMode = VXRPOpClipping::eHighlights | VXRPOpClipping::eShadows;
    op->Enabled() = m_Config.showClipping;
  }
  // Sharpening depends on the scale as well as on the configuration, so it has a function of its
  // own, which ApplyPipeline calls again before a full rendering.
  ApplyUSMConfig();
  if (m_pCropWnd) m_pCropWnd->DropOverlay();
  if (auto* overlay = static_cast<VXPIPWndGadgetTextOverlay*>(GetGadget(GadgetTextOverlay))) {
    overlay->m_TextColor = m_Config.textOverlayColor;
    overlay->m_BackColor = m_Config.textOverlayBackColor;
    overlay->m_nBackAlpha = m_Config.textOverlayBackAlpha;
    overlay->m_Margins = m_Config.textOverlayMargins;
    overlay->m_nAlpha = m_Config.textOverlayAlpha;
  }
  SetScaleMode(m_nScaleMode);
}

void VXPIPWnd::ApplyUSMConfig() {
  auto* op = static_cast<VXRPOpUSM*>(m_pPipeline->GetOperation(OpUSM));
  if (!op) return;
  op->m_nMode = 0;
  op->Enabled() = m_Config.sharpen;
  if (!op->Enabled()) return;
  // The strength follows the zoom and is held between 1 and 10. Strength 4 at scale 1.0 gives
  // radius 2.0, threshold 2 and amount 200; at scale 0.5 it drops to 2, with radius 1.0 and amount
  // 100. From 6 upwards the threshold is 10 and the amount, 300 or more, is cut to 255.
  const int strength = static_cast<int>(std::max(1.0, std::min(10.0, m_Config.sharpenStrength * m_Scale)));
  op->m_dRadius = strength * 0.5;
  op->m_nThreshold = static_cast<BYTE>(strength <= 5 ? 2 : 10);
  // The operation's amount is 8-bit: the strongest steps all take its top.
  op->m_nAmount = static_cast<BYTE>(std::min(strength * 50, 255));
}

VXRenderPipelineOperation* VXPIPWnd::GetRotateOp() const { return m_pPipeline->GetOperation(OpRotate); }

void VXPIPWnd::UpdateRenderPipeline(bool bRebuildCache) {
  // While a file is loading nothing is rendered and the parent hears nothing; a picture that
  // arrives is rendered by OnThreadMessage with the operations as they then stand.
  if (m_pLoader && m_pLoader->IsProcessing()) return;
  CSingleLock lock(&m_Lock, TRUE);
  if (bRebuildCache) {
    m_pCache->Unload();
    m_CacheTime = COleDateTime();
    // An empty key and an unloaded cache make ApplyPipeline run the prepare phase again from
    // m_pSource.
    m_CacheKey.clear();
  }
  PrepareProxy();
  if (GetSafeHwnd()) Invalidate(FALSE);
  SMsgParams params;
  // Sent with m_Lock still held: the parent's handler may call back into this window on the same
  // thread, but must not wait for another thread that needs the lock.
  DoSend(MsgPipelineApplied, params);
}

void VXPIPWnd::UpdateRenderPipelineMT() {
  // The worker's form of the update: it renders and repaints, but leaves out the loader test, the
  // cache rebuild and the message to the parent.
  CSingleLock lock(&m_Lock, TRUE);
  PrepareProxy();
  if (GetSafeHwnd()) Invalidate(FALSE);
}

// ---- loading

void VXPIPWnd::AbortRendering() {
  // Asked for without m_Lock on purpose. The callers take the lock right afterwards, and a
  // rendering that holds it would otherwise keep them waiting until it was done.
  if (m_pRenderDelegate) m_pPipeline->Abort();
}

// Both LoadImageW forms call this, so a new picture does not inherit the rotation of the last one.
// Reload does not, and keeps the rotation.
void VXPIPWnd::ResetRotation() {
  auto* rotate = static_cast<VXRPOpRotate*>(m_pPipeline->GetOperation(OpRotate));
  if (!rotate) return;
  rotate->Clear(false);
  rotate->Enabled() = false;
}

void VXPIPWnd::RemoveLoaderMessages() {
  HWND relay = m_pLoaderRelay ? m_pLoaderRelay->GetSafeHwnd() : nullptr;
  if (!relay) return;
  MSG msg;
  // Only the loader's message is taken from the relay's queue. A Finished message owns the record
  // in its lParam, so dropping the message means deleting the record; for Progress the lParam is a
  // plain number and must not be deleted.
  while (::PeekMessageW(&msg, relay, VXPILoaderDelegate::MSG, VXPILoaderDelegate::MSG, PM_REMOVE))
    if (msg.wParam == VXPILoaderDelegate::Finished)
      delete reinterpret_cast<VXPILoaderDelegate::SLoaderResult*>(msg.lParam);
}

bool VXPIPWnd::LoadImageW(const VXPIP& image, BYTE flag) {
  AbortRendering();
  CSingleLock lock(&m_Lock, TRUE);
  m_bCallerFlag = flag;
  m_bFinalImage = 1;
  m_bFastRender = false;
  RemoveLoaderMessages();
  ResetRotation();
  if (m_pLoader) m_pLoader->Cancel();
  // ApplyPipeline judges its cache by the operations' settings, not by the picture. With unchanged
  // operations the old picture's cache would be taken for the new one, so it has to go whenever
  // m_pSource changes.
  m_pCache->Unload();
  const bool copied = m_pSource->Copy(image);
  PrepareProxy();
  LayoutGadgets(true);
  // The view goes back to the top left for a new picture, unless the scale mode asks to keep the
  // position.
  CalcScrollBars((m_nScaleMode & KeepPosition) == 0);
  if (GetSafeHwnd()) Invalidate(FALSE);
  return copied;
}

// The loader must exist; the callers check that. The state of m_bFinalImage tells OnThreadMessage
// what the result is: 0 a preview, 1 the full picture.
void VXPIPWnd::EnqueueLoad(const CString& path, int page, bool bPreview) {
  VXPIFileFormat::SLoadInfo& info = m_pLoader->LoadInfo();
  info.HintWidth = m_Config.loaderSize.cx;
  info.HintHeight = m_Config.loaderSize.cy;
  info.LowRes = m_Config.useLowResImage;
  if (bPreview) {
    CRect box = m_RenderRect;
    // Before a picture has been placed there is no render rectangle, and the client area serves as
    // the preview's box.
    if (box.IsRectEmpty()) GetClientRect(&box);
    info.BoxWidth = box.Width();
    info.BoxHeight = box.Height();
    m_bFinalImage = 0;
    m_bFastRender = true;
  } else {
    info.BoxWidth = 0;
    info.BoxHeight = 0;
    m_bFinalImage = 1;
    m_bFastRender = false;
  }
  // The number travels with the request and comes back as RequestFlags. Any result whose number is
  // not the latest one is dropped, so quick changes of file do not show an earlier picture late.
  ++m_nLoadRequest;
  m_pLoader->EnqueueFile(path, page, static_cast<DWORD>(m_nLoadRequest));
}

bool VXPIPWnd::LoadImageW(const CString& path, WORD page, BYTE flag) {
  AbortRendering();
  CSingleLock lock(&m_Lock, TRUE);
  m_bFastRender = false;
  m_bCallerFlag = flag;
  if (GetSafeHwnd()) {
    // Repaints at once, so that the window is up to date before the load begins.
    Invalidate(FALSE);
    UpdateWindow();
  }
  RemoveLoaderMessages();
  ResetRotation();
  // There is no loader before OnCreate; nothing is queued then and the answer is still true.
  if (!m_pLoader) return true;
  m_pLoader->Cancel();
  EnqueueLoad(path, page, m_Config.previewFirst);
  return true;
}

bool VXPIPWnd::Reload(bool bFull) {
  m_bFastRender = false;
  if (!m_pLoader) return false;
  m_pLoader->Cancel();
  // The loader itself remembers the last file and page. An empty name means that none has been
  // asked for, and there is nothing to reload.
  const CString file = m_pLoader->FileName();
  if (file.IsEmpty()) return false;
  // A full reload leaves the preview out even when the configuration wants one.
  EnqueueLoad(file, m_pLoader->Page(), m_Config.previewFirst && !bFull);
  return true;
}

LRESULT VXPIPWnd::OnThreadMessage(WPARAM wParam, LPARAM lParam) {
  SMsgParams params;
  // Only Finished goes on below the switch; the other messages change the status bar or tell the
  // parent and end here.
  switch (wParam) {
    case VXPILoaderDelegate::Started:
      DoSend(MsgLoadingStarted, params);
      if (m_pStatusBar) m_pStatusBar->SetFileOperation(true);
      return 0;
    case VXPILoaderDelegate::Finished:
      StatusBarLoadEnded();
      break;
    case VXPILoaderDelegate::Aborted:
      StatusBarLoadEnded();
      return 0;
    case VXPILoaderDelegate::Progress:
      // A plug-in may report every millisecond: the bar is shown once and
      // then only follows the percentage.
      if (m_pStatusBar) {
        if (!m_pStatusBar->ProgressShown()) m_pStatusBar->ShowProgress(true);
        m_pStatusBar->SetProgress(static_cast<int>(lParam));
      }
      return 0;
    default:
      return 0;
  }
  // Takes over the record the loader thread allocated, so that every return below frees it.
  std::unique_ptr<VXPILoaderDelegate::SLoaderResult> record(
      reinterpret_cast<VXPILoaderDelegate::SLoaderResult*>(lParam));
  // The result of an older request: only the record goes.
  if (!record || record->RequestFlags != static_cast<DWORD>(m_nLoadRequest) || !m_pLoader) return 0;
  CSingleLock lock(&m_Lock, TRUE);
  // 1 is a loaded picture and 2 an aborted load, which leaves the present picture standing. Any
  // other value is a failure and shows the file's icon, with the same message to the parent as a
  // picture.
  if (record->Result == 2) {
    LayoutGadgets(true);
    DoSend(MsgLoadingAborted, params);
    return 0;
  }
  if (record->Result != 1) {
    ShowFileIcon();
    DoSend(MsgImageShown, params);
    return 0;
  }
  bool stretched = false;
  // No fade when the full picture follows its own preview: both show the same image, and the fade
  // has already run for the preview.
  const bool fade = m_Config.transition == 1 && !(m_Config.previewFirst && m_bFinalImage == 1);
  const CRect area = GetImageRect();
  VXPIP oldPicture, newPicture;
  const bool fadeReady = fade && !area.IsRectEmpty() &&
                         oldPicture.Create(area.Width(), area.Height(), 24, m_Config.backgroundColor) &&
                         newPicture.Create(area.Width(), area.Height(), 24, m_Config.backgroundColor);
  // The old view is captured here because m_pDisplay and the rectangles it is drawn with are
  // replaced further down.
  if (fadeReady) CreateBlendingImage(oldPicture, *m_pDisplay);
  m_bFastRender = false;
  m_pCache->Unload();
  if (m_pLoader->GetFile(m_pSource, true)) {
    const VXPIP::SImageInfo& info = m_pSource->ImageInfo();
    // A preview smaller than the original is stretched to the original's size, so that scale,
    // scroll range and image coordinates already match the full picture. A preview of 500 by 375
    // from a file of 4000 by 3000 becomes 4000 by 3000, blurred until the second load arrives.
    if (m_pSource->HasImage() && m_Config.previewFirst && m_bFinalImage == 0 && info.m_nOriginalWidth &&
        info.m_nOriginalHeight &&
        (static_cast<ULONG>(m_pSource->Width()) < info.m_nOriginalWidth ||
         static_cast<ULONG>(m_pSource->Height()) < info.m_nOriginalHeight)) {
      stretched = m_pSource->Resize(static_cast<int>(info.m_nOriginalWidth), static_cast<int>(info.m_nOriginalHeight),
                                    VXPIP::eResampleBilinear, true);
    }
    if (m_pStatusBar) {
      m_pStatusBar->SetReducedIndicator(m_pSource->ImageInfo().m_bReduced);
      m_pStatusBar->SetCallerIndicator(m_bCallerFlag != 0);
    }
    m_bFastRender = fade && stretched;
    PrepareProxy();
    // Taken after PrepareProxy, which has made the new display picture and its rectangles. The
    // fade runs on the window's thread and holds it up until the last step.
    if (fadeReady) {
      CreateBlendingImage(newPicture, *m_pDisplay);
      CrossFade(oldPicture, newPicture);
    }
  }
  CalcScrollBars((m_nScaleMode & KeepPosition) == 0);
  Invalidate(FALSE);
  LayoutGadgets(true);
  // With a stretched preview the parent gets this message twice, once for the preview and once for
  // the full picture.
  DoSend(MsgImageShown, params);
  if (m_Config.previewFirst) {
    // A stretched preview is followed by a full load of the same file and page. A preview that
    // arrived at the original's size is already the final picture and needs no second load.
    if (m_bFinalImage == 0) {
      m_bFinalImage = 1;
      if (stretched) {
        EnqueueLoad(m_pLoader->FileName(), m_pLoader->Page(), false);
      } else {
        m_bFastRender = false;
        Invalidate(FALSE);
      }
    } else {
      m_bFinalImage = 0;
      m_bFastRender = false;
    }
  }
  return 0;
}

void VXPIPWnd::ShowFileIcon() {
  m_pCache->Unload();
  CRect client;
  GetClientRect(&client);
  // A minimised window has an empty client area; one pixel keeps the picture creatable.
  const int width = std::max(1, static_cast<int>(client.Width()));
  const int height = std::max(1, static_cast<int>(client.Height()));
  // The icon's picture is square: the client's smaller side.
  const CString file = m_pLoader->FileName();
  // Three steps: the file's icon, else a plain picture in the background colour, else no picture
  // at all. In a client of 800 by 600 the icon is asked for at 600.
  if (!VXPlugInManager::Instance()->GetIcon(file, m_pSource, std::min(width, height), m_Config.backgroundColor) &&
      !m_pSource->Create(width, height, 24, m_Config.backgroundColor))
    m_pSource->Unload();
  // Copied straight over, so the image operations are not applied to the icon here.
  m_pDisplay->Copy(*m_pSource);
  CalcRects();
  LayoutGadgets(true);
  CalcScrollBars((m_nScaleMode & KeepPosition) == 0);
  Invalidate(FALSE);
}

// ---- rendering

void VXPIPWnd::PrepareProxy() {
  if (!m_pSource) return;
  if (m_pStatusBar) m_pStatusBar->SetWorking(true);
  try {
    // The order matters: ApplyPipeline makes the display picture, CreateAlphaBk takes its size and
    // transparency from that, and ComposeOverAlphaBk joins the two.
    ApplyPipeline();
    if (m_pCropWnd) m_pCropWnd->Reset();
    CreateAlphaBk();
    ComposeOverAlphaBk();
    CalcScrollBars(false);
  } catch (...) {
    // A failed rendering leaves the picture as it stands.
  }
  // Reached after an exception as well, since the catch swallows it, so the working indicator goes
  // off either way.
  if (m_pStatusBar) m_pStatusBar->SetWorking(false);
}

void VXPIPWnd::ComposeOverAlphaBk() {
  if (!m_pAlphaBk->HasImage()) return;
  // GDI's blend takes pre-multiplied colours.
  m_pDisplay->SetPreMultiplyAlpha(true);
  VXPIP board;
  // The blend goes onto a copy, because CreateAlphaBk reuses m_pAlphaBk for later renderings of
  // the same size.
  if (!board.Copy(*m_pAlphaBk)) return;
  HDC hdc = board.GetPIPDC();
  if (!hdc) return;
  CDC dc;
  dc.Attach(hdc);
  const bool blended = m_pDisplay->AlphaBlend(&dc, 0, 0, 255, true);
  // Detached before it is released: a CDC deletes the DC it still holds when it is destroyed, and
  // this one belongs to the picture.
  dc.Detach();
  // The release stands first in the test so that it happens even when the blend failed. The
  // pictures are exchanged only when both worked, and from then on the display holds the image
  // with its board.
  if (board.ReleasePIPDC(hdc) && blended) m_pDisplay->Swap(board);
}

void VXPIPWnd::ApplyPipeline() {
  // PrepareProxy's callers already hold this lock, so it has to be one that the same thread can
  // take again.
  CSingleLock lock(&m_Lock, TRUE);
  m_pDisplay->DeleteDisplayInfo();
  VXRenderPipeline& pipeline = *m_pPipeline;
  bool anyEnabled = false;
  bool prepareEnabled = false;
  for (VXRenderPipelineOperation* op : pipeline.Operations()) {
    if (!op->Enabled()) continue;
    anyEnabled = true;
    prepareEnabled |= (op->PhaseType() & VXRenderPipelineOperation::ePhasePrepare) != 0;
  }
  const std::vector<BYTE> key = PrepareOperationsKey();
  // The cache holds the picture as it is after the prepare phase. It stays only while the enabled
  // prepare operations have the same settings as when it was made; a change to adjust operations
  // alone leaves the key alike, and the rendering starts from the cache.
  if (m_pCache->HasImage() && (!anyEnabled || !prepareEnabled || key != m_CacheKey)) m_pCache->Unload();
  m_pDisplay->Copy(m_pCache->HasImage() ? *m_pCache : *m_pSource);
  if (m_pDisplay->HasImage()) {
    if (anyEnabled) {
      const int limit = m_bFastRender ? 19 : 999999;
      if (m_Config.sharpen && !m_bFastRender) ApplyUSMConfig();
      if (!m_pCache->HasImage() && prepareEnabled) {
        pipeline.Apply(m_pDisplay, VXRenderPipelineOperation::ePhasePrepare, limit);
        // Copied between the two phases, so that adjustments are never part of the cache and can
        // be redone from it.
        m_pCache->Copy(*m_pDisplay);
        m_CacheTime = COleDateTime::GetCurrentTime();
        m_CacheKey = key;
      }
      // The prepare phase may change the picture's size, so the rectangles are worked out only
      // now. The adjust phase is then given the visible part as its operation rectangle.
      CalcRects();
      m_pDisplay->SetOpRect(m_SourceRect, 0);
      pipeline.Apply(m_pDisplay, VXRenderPipelineOperation::ePhaseAdjust, limit);
      m_pDisplay->ClearOpRect();
    } else {
      CalcRects();
    }
    m_bHistogramValid = false;
  }
  LayoutGadgets(false);
}

// Joins the stored form of the enabled prepare operations into bytes that can be compared.
// Changing a setting or switching an operation on or off alters the key; with none enabled it is
// empty.
std::vector<BYTE> VXPIPWnd::PrepareOperationsKey() const {
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  for (VXRenderPipelineOperation* op : m_pPipeline->Operations())
    if (op->Enabled() && (op->PhaseType() & VXRenderPipelineOperation::ePhasePrepare)) op->Store(&file);
  std::vector<BYTE> key(static_cast<size_t>(file.GetFileSize()));
  // Storing left the position at the end of the memory file, and the read has to begin at the
  // start.
  file.Seek(0, CRKFile::eSeekBegin);
  if (!key.empty()) file.Read(key.data(), static_cast<UINT>(key.size()));
  return key;
}

CRect VXPIPWnd::GetImageRect() const {
  CRect area;
  if (GetSafeHwnd()) GetClientRect(&area);
  // The status bar's height is taken off the bottom, but not below zero in a very low window: a
  // client 600 high with a bar of 22 leaves 578. Without a window the rectangle is empty.
  if (m_bShowStatusBar && m_pStatusBar) area.bottom = std::max(0, static_cast<int>(area.bottom) - m_nStatusBarHeight);
  return area;
}

// Sets m_RenderRect, the target in window pixels, and m_SourceRect, the visible part in image
// pixels. Both stay empty without a picture, and the drawing code takes that as nothing to draw.
void VXPIPWnd::CalcRects() {
  m_RenderRect.SetRectEmpty();
  m_SourceRect.SetRectEmpty();
  if (!m_pDisplay->HasImage()) return;
  const int W = m_pDisplay->Width();
  const int H = m_pDisplay->Height();
  if (W <= 0 || H <= 0) return;
  const CRect area = GetImageRect();
  const int aw = area.Width();
  const int ah = area.Height();
  const bool center = (m_nScaleMode & CenterImage) != 0;
  auto place = [&](int w, int h) {
    // Centring applies to a direction in which room is left over; in the other the picture starts
    // at 0.
    const int left = center && aw > w ? std::max(0, (aw - w) / 2) : 0;
    const int top = center && ah > h ? std::max(0, (ah - h) / 2) : 0;
    m_RenderRect.SetRect(left, top, left + w, top + h);
  };
  if (m_nScaleMode & FitToWindow) {
    int w = aw;
    int h = ah;
    // Without EnlargeSmall the box is cut to the picture's own size, so a small picture is shown
    // at 1:1 at most.
    if (!(m_nScaleMode & EnlargeSmall)) {
      w = std::min(w, W);
      h = std::min(h, H);
    }
    // Keeps the proportions by letting the tighter side decide. For 4000 by 3000 in an area of 800
    // by 500, the full width would need a height of 600, more than 500, so the height stays and
    // the width becomes 667. The scale is 500 / 3000, about 0.167, and centring puts the left edge
    // at 66.
    if (::MulDiv(w, H, W) < h)
      h = std::max(0, ::MulDiv(w, H, W));
    else
      w = std::max(0, ::MulDiv(h, W, H));
    m_Scale = h / std::max(1e-9, static_cast<double>(H));
    place(w, h);
    m_SourceRect.SetRect(0, 0, W, H);
    return;
  }
  int ox = std::max(0, static_cast<int>(m_RenderOrigin.x));
  int oy = std::max(0, static_cast<int>(m_RenderOrigin.y));
  // How many image pixels fit into the area: 800 window pixels at scale 0.5 show 1600.
  const int vw = static_cast<int>(aw / m_Scale + 0.5);
  const int vh = static_cast<int>(ah / m_Scale + 0.5);
  // Holds the view inside the picture: with 4000 pixels of width and 1600 visible, the origin goes
  // no further than 2400. When the picture is narrower than the view the difference is negative
  // and the origin becomes 0. Only the local values are limited; m_RenderOrigin stays as it was
  // set.
  ox = std::max(0, std::min(ox, W - vw));
  oy = std::max(0, std::min(oy, H - vh));
  const int dw = static_cast<int>(std::min(static_cast<double>(aw), m_Scale * W));
  const int dh = static_cast<int>(std::min(static_cast<double>(ah), m_Scale * H));
  place(dw, dh);
  const int sx = std::min(ox, W);
  const int sy = std::min(oy, H);
  m_SourceRect.SetRect(sx, sy, sx + std::min(vw, W), sy + std::min(vh, H));
  if (GetSafeHwnd()) LayoutGadgets(false);
}

void VXPIPWnd::CalcScrollBars(bool bResetOrigin) {
  if (HWND hwnd = GetSafeHwnd()) {
    // All zero to begin with: an empty range makes Windows hide the bar. That is the result when
    // fitting to the window, with NoScrollBars and without a picture.
    SCROLLINFO vertical{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    SCROLLINFO horizontal = vertical;
    if (!(m_nScaleMode & (FitToWindow | NoScrollBars)) && m_pDisplay->HasImage()) {
      const CRect area = GetImageRect();
      // The bars count in scaled pixels while m_RenderOrigin counts in image pixels, hence the
      // factor. A height of 3000 at scale 0.5 gives a range of 1500, and an origin of 400 a
      // position of 200.
      vertical.nMax = static_cast<int>(m_pDisplay->Height() * m_Scale + 0.5);
      vertical.nPage = static_cast<UINT>(std::max(0, static_cast<int>(area.Height())));
      vertical.nPos = static_cast<int>(m_Scale * m_RenderOrigin.y);
      horizontal.nMax = static_cast<int>(m_pDisplay->Width() * m_Scale + 0.5);
      horizontal.nPage = static_cast<UINT>(std::max(0, static_cast<int>(area.Width())));
      horizontal.nPos = static_cast<int>(m_Scale * m_RenderOrigin.x);
    }
    ::SetScrollInfo(hwnd, SB_VERT, &vertical, TRUE);
    ::SetScrollInfo(hwnd, SB_HORZ, &horizontal, TRUE);
  }
  if (bResetOrigin) m_RenderOrigin = CPoint(0, 0);
  if (m_pCropWnd) m_pCropWnd->DropOverlay();
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void VXPIPWnd::StatusBarLoadEnded() {
  if (!m_pStatusBar) return;
  m_pStatusBar->SetFileOperation(false);
  m_pStatusBar->ShowProgress(false);
  m_pStatusBar->SetReducedIndicator(false);
  m_pStatusBar->SetCallerIndicator(false);
}

int VXPIPWnd::CalcStatusBar() {
  if (!m_bShowStatusBar || !m_pStatusBar) return 0;
  const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  const int font = metrics ? static_cast<int>(metrics->tmHeight) : 0;
  // At least 22 pixels: a font 16 high gives 22, one 20 high gives 24. Missing metrics count as 0
  // and give 22 as well.
  return font < 18 ? 22 : font + 4;
}

VXPIPWnd::SGadgetPlace VXPIPWnd::GadgetPlace(UINT id) const {
  // The gadget ids run on without a gap from GadgetNavigator, and the difference is the index into
  // m_GadgetPlaces. An id outside them gets a default place instead of reading past the array.
  return id >= GadgetNavigator && id <= GadgetTextOverlay ? m_GadgetPlaces[id - GadgetNavigator] : SGadgetPlace();
}

namespace {

// A gadget's place by its position (1 to 4 the corners, each with its own
// top-left point); false, hidden, for any other position.
bool PIPWndPlaceAt(int position, const CPoint (&corners)[4], CSize size, VXPIPWnd::SGadgetPlace& place) {
  place.visible = position >= VXPIPWnd::TopLeft && position <= VXPIPWnd::BottomRight;
  // The array is in the order top left, top right, bottom left, bottom right, matching positions 1
  // to 4. A hidden gadget keeps its size but lies at 0, 0.
  place.rect = CRect(place.visible ? corners[position - 1] : CPoint(0, 0), size);
  return place.visible;
}

}  // namespace

void VXPIPWnd::LayoutGadgets(bool bRefresh) {
  const CRect area = GetImageRect();
  const int W = m_pDisplay->HasImage() ? m_pDisplay->Width() : 0;
  const int H = m_pDisplay->HasImage() ? m_pDisplay->Height() : 0;
  const int right = static_cast<int>(area.right), bottom = static_cast<int>(area.bottom);
  // The navigator: a fifth of the area at least 40 pixels, in the image's
  // proportions; 15 and 10 pixels where the histogram keeps 16.
  CSize size(std::max(40, static_cast<int>(0.2 * area.Width())), std::max(40, static_cast<int>(0.2 * area.Height())));
  if (W > 0 && H > 0) {
    // The side that is too long for the image's proportions is shortened. An area of 800 by 600
    // starts with 160 by 120; for an image of 4000 by 2000 the width 160 needs a height of 80
    // only, so the navigator is 160 by 80.
    if (::MulDiv(size.cx, H, W) < size.cy)
      size.cy = ::MulDiv(size.cx, H, W);
    else
      size.cx = ::MulDiv(size.cy, W, H);
  }
  const CPoint navigatorCorners[4] = {CPoint(16, 16), CPoint(right - size.cx - 15, 16),
                                      CPoint(10, bottom - size.cy - 16),
                                      CPoint(right - size.cx - 16, bottom - size.cy - 16)};
  SGadgetPlace& navigator = m_GadgetPlaces[0];
  PIPWndPlaceAt(m_Config.navigatorPosition, navigatorCorners, size, navigator);
  const bool wholeVisible =
      (m_nScaleMode & FitToWindow) || (m_Scale * W < area.Width() && m_Scale * H < area.Height());
  // A navigator has no use while the whole picture can be seen, whatever position is configured.
  if (wholeVisible) navigator.visible = false;
  const int histogramWidth = std::max(100, static_cast<int>(area.Width()) / 6);
  // Three quarters as high as wide, divided first in whole numbers: an area 800 wide gives 133,
  // and 133 / 4 * 3 is 99.
  const CSize histogramSize(histogramWidth, (histogramWidth / 4) * 3);
  const CPoint histogramCorners[4] = {CPoint(16, 16), CPoint(right - histogramSize.cx - 16, 16),
                                      CPoint(16, bottom - histogramSize.cy - 16),
                                      CPoint(right - histogramSize.cx - 16, bottom - histogramSize.cy - 16)};
  PIPWndPlaceAt(m_Config.histogramPosition, histogramCorners, histogramSize, m_GadgetPlaces[1]);
  SGadgetPlace& overlay = m_GadgetPlaces[2];
  // The overlay spans the picture's width and starts at its top left, so CalcRects has to have set
  // m_RenderRect before. Its height is not decided here.
  overlay.rect = CRect(m_RenderRect.TopLeft(), CSize(m_RenderRect.Width(), overlay.rect.Height()));
  overlay.visible = m_Config.showTextOverlay;
  ApplyGadgetPlaces(bRefresh);
}

void VXPIPWnd::ApplyGadgetPlaces(bool bRefresh) {
  // Before OnCreate the list is empty and the call just leaves the places in m_GadgetPlaces for
  // later.
  for (const auto& gadget : m_Gadgets) {
    if (bRefresh) gadget->Refresh();
    const SGadgetPlace& place = m_GadgetPlaces[gadget->ID() - GadgetNavigator];
    gadget->Show(place.visible);
    gadget->SetPosition(place.rect.left, place.rect.top);
    // The text overlay keeps the height its text gives it.
    if (gadget->ID() != GadgetTextOverlay)
      gadget->SetSize(place.rect.Width(), place.rect.Height());
    else
      gadget->SetSize(place.rect.Width(), std::max(0, static_cast<int>(gadget->GetRect().Height())));
  }
}

void VXPIPWnd::CreateAlphaBk() {
  if (!m_pDisplay->HasImage() || !m_Config.alphaBackground || !PIPWndHasTransparency(*m_pDisplay)) {
    // An empty board tells ComposeOverAlphaBk to leave the display picture alone.
    m_pAlphaBk->Unload();
    return;
  }
  const int w = m_pDisplay->Width();
  const int h = m_pDisplay->Height();
  // The pattern depends on the size alone, so a board of the same size is used again.
  if (m_pAlphaBk->HasImage() && m_pAlphaBk->Width() == w && m_pAlphaBk->Height() == h) return;
  if (!m_pAlphaBk->Create(w, h, 24, COLORREF(0xFFFFFF))) return;
  // White with grey squares of 10 pixels, offset by one square on every
  // other row; one plane serves the three channels.
  constexpr int kSquare = 10;
  VXBlob plane;
  plane.Create(static_cast<UINT>(w) * static_cast<UINT>(h));
  plane.Fill(0xFF);
  BYTE* pixels = plane.Buffer();
  for (int y = 0; y < h; ++y) {
    const int row = y / kSquare;
    // On even rows of squares the grey starts at x = 10, then 30, 50; on odd rows at 0, 20, 40.
    // The last square is cut at the right edge so that it does not run into the next line of
    // pixels.
    for (int x = (row % 2 == 0) ? kSquare : 0; x < w; x += 2 * kSquare)
      std::fill(pixels + static_cast<size_t>(y) * w + x, pixels + static_cast<size_t>(y) * w + std::min(w, x + kSquare),
                BYTE(0xCC));
  }
  if (!m_pAlphaBk->SetImageChannels(&plane, &plane, &plane, nullptr, true)) m_pAlphaBk->Unload();
}

// Serves both WM_PAINT and printing into a foreign DC. The layers go into the buffer from the back
// to the front: background, image, zoom or crop marks, grid, loupe, gadgets, hint; a single copy
// at the end keeps the steps from being seen.
void VXPIPWnd::DoPaint(CDC* pDC) {
  try {
    const CRect area = GetImageRect();
    if (area.IsRectEmpty()) return;
    VXGUIOffScreenDC buffer(pDC, area);
    CDC* dc = buffer.DC();
    dc->FillSolidRect(&area, m_Config.backgroundColor);
    // Keeps a rendering from changing the display picture or its rectangles while they are drawn;
    // a paint that arrives during one waits here.
    CSingleLock lock(&m_Lock, TRUE);
    if (m_pDisplay->HasImage() && !m_RenderRect.IsRectEmpty() && !m_SourceRect.IsRectEmpty()) {
      CRect source = m_SourceRect;
      source.IntersectRect(&source, CRect(0, 0, m_pDisplay->Width(), m_pDisplay->Height()));
      DrawImage(dc, *m_pDisplay, m_RenderRect, source);
      if (m_Config.tool == ToolZoom && m_nMouseState == 1) DrawZoomRect(dc);
      if (m_Config.tool == ToolCrop && m_pCropWnd) m_pCropWnd->Paint(dc);
    }
    if (m_Config.showGrid) DrawGrid(dc);
    if (LoupeWanted()) {
      CPoint cursor;
      ::GetCursorPos(&cursor);
      // GetCursorPos answers in screen coordinates, while the loupe works in those of the client
      // area.
      ScreenToClient(&cursor);
      DrawLoupe(dc, cursor);
    }
    // The text overlay is left out while fast rendering or a left-button
    // drag runs.
    const bool skipOverlay = m_bFastRender || m_nMouseState != 0;
    for (const auto& gadget : m_Gadgets)
      if (gadget->IsVisible() && !(skipOverlay && gadget->ID() == GadgetTextOverlay)) gadget->Draw(dc);
    DrawHint(dc);
    buffer.BitBlt(pDC, area.left, area.top, area.Width(), area.Height(), area.left, area.top);
  } catch (...) {
    // A paint that fails leaves the window as it was.
  }
}

bool VXPIPWnd::DrawImage(CDC* pDC, VXPIP& image, const CRect& target, const CRect& source) {
  if (!image.HasImage() || target.IsRectEmpty() || source.IsRectEmpty()) return false;
  const BITMAPINFO* info = image.GetDIBBitmapInfo();
  BYTE* bits = image.GetDIBBitsPtr();
  // DrawDib is tried first, with halftone scaling; a null context, a picture without DIB data or a
  // refused format leads on to the slower path below.
  if (m_hDrawDib && info && bits &&
      ::DrawDibDraw(m_hDrawDib, pDC->GetSafeHdc(), target.left, target.top, target.Width(), target.Height(),
                    const_cast<LPBITMAPINFOHEADER>(&info->bmiHeader), bits, source.left, source.top, source.Width(),
                    source.Height(), DDF_HALFTONE))
    return true;
  // Depths DrawDib does not take are drawn by the image layer.
  return image.AlphaBlend(pDC, target.left, target.top, target.Width(), target.Height(), source.left, source.top,
                          source.Width(), source.Height(), 255, false);
}

void VXPIPWnd::CreateBlendingImage(VXPIP& target, VXPIP& image) {
  if (!image.HasImage() || m_RenderRect.IsRectEmpty()) return;
  HDC hdc = target.GetPIPDC();
  if (!hdc) return;
  CDC dc;
  dc.Attach(hdc);
  // Uses the rectangles in force at the time of the call, so the old picture must be drawn before
  // they change and the new one after. What lies outside keeps the colour the target was created
  // with.
  DrawImage(&dc, image, m_RenderRect, m_SourceRect);
  dc.Detach();
  target.ReleasePIPDC(hdc);
}

void VXPIPWnd::CrossFade(const VXPIP& oldPicture, const VXPIP& newPicture) {
  VXPIP frame;
  if (!frame.Create(oldPicture.Width(), oldPicture.Height(), 24, COLORREF(0))) return;
  // Seven steps, c from 32 to 224. The old picture is laid over black with 255 - c and the new one
  // over that with c: at c = 64 that is 191 and 64. The fade stops short of 255, and the repaint
  // that follows in OnThreadMessage shows the new picture in full.
  for (int c = 32; c <= 224; c += 32) {
    HDC hdc = frame.GetPIPDC();
    if (!hdc) return;
    CDC dc;
    dc.Attach(hdc);
    dc.FillSolidRect(&m_RenderRect, COLORREF(0));
    oldPicture.AlphaBlend(&dc, 0, 0, static_cast<BYTE>(255 - c), false);
    newPicture.AlphaBlend(&dc, 0, 0, static_cast<BYTE>(c), false);
    dc.Detach();
    if (!frame.ReleasePIPDC(hdc)) return;
    ShowFadeFrame(frame);
  }
}

void VXPIPWnd::ShowFadeFrame(const VXPIP& frame) {
  // Draws straight into the window instead of through WM_PAINT, as paint messages are not handled
  // while the fade's loop runs.
  CDC* dc = GetDC();
  if (!dc) return;
  frame.BitBlt(dc, 0, 0, 0, 0, 0, 0);
  ReleaseDC(dc);
}

void VXPIPWnd::DrawGrid(CDC* pDC) {
  if (m_RenderRect.IsRectEmpty()) return;
  // The step is at least 1, because a step of 0 would keep the loops below from ending: 40 image
  // pixels at scale 0.01 round to 0. The lines are counted from the image's own origin, so they
  // move with the picture when it is scrolled.
  const int stepX = std::max(1, static_cast<int>(m_Scale * m_Config.gridSize.cx + 0.5));
  const int stepY = std::max(1, static_cast<int>(m_Scale * m_Config.gridSize.cy + 0.5));
  const CRect& r = m_RenderRect;
  // Lines of one pixel: filled as one-pixel rectangles, as a solid pen of
  // width 1 draws them.
  for (int y = static_cast<int>(r.top - m_Scale * m_SourceRect.top); y < r.bottom; y += stepY)
    if (y >= r.top) pDC->FillSolidRect(r.left, y, r.Width(), 1, m_Config.gridColor);
  for (int x = static_cast<int>(r.left - m_Scale * m_SourceRect.left); x < r.right; x += stepX)
    if (x >= r.left) pDC->FillSolidRect(x, r.top, 1, r.Height(), m_Config.gridColor);
}

bool VXPIPWnd::LoupeWanted() const {
  // A negative GetKeyState means that the key is down: the loupe shows while the left button is
  // held in this window and Shift is not.
  return m_pSource->HasImage() && m_Config.showLoupe && m_nMouseState == 1 && ::GetKeyState(VK_LBUTTON) < 0 &&
         ::GetKeyState(VK_SHIFT) >= 0 && m_nSpacePanTool == 0;
}

namespace {

// The loupe's round shape on its picture: transparent outside the inscribed
// circle, the outline's ring in the outline colour inside it.
bool PIPWndRoundLoupe(VXPIP& loupe) {
  const int s = loupe.Width();
  VXBlob red, green, blue, mask;
  if (!loupe.GetImageChannels(&red, &green, &blue, nullptr)) return false;
  // One mask byte per pixel; the loupe has to be square, as its width is used for both sides.
  mask.Create(static_cast<UINT>(s) * static_cast<UINT>(s));
  const double r = s / 2.0;
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      const size_t i = static_cast<size_t>(y) * s + x;
      // Measured from the pixel's centre, hence the 0.5. For a loupe of 300 the radius is 150, and
      // the outline covers distances above 148 up to 150.
      const double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
      mask.Buffer()[i] = d <= r ? 0xFF : 0;
      if (d <= r && d > r - kPIPWndLoupeOutlineWidth) {
        red.Buffer()[i] = GetRValue(kPIPWndLoupeOutline);
        green.Buffer()[i] = GetGValue(kPIPWndLoupeOutline);
        blue.Buffer()[i] = GetBValue(kPIPWndLoupeOutline);
      }
    }
  if (!loupe.SetImageChannels(&red, &green, &blue, &mask, true)) return false;
  // The blend takes colours already multiplied by their alpha; otherwise the corners outside the
  // circle would still add their colour.
  loupe.SetPreMultiplyAlpha(true);
  return true;
}

}  // namespace

void VXPIPWnd::DrawLoupe(CDC* pDC, CPoint cursor) {
  const int s = m_Config.loupeSize;
  // No loupe when it would be as large as the picture in either direction, or when the cursor is
  // beside the picture.
  if (!m_pDisplay->HasImage() || s >= m_pDisplay->Width() || s >= m_pDisplay->Height() ||
      !m_RenderRect.PtInRect(cursor))
    return;
  // A copy, since the conversion changes the point in place and the cursor's window position is
  // needed again for placing the loupe.
  CPoint p = cursor;
  if (!MouseCoordsToImageCoord(p)) return;
  // The side of the image square to be magnified: a loupe of 300 at scale 2.0 shows 150 image
  // pixels, at scale 1.0 all 300 at their own size.
  const int n = static_cast<int>(s / m_Config.loupeScale + 0.5);
  VXPIP loupe;
  // The ground is a lighter shade of the background, so the loupe stands out where its square
  // reaches past the image.
  if (!loupe.Create(s, s, 24, CRKPaintManager::LightenColor(m_Config.backgroundColor, 32))) return;
  HDC hdc = loupe.GetPIPDC();
  if (!hdc) return;
  {
    CDC dc;
    dc.Attach(hdc);
    // The source square may reach past the image: only its part inside is
    // drawn, at its place in the magnified square.
    DrawImage(&dc, *m_pDisplay, CRect(0, 0, s, s), CRect(CPoint(p.x - n / 2, p.y - n / 2), CSize(n, n)));
    dc.Detach();
  }
  if (!loupe.ReleasePIPDC(hdc)) return;
  const CPoint corner(cursor.x - s / 2, cursor.y - s / 2);
  if (m_Config.loupeShape == 1) {
    // When the round shape cannot be made no loupe is drawn at all, rather than a square one.
    if (PIPWndRoundLoupe(loupe)) loupe.AlphaBlend(pDC, corner.x, corner.y, 255, true);
    return;
  }
  loupe.BitBlt(pDC, corner.x, corner.y, 0, 0, 0, 0);
  const int w = kPIPWndLoupeOutlineWidth;
  pDC->FillSolidRect(corner.x, corner.y, s, w, kPIPWndLoupeOutline);
  pDC->FillSolidRect(corner.x, corner.y + s - w, s, w, kPIPWndLoupeOutline);
  pDC->FillSolidRect(corner.x, corner.y, w, s, kPIPWndLoupeOutline);
  pDC->FillSolidRect(corner.x + s - w, corner.y, w, s, kPIPWndLoupeOutline);
}

void VXPIPWnd::DrawZoomRect(CDC* pDC) {
  // Without a DC from the caller the outline goes directly onto the window; a DC obtained here is
  // also released here.
  CDC* dc = pDC ? pDC : GetDC();
  if (!dc) return;
  // The drawing layer's inverting outline: every second pixel of the edge,
  // so that a second drawing takes it away.
  CRect rect = m_ZoomRect;
  // A drag to the left or upwards gives a rectangle with swapped edges, which is put in order
  // first.
  rect.NormalizeRect();
  // The rectangle is kept in coordinates of the whole scaled image. With the origin at image pixel
  // 100 and a scale of 2.0 it moves by -200 to its place in the window.
  rect.OffsetRect(-static_cast<int>(m_RenderOrigin.x * m_Scale), -static_cast<int>(m_RenderOrigin.y * m_Scale));
  dc->DrawFocusRect(&rect);
  if (!pDC) ReleaseDC(dc);
}

void VXPIPWnd::DrawHint(CDC*) {}

void VXPIPWnd::OnPaint() {
  CPaintDC dc(this);
  DoPaint(&dc);
}

void VXPIPWnd::OnPrintClient(CDC* pDC, UINT) { DoPaint(pDC); }

void VXPIPWnd::Clear() {
  AbortRendering();
  CSingleLock lock(&m_Lock, TRUE);
  if (m_pLoader) m_pLoader->Cancel();
  RemoveLoaderMessages();
  // Paints the shown picture over but keeps its size, and with it the scale and the scroll range.
  // m_pSource is left alone, so the next rendering brings the image back.
  if (m_pDisplay->HasImage()) m_pDisplay->Fill(m_Config.backgroundColor);
  CalcRects();
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void VXPIPWnd::Reset() {
  AbortRendering();
  CSingleLock lock(&m_Lock, TRUE);
  if (m_pLoader) m_pLoader->Cancel();
  RemoveLoaderMessages();
  // Unlike Clear this drops the shown picture altogether: CalcRects then leaves both rectangles
  // empty and DoPaint draws no image. m_pSource stays here too.
  m_pDisplay->Unload();
  CalcRects();
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void VXPIPWnd::UpdateLayout() {
  // With the status bar: its height once, then along the bottom at full width.
  if (m_bShowStatusBar && m_pStatusBar && m_pStatusBar->GetSafeHwnd() && GetSafeHwnd()) {
    // Zero means not measured yet. Once set, the height is kept, and GetImageRect takes the same
    // value off the image area.
    if (m_nStatusBarHeight == 0) m_nStatusBarHeight = CalcStatusBar();
    CRect client;
    GetClientRect(&client);
    m_pStatusBar->MoveWindow(0, client.bottom - m_nStatusBarHeight, client.Width(), m_nStatusBarHeight);
  }
  if (m_Config.tool == ToolCrop && m_pCropWnd && GetSafeHwnd()) {
    CRect client;
    GetClientRect(&client);
    // The crop window is told the new size through a WM_SIZE made up here, with the status bar's
    // height already taken off so that it covers the image area only.
    MSG size{m_hWnd, WM_SIZE, 0, MAKELPARAM(client.Width(), std::max(0, static_cast<int>(client.Height()) - m_nStatusBarHeight)), 0, {}};
    m_pCropWnd->RelayEvent(&size);
  }
  SetScaleMode(m_nScaleMode);
  CalcRects();
  LayoutGadgets(false);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void VXPIPWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  UpdateLayout();
}

void VXPIPWnd::DoSend(EMsg code, SMsgParams& params) {
  CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
  // A window without a parent has nobody to tell, and the message is dropped.
  if (!parent || !::IsWindow(parent->GetSafeHwnd())) return;
  params.pWnd = this;
  // SendMessage returns only after the parent has handled the message, so params can live on the
  // caller's stack; the parent must not keep the pointer.
  parent->SendMessage(m_RegMsg, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(&params));
}

// Code 1 of the navigator: the point of the scaled image becomes the origin.
LRESULT VXPIPWnd::OnGadgetMessage(WPARAM, LPARAM lParam) {
  const auto* params = reinterpret_cast<const SGadgetMsgParams*>(lParam);
  // Answers 0 for a missing record or any other code, and 1 once the scrolling has been done.
  if (!params || params->code != VXPIPWndGadget::kScrollCode) return 0;
  ScrollPos(params->x, params->y, true, true);
  Invalidate(FALSE);
  return 1;
}
