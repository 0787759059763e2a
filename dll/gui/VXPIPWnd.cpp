#include "gui/VXPIPWnd.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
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
#include "ui/WinUser.h"

namespace {

constexpr WORD kPIPWndConfigVersion = 1;
constexpr int kLoupeSizeMin = 100;
constexpr int kLoupeSizeMax = 800;
constexpr double kLoupeScaleMin = 1.0;
constexpr double kLoupeScaleMax = 5.0;
constexpr UINT kStatusBarId = 200;
constexpr int kLoaderPriority = -1;  // below normal
constexpr UINT_PTR kTimerAutoScroll = 1;
constexpr UINT_PTR kTimerRender = 2;
constexpr UINT_PTR kTimerHint = 3;

int PIPWndGadgetPosition(int value) {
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
    if (message == VXPILoaderDelegate::MSG) {
      CWnd* parent = GetParent();
      if (parent) return parent->SendMessage(message, wParam, lParam);
      if (wParam == VXPILoaderDelegate::Finished) delete reinterpret_cast<VXPILoaderDelegate::SLoaderResult*>(lParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

COLORREF PIPWndReadColor(CRKFile* pFile) {
  UINT value = 0;
  *pFile >> value;
  return COLORREF(value);
}

}  // namespace

const UINT VXPIPWnd::m_RegMsg = ::RegisterWindowMessageW(u"VXPIPWndMsg");
const UINT VXPIPWnd::m_GadgetMsg = ::RegisterWindowMessageW(u"VXGadgetMsg");

// ---- configuration

VXPIPWnd::SConfig::SConfig() : loaderSize(0, 0), textOverlayMargins(0, 0, 0, 0), gridSize(0, 0) { Reset(); }

void VXPIPWnd::SConfig::Reset() {
  navigatorPosition = BottomRight;
  histogramPosition = BottomLeft;
  alphaBackground = true;
  backgroundColor = COLORREF(0x303030);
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
  gridColor = COLORREF(0xC080C0);
  showClipping = false;
  grayscale = false;
  autoEnhance = false;
  sharpen = false;
  sharpenStrength = 4;
}

void VXPIPWnd::SConfig::ReadFields(CRKFile* pFile) {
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
  loupeSize = std::clamp(PIPWndReadInt(pFile), kLoupeSizeMin, kLoupeSizeMax);
  double scale = 0.0;
  *pFile >> scale;
  // A NaN fails both comparisons and takes the lower bound.
  loupeScale = scale >= kLoupeScaleMin ? std::min(scale, kLoupeScaleMax) : kLoupeScaleMin;
  *pFile >> textOverlayExpr >> showTextOverlay >> textOverlayMargins;
  textOverlayColor = PIPWndReadColor(pFile);
  textOverlayBackColor = PIPWndReadColor(pFile);
  *pFile >> textOverlayBackAlpha >> textOverlayAlpha >> colorManagement >> loaderOption1 >> loaderOption2 >> showGrid;
  CSize grid;
  *pFile >> grid;
  gridSize = CSize(std::max(1, static_cast<int>(grid.cx)), std::max(1, static_cast<int>(grid.cy)));
  gridColor = PIPWndReadColor(pFile);
  *pFile >> showClipping >> grayscale >> autoEnhance >> sharpen >> sharpenStrength;
}

void VXPIPWnd::SConfig::WriteFields(CRKFile* pFile) const {
  *pFile << navigatorPosition << histogramPosition << alphaBackground << UINT(backgroundColor) << UINT(cropShadeColor)
         << cropShadeAlpha << reserved1 << previewFirst << useLowResImage << reserved2 << loaderSize << transition
         << reserved3 << tool << linkedWindows << showLoupe << loupeShape << loupeSize << loupeScale
         << textOverlayExpr << showTextOverlay << textOverlayMargins << UINT(textOverlayColor) << UINT(textOverlayBackColor)
         << textOverlayBackAlpha << textOverlayAlpha << colorManagement << loaderOption1 << loaderOption2 << showGrid
         << gridSize << UINT(gridColor) << showClipping << grayscale << autoEnhance << sharpen << sharpenStrength;
}

bool VXPIPWnd::SConfig::Load(CRKFile* pFile) {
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
  if (m_pWnd) m_pWnd->m_Lock.Lock();
}

VXPIPWnd::RenderPipelineAccessor::~RenderPipelineAccessor() {
  if (!m_pWnd) return;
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
  if (m_pPipeline) m_pPipeline->Abort();
  VXDelegate::Kill();
}

// ---- the window

BEGIN_MESSAGE_MAP(VXPIPWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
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
  VXRenderPipeline& pipeline = *m_pPipeline;
  pipeline.Append(new VXRPOpRotate, true);
  pipeline.Append(new VXRPOpCrop, true);
  auto* colorManagement = new VXRPOpICC;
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
}

VXPIPWnd::~VXPIPWnd() {
  // A window destroyed without OnDestroy (never created) still stops its
  // threads; both waits are bounded and free nothing a thread still uses.
  StopWorker(std::move(m_pRenderDelegate), nullptr, kRenderWorkerWaitMs, false);
  StopLoader();
  delete m_pStatusBar;
  delete m_pCropWnd;
  delete m_pAlphaBk;
  delete m_pDisplay;
  delete m_pCache;
  delete m_pSource;
}

void VXPIPWnd::StopWorker(std::shared_ptr<VXDelegate> worker, std::shared_ptr<CWnd> keepAlive, DWORD milliseconds,
                          bool cancelLoad) {
  if (!worker) return;
  if (cancelLoad) static_cast<VXPILoaderDelegate*>(worker.get())->Cancel();
  if (worker->KillAndWait(milliseconds)) return;
  // Still running after the bounded wait (a plug-in busy with a large
  // file): the thread keeps what it uses until it has ended.
  std::thread([held = std::move(worker), also = std::move(keepAlive)] { held->WaitForThreadEnd(INFINITE); })
      .detach();
}

void VXPIPWnd::StopLoader() {
  std::shared_ptr<VXPILoaderDelegate> loader = std::move(m_pLoader);
  std::shared_ptr<CWnd> relay = std::move(m_pLoaderRelay);
  if (relay && relay->GetSafeHwnd()) {
    // Closed first, so that a thread that outlives the wait posts nothing
    // more; the records already queued are freed here.
    MSG msg;
    while (::PeekMessageW(&msg, relay->GetSafeHwnd(), VXPILoaderDelegate::MSG, VXPILoaderDelegate::MSG, PM_REMOVE))
      if (msg.wParam == VXPILoaderDelegate::Finished)
        delete reinterpret_cast<VXPILoaderDelegate::SLoaderResult*>(msg.lParam);
    relay->DestroyWindow();
  }
  StopWorker(std::move(loader), std::move(relay), kThreadStopWaitMs, true);
}

BOOL VXPIPWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL VXPIPWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL;
  return CWnd::PreCreateWindow(cs);
}

int VXPIPWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  CTZLogfileMethodTracker track(m_pLog, 5, u"VXPIPWnd::OnCreate", __LINE__, u"VXPIPWnd");
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // The status bar, the crop frame and the gadgets join here once they are
  // part of the library.
  m_pLoaderRelay = std::make_shared<VXPIPWndLoaderRelay>();
  if (!m_pLoaderRelay->Create(nullptr, u"", WS_CHILD, CRect(0, 0, 0, 0), this, 0)) return -1;
  m_pLoader = std::make_shared<VXPILoaderDelegate>(nullptr, m_pLoaderRelay.get());
  m_pLoader->BeginInvoke(kLoaderPriority, false);
  m_pRenderDelegate = std::make_shared<VXPIPWndRenderDelegate>(this, m_pPipeline);
  SetConfig(m_Config);
  return 0;
}

void VXPIPWnd::OnDestroy() {
  CTZLogfileMethodTracker track(m_pLog, 5, u"VXPIPWnd::OnDestroy", __LINE__, u"VXPIPWnd");
  // The cursor is clipped only by the mouse tools, which are not part of
  // the window yet.
  m_bCursorClipped = false;
  if (m_pRenderDelegate) m_pRenderDelegate->Kill();
  StopWorker(std::move(m_pRenderDelegate), nullptr, kThreadStopWaitMs, false);
  CSingleLock lock(&m_Lock, TRUE);
  ::KillTimer(m_hWnd, kTimerAutoScroll);
  ::KillTimer(m_hWnd, kTimerRender);
  ::KillTimer(m_hWnd, kTimerHint);
  StopLoader();
  for (CWnd* gadget : m_Gadgets) {
    try {
      delete gadget;
    } catch (...) {
      // one gadget's failure does not keep the others
    }
  }
  m_Gadgets.clear();
  CWnd::OnDestroy();
}

BOOL VXPIPWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void VXPIPWnd::SetConfig(const SConfig& config) {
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
  ApplyUSMConfig();
}

void VXPIPWnd::ApplyUSMConfig() {
  auto* op = static_cast<VXRPOpUSM*>(m_pPipeline->GetOperation(OpUSM));
  if (!op) return;
  op->m_nMode = 0;
  op->Enabled() = m_Config.sharpen;
  if (!op->Enabled()) return;
  const int strength = static_cast<int>(std::max(1.0, std::min(10.0, m_Config.sharpenStrength * m_Scale)));
  op->m_dRadius = strength * 0.5;
  op->m_nThreshold = static_cast<BYTE>(strength <= 5 ? 2 : 10);
  // The operation's amount is 8-bit: the strongest steps all take its top.
  op->m_nAmount = static_cast<BYTE>(std::min(strength * 50, 255));
}

VXRenderPipelineOperation* VXPIPWnd::GetRotateOp() const { return m_pPipeline->GetOperation(OpRotate); }

void VXPIPWnd::UpdateRenderPipeline(bool) { m_pPipeline->IsAborted(); }

void VXPIPWnd::UpdateRenderPipelineMT() {
  CSingleLock lock(&m_Lock, TRUE);
  UpdateRenderPipeline(true);
}

void VXPIPWnd::DoSend(EMsg code, SMsgParams& params) {
  CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
  if (!parent || !::IsWindow(parent->GetSafeHwnd())) return;
  params.pWnd = this;
  parent->SendMessage(m_RegMsg, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(&params));
}

LRESULT VXPIPWnd::OnThreadMessage(WPARAM wParam, LPARAM lParam) {
  // The loader's finished record is the receiver's to free.
  if (wParam == VXPILoaderDelegate::Finished) delete reinterpret_cast<VXPILoaderDelegate::SLoaderResult*>(lParam);
  return 0;
}

LRESULT VXPIPWnd::OnGadgetMessage(WPARAM, LPARAM) { return 0; }

LRESULT VXPIPWnd::OnPIPWndMessage(WPARAM, LPARAM) { return 0; }
