// CRKDXWnd's device resources and frames: the swap chain on the cache's
// device, and Render's steps from the background to the present.
#include <algorithm>
#include <cmath>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXNLSLocale.h"
#include "com/ComError.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/viewer/RKDXCacheManagerLoaderDelegate.h"
#include "src/app/viewer/RKDXWnd.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

CTZLLogfile* DXRenderLog() { return COrvidaApp::CurrentLog(); }

// Turns a failure code into a _com_error, which the public steps catch and hand to SetLastError.
// Success codes other than S_OK pass.
void DXRenderCheck(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}

// Unlocks the looked-up item on every way out of a frame, so that neither
// the loader nor a purge finds it held by the UI thread for good.
class DXRenderItemLock {
 public:
  // Takes an item whose lock is already held, or null, for which nothing is unlocked.
  explicit DXRenderItemLock(CRKDXCacheManager::ItemPtr item) : m_item(std::move(item)) {}
  ~DXRenderItemLock() {
    if (m_item) m_item->Unlock();
  }
  // A copy would unlock the same item a second time.
  DXRenderItemLock(const DXRenderItemLock&) = delete;
  DXRenderItemLock& operator=(const DXRenderItemLock&) = delete;

 private:
  CRKDXCacheManager::ItemPtr m_item;
};

// Without a resource manager the text is empty, and RenderStatus then draws nothing.
CString DXRenderText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// Each call makes a new format, so a caller may set its alignment without changing the text of
// another overlay.
IDWriteTextFormatPtr DXRenderFormat(IDWriteFactory* factory, float size) {
  IDWriteTextFormatPtr format;
  DXRenderCheck(factory->CreateTextFormat(u"Verdana", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                          DWRITE_FONT_STRETCH_NORMAL, size, u"en-us", &format));
  return format;
}

ID2D1SolidColorBrushPtr DXRenderBrush(ID2D1DeviceContext* context, float r, float g, float b, float a) {
  ID2D1SolidColorBrushPtr brush;
  DXRenderCheck(context->CreateSolidColorBrush(D2D1::ColorF(r, g, b, a), &brush));
  return brush;
}

// Appends to the text: 7, 12 and 15 become "7, 12, 15", and an empty list adds nothing.
void DXRenderIds(CString& text, const std::vector<UINT>& ids) {
  for (size_t i = 0; i < ids.size(); ++i) text.AppendFormat(i ? u", %lu" : u"%lu", static_cast<UINT>(ids[i]));
}

}  // namespace

// ---- device resources

bool CRKDXWnd::InitFactories() {
  // The error is cleared first, and only a COM error sets it again. After any other exception the
  // method answers false with the code still S_OK, and the log alone has the cause.
  CTZLogfileMethodTracker tracker(DXRenderLog(), 5, u"CRKDXWnd::InitFactories", __LINE__, RK_SOURCE_FILE);
  SetLastError(nullptr);
  try {
    m_writeFactory = nullptr;
    DXRenderCheck(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, &m_writeFactory));
    return true;
  } catch (const _com_error& e) {
    SetLastError(&e);
  } catch (...) {
    if (CTZLLogfile* log = DXRenderLog()) log->AddCurrentException(__LINE__, u"RKDXWnd");
  }
  return false;
}

// Makes no swap chain itself: it drops the old one, and the next Render finds none and calls
// CreateDeviceResources. The DPI read here sizes the status text in RenderStatus.
bool CRKDXWnd::InitD2D() {
  CTZLogfileMethodTracker tracker(DXRenderLog(), 5, u"CRKDXWnd::InitD2D", __LINE__, RK_SOURCE_FILE);
  SetLastError(nullptr);
  if (!m_writeFactory && !InitFactories()) return false;
  DiscardDeviceResources();
  CClientDC dc(this);
  m_dpiX = dc.GetDeviceCaps(LOGPIXELSX);
  m_dpiY = dc.GetDeviceCaps(LOGPIXELSY);
  return true;
}

// Builds the chain from the cache's device to the window: adapter, factory, swap chain, back
// buffer, and a bitmap over that buffer as the target of the cache's drawing context. Render calls
// it when there is no swap chain. On failure both members are null again, so the next frame tries
// once more.
bool CRKDXWnd::CreateDeviceResources() {
  CTZLogfileMethodTracker tracker(DXRenderLog(), 50, u"CRKDXWnd::CreateDeviceResources", __LINE__, RK_SOURCE_FILE);
  SetLastError(nullptr);
  // Comes before the device is tested, since the old swap chain and target belong to the device
  // that may be replaced below.
  DiscardDeviceResources();
  if (!m_cache || !GetSafeHwnd()) return false;
  try {
    // A lost device is the cache's to make again first (which empties it);
    // the image shown is then loaded anew.
    if (m_cache->GetD3DDevice() && FAILED(m_cache->GetD3DDevice()->GetDeviceRemovedReason())) {
      if (!m_cache->RecreateDeviceResources()) return false;
      // The retry is posted, not called, because this code can run inside Render; the load then
      // starts from the message loop. Until then the state makes the frame show the loading text.
      if (m_currentId && m_state == eStateReady) {
        m_state = eStateLoading;
        PostMessageW(GetSafeHwnd(), WM_TIMER, eTimerRetry, 0);
      }
    }
    DXGI_SWAP_CHAIN_DESC1 desc{};
    // A width and height of 0 make DXGI take the size of the window's client area.
    desc.Width = 0;
    desc.Height = 0;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.Stereo = FALSE;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.Scaling = DXGI_SCALING_STRETCH;
    // The flag for GDI access does not go with the flip swap effects, so RenderGdi depends on this
    // blit one.
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    desc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    desc.Flags = m_gdiCompatible ? DXGI_SWAP_CHAIN_FLAG_GDI_COMPATIBLE : 0;
    IDXGIDevice* dxgiDevice = m_cache->GetDXGIDevice();
    ID2D1DeviceContext* context = m_cache->GetDrawingContext();
    if (!dxgiDevice || !context) _com_issue_error(D2DERR_NOT_INITIALIZED);
    IDXGIAdapterPtr adapter;
    DXRenderCheck(dxgiDevice->GetAdapter(&adapter));
    IDXGIFactory2Ptr factory;
    DXRenderCheck(adapter->GetParent(&factory));
    DXRenderCheck(factory->CreateSwapChainForHwnd(m_cache->GetD3DDevice(), GetSafeHwnd(), &desc, nullptr, nullptr,
                                                  &m_swapChain));
    // A raw pointer, released before the result is checked, because the check may throw. A latency
    // of 1 keeps at most one frame waiting, so panning and zooming follow the mouse closely. A
    // device without this interface goes on with its default.
    IDXGIDevice1* device1 = nullptr;
    if (SUCCEEDED(dxgiDevice->QueryInterface(&device1))) {
      const HRESULT latency = device1->SetMaximumFrameLatency(1);
      device1->Release();
      DXRenderCheck(latency);
    }
    IDXGISurfacePtr buffer;
    DXRenderCheck(m_swapChain->GetBuffer(0, &buffer));
    // A swap chain buffer can be a target but not a source for drawing, which the second option
    // declares. The GDI option has to agree with the swap chain's flag, or GetDC in RenderGdi
    // fails.
    D2D1_BITMAP_OPTIONS options = D2D1_BITMAP_OPTIONS(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW);
    if (m_gdiCompatible) options = D2D1_BITMAP_OPTIONS(options | D2D1_BITMAP_OPTIONS_GDI_COMPATIBLE);
    const D2D1_BITMAP_PROPERTIES1 properties = D2D1::BitmapProperties1(
        options, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 0.0f, 0.0f);
    DXRenderCheck(context->CreateBitmapFromDxgiSurface(buffer, &properties, &m_targetBitmap));
    context->SetTarget(m_targetBitmap);
    return true;
  } catch (const _com_error& e) {
    SetLastError(&e);
  } catch (...) {
    if (CTZLLogfile* log = DXRenderLog()) log->AddCurrentException(__LINE__, u"RKDXWnd");
  }
  m_targetBitmap = nullptr;
  m_swapChain = nullptr;
  return false;
}

// Also called from SetLastError when the target is lost. It clears the last error itself, so a
// caller that still needs the error has to keep a copy.
void CRKDXWnd::DiscardDeviceResources() {
  CTZLogfileMethodTracker tracker(DXRenderLog(), 50, u"CRKDXWnd::DiscardDeviceResources", __LINE__, RK_SOURCE_FILE);
  SetLastError(nullptr);
  // The drawing context is the cache's and holds its own reference to the target. Unless it lets
  // go, the back buffer outlives the swap chain released below. Without a target bitmap of this
  // window the context is left alone.
  if (m_cache && m_cache->GetDrawingContext() && m_targetBitmap) m_cache->GetDrawingContext()->SetTarget(nullptr);
  m_targetBitmap = nullptr;
  m_swapChain = nullptr;
}

// A member that hides the Win32 function of the same name within this class. Null clears the
// stored error; an error is stored and logged, and a lost target also drops the device resources.
void CRKDXWnd::SetLastError(const _com_error* error) {
  if (!error) {
    m_lastErrorCode = S_OK;
    m_lastErrorText.Empty();
    return;
  }
  m_lastErrorCode = error->Error();
  m_lastErrorText = error->ErrorMessage();
  if (CTZLLogfile* log = DXRenderLog()) {
    CString text;
    text.Format(u"[%x] %s", static_cast<unsigned>(m_lastErrorCode), m_lastErrorText.GetString());
    log->AddError(text.GetString(), __LINE__, u"RKDXWnd");
  }
  // The next frame makes them again.
  if (m_lastErrorCode == D2DERR_RECREATE_TARGET) {
    // DiscardDeviceResources calls this method with null, which empties both members. The copies
    // put the error back, so it can still be read after the resources are gone. That inner call
    // ends at the first test, so the two do not go round in a circle.
    const HRESULT code = m_lastErrorCode;
    const CString text = m_lastErrorText;
    DiscardDeviceResources();
    m_lastErrorCode = code;
    m_lastErrorText = text;
  }
}

// ---- frames

void CRKDXWnd::OnDrawGdi(CDC*) {}

// True when the file is protected and the application is not set to show protected files. Without
// an engine or a current file the answer is false.
bool CRKDXWnd::IsProtectedHidden() const {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  if (!engine || app->AreProtectedFilesShown() || !m_currentId) return false;
  return engine->CollectionManager().GetFileProtection(m_currentId);
}

// The result says that the file is hidden, not that the badge was drawn: it stays true when the
// bitmap cannot be had.
bool CRKDXWnd::DrawProtectionBadge(CDC* dc) {
  if (!dc || !IsProtectedHidden()) return false;
  VXPIP* badge = nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !resources->GetBitmap(CString(u"VXR_BM_PROTECTED_64x64"), badge) || !badge) return true;
  // A bitmap with an item width is a strip of pictures, of which the first is used; otherwise its
  // whole width counts. At 64 wide in a client area 800 wide it starts at 400 - 32 = 368.
  const int width = badge->ItemWidth() > 0 ? badge->ItemWidth() : badge->Width();
  CRect client;
  GetClientRect(&client);
  const CPoint centre = client.CenterPoint();
  badge->AlphaBlendSlice(dc, 0, width, centre.x - width / 2, centre.y - badge->Height() / 2, 255, true);
  return true;
}

// Ignores the DC, as the swap chain presents to the window directly. Exceptions end here: they are
// logged and the frame is lost, but the next call starts afresh.
void CRKDXWnd::Render(CDC*) {
  CRect client;
  GetClientRect(&client);
  if (!m_swapChain && !CreateDeviceResources()) return;
  ID2D1DeviceContext* context = m_cache ? m_cache->GetDrawingContext() : nullptr;
  if (!context) return;
  try {
    RenderFrame(context, client);
  } catch (const _com_error& e) {
    // BeginDraw may still be open when a step threw.
    context->EndDraw();
    SetLastError(&e);
  } catch (...) {
    context->EndDraw();
    if (CTZLLogfile* log = DXRenderLog()) log->AddCurrentException(__LINE__, u"RKDXWnd");
  }
}

// Draws with Direct2D first, then through GDI on the same buffer, then presents. The order is
// fixed: EndDraw has to flush the image before RenderGdi draws over it, and the present has to
// come last. Render has made sure that the cache and its context exist.
void CRKDXWnd::RenderFrame(ID2D1DeviceContext* context, const CRect& client) {
  context->BeginDraw();
  context->SetTransform(D2D1::IdentityMatrix());
  context->Clear(D2D1::ColorF(0.0f, 0.0f, 0.01f, 1.0f));
  {
    // The inner block ends the item's lock before EndDraw and the present, which may wait for the
    // screen, so the loader is not held up for that time. A ready state without an item leaves the
    // bare background for this frame.
    CRKDXCacheManager::ItemPtr item = m_state == eStateReady ? LoadedItem() : nullptr;
    const DXRenderItemLock unlock(item);
    if (item) {
      RenderImage(context, *item, client);
      if (m_showInformation) RenderInformation(context, *item, client);
      item->Touch();
    } else if (m_state != eStateReady) {
      RenderStatus(context, client);
    }
  }
  // The line is 2 wide and centred on the client area's edge, so the inner half of it shows.
  if (m_showFocusFrame && ::GetFocus() == GetSafeHwnd() && m_cache->GetAccentBrush())
    context->DrawRectangle(D2D1::RectF(0, 0, float(client.Width()), float(client.Height())), m_cache->GetAccentBrush(),
                           2.0f);
  if (m_showInformation) RenderStatistics(context, client);
  const HRESULT drawn = context->EndDraw();
  // Not thrown but handled as an ordinary event: SetLastError discards the resources, this frame
  // is not presented, and the next Render makes them again. Other failures go to Render's handler.
  if (drawn == D2DERR_RECREATE_TARGET) {
    const _com_error lost(drawn);
    SetLastError(&lost);
    return;
  }
  DXRenderCheck(drawn);
  if (m_gdiCompatible) RenderGdi();
  // Tested again because an error reported in RenderGdi can have discarded the swap chain through
  // SetLastError.
  if (!m_swapChain) return;
  DXGI_PRESENT_PARAMETERS parameters{};
  // The 1 waits for the next vertical blank, which avoids tearing and limits the frame rate to the
  // screen's. Empty parameters present the whole buffer.
  DXRenderCheck(m_swapChain->Present1(1, 0, &parameters));
}

void CRKDXWnd::RenderImage(ID2D1DeviceContext* context, CRKDXCacheManager::SCacheItem& item, const CRect&) {
  const D2D1_SIZE_F size = context->GetSize();
  D2D1_MATRIX_3X2_F rotation;
  D2D1MakeRotateMatrix(m_rotation, D2D1::Point2F(size.width / 2, size.height / 2), &rotation);
  // The factors apply from left to right: scale, shift by the pan, then turn about the centre of
  // the target. Turning last keeps that centre in place whatever the zoom and pan are.
  const D2D1_MATRIX_3X2_F transform = D2D1::Multiply(
      D2D1::Multiply(D2D1::ScaleMatrix(m_zoom, m_zoom), D2D1::TranslationMatrix(float(-m_panX), float(-m_panY))),
      rotation);
  context->SetTransform(transform);
  const float zoom = m_zoom > 0 ? m_zoom : 1.0f;
  // The origin is in screen pixels, and the transform multiplies by the zoom, so it is divided out
  // first. With zoom 2, origin 100 and pan 30, left is 50 and the image starts at 50 * 2 - 30 =
  // 70.
  const float left = m_origin.x / zoom, top = m_origin.y / zoom;
  const D2D1_RECT_F destination = D2D1::RectF(left, top, left + m_drawSize.width, top + m_drawSize.height);
  if (m_greyscale) {
    ID2D1EffectPtr saturation;
    DXRenderCheck(context->CreateEffect(CLSID_D2D1Saturation, &saturation));
    saturation->SetInput(0, item.bitmap);
    DXRenderCheck(saturation->SetValue(D2D1_SATURATION_PROP_SATURATION, 0.0f));
    ID2D1ImagePtr output;
    saturation->GetOutput(&output);
    const D2D1_POINT_2F corner = D2D1::Point2F(destination.left, destination.top);
    context->DrawImage(output, &corner, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  } else {
    // Draft frames trade smoothness for speed with the nearest pixel; the others use the costlier
    // cubic filter.
    context->DrawBitmap(item.bitmap, &destination, 1.0f,
                        m_draftFrame ? D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR : D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC,
                        nullptr);
  }
  // Filled while the image's transform is still set, so the shade covers the image alone, turned
  // and zoomed with it. A quarter of the brightness remains.
  if (m_dim) context->FillRectangle(destination, DXRenderBrush(context, 0, 0, 0, 0.75f));
  // The overlays that follow measure in client coordinates and would otherwise be zoomed and
  // turned as well.
  context->SetTransform(D2D1::IdentityMatrix());
}

// For callers outside a frame: it looks up and locks the item itself, while RenderInformation
// passes on the one its frame has locked. Without a loaded item the text is empty.
CString CRKDXWnd::GetInformationText() {
  CRKDXCacheManager::ItemPtr item = LoadedItem();
  const DXRenderItemLock unlock(item);
  return item ? InformationText(*item) : CString();
}

// The item has to stay locked for the whole call, since its bitmap is read here.
CString CRKDXWnd::InformationText(CRKDXCacheManager::SCacheItem& item) {
  const D2D1_SIZE_F bitmap = item.bitmap->GetSize();
  const CPoint mouse = CursorInClient();
  const CPoint image = GetImagePointAtCursor();
  CString resized;
  // The item keeps the file's own size, the bitmap the decoded one. A file of 8000 by 6000 decoded
  // to 4000 by 3000 is reported as resized from 8000,6000.
  if (item.width > UINT(bitmap.width) || item.height > UINT(bitmap.height))
    resized.Format(u"(Resized from original: %d,%d)", int(item.width), int(item.height));
  // An embedded profile takes precedence over the Exif value; any value other than 1 or 2 reads as
  // uncalibrated.
  const char16_t* space = item.colorContextType == 1 ? u"ICC Profile"
                          : item.exifColorSpace == 1 ? u"sRGB"
                          : item.exifColorSpace == 2 ? u"AdobeRGB"
                                                     : u"Uncalibrated";
  CString render;
  render.Format(u"Render: HARDWARE (Level %x) Max: %lu", static_cast<unsigned>(m_cache->GetFeatureLevel()),
                static_cast<UINT>(m_cache->GetMaxBitmapSize()));
  // The divisor is at least 1, so that no load yet gives 0 and not a division by zero. A sum of
  // 6000 ms over 3 loads is 2000, printed as 2.00s.
  const double pace = double(m_loadIntervalSum) / double(std::max<UINT>(1, m_loadCount));
  CString text;
  text.Format(u"Origin: %d,%d  Mouse: %d,%d  IOrgn: %d,%d (Coord: %d,%d)  Scale: %0.2f, Dimensions: %d x %d %s Color "
              u"Space: [%s]  Load time: %0.2fs. %s '%s'\r\n[%lu] %s\r\nView Time: %0.2fs, Avg. Load Time: %0.2fs. "
              u"Adaptive preload: %lu",
              m_panX, m_panY, int(mouse.x), int(mouse.y), int(m_origin.x), int(m_origin.y), int(image.x), int(image.y),
              double(m_zoom), int(bitmap.width), int(bitmap.height), resized.GetString(), space,
              item.loadTime / 1000.0, render.GetString(), item.codecName.GetString(),
              static_cast<UINT>(m_currentId), u"", pace / 1000.0, double(m_averageDecodeTime) / 1000.0,
              static_cast<UINT>(m_preloadCount));
  return text;
}

void CRKDXWnd::RenderInformation(ID2D1DeviceContext* context, CRKDXCacheManager::SCacheItem& item,
                                 const CRect& client) {
  const D2D1_SIZE_F size = context->GetSize();
  const CPoint mouse = CursorInClient();
  const CString text = InformationText(item);
  context->FillRectangle(D2D1::RectF(10, 10, size.width, 50), DXRenderBrush(context, 0, 0, 0, 0.25f));
  const IDWriteTextFormatPtr format = DXRenderFormat(m_writeFactory, 21.333f);
  context->DrawText(text.GetString(), UINT32(text.GetLength()), format,
                    D2D1::RectF(10, 10, float(client.Width()), float(client.Height())),
                    DXRenderBrush(context, 1, 1, 1, 1));
  const bool altDrag = m_dragging && GetKeyState(VK_MENU) < 0;
  // The zoom label by the cursor is for the time of zooming: an Alt drag, or as long as a wheel
  // zoom's tick is set.
  if (!altDrag && !m_wheelZoomTick) return;
  // Cut, not rounded: a zoom of 0.667 reads 66%.
  CString label = VXNLSLocale().Number(int(std::trunc(m_zoom * 100)));
  label += u"%";
  IDWriteTextLayoutPtr layout;
  // The layout is made to measure the text before it is drawn, so that the box can fit it. For a
  // text 60 wide with the mouse at 100, x is 110 and the box runs from 105 to 180.
  DXRenderCheck(m_writeFactory->CreateTextLayout(label.GetString(), UINT32(label.GetLength()),
                                                 DXRenderFormat(m_writeFactory, 32.0f), 200.0f, 100.0f, &layout));
  DWRITE_TEXT_METRICS metrics{};
  DXRenderCheck(layout->GetMetrics(&metrics));
  const float x = float(mouse.x + 10), y = float(mouse.y + 10);
  context->FillRectangle(D2D1::RectF(x - 5, y - 2, x + metrics.width + 10, y + metrics.height + 4),
                         DXRenderBrush(context, 0, 0, 0, 0.5f));
  context->DrawTextLayout(D2D1::Point2F(x, y), layout, DXRenderBrush(context, 1, 1, 1, 0.5f));
}

void CRKDXWnd::RenderStatus(ID2D1DeviceContext* context, const CRect& client) {
  CString text;
  switch (m_state) {
    case eStateLoading:
    case eStateBusy: text = DXRenderText(u"VXR_DXWND_LOADING"); break;
    case eStateOffline: text = DXRenderText(u"VXR_DXWND_OFFLINE"); break;
    case eStateError: text = DXRenderText(u"VXR_DXWND_ERROR"); break;
    default: break;
  }
  // A state without a text of its own, or a text that is not found, leaves the background empty.
  if (text.IsEmpty()) return;
  // 14 points in pixels of the screen: 28 at 144 dpi.
  const IDWriteTextFormatPtr format = DXRenderFormat(m_writeFactory, m_dpiY * 14.0f / 72.0f);
  format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
  format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
  context->DrawText(text.GetString(), UINT32(text.GetLength()), format,
                    D2D1::RectF(10, 10, float(client.Width() - 10), float(client.Height() - 10)),
                    DXRenderBrush(context, 1, 1, 1, 0.5f));
}

void CRKDXWnd::RenderStatistics(ID2D1DeviceContext* context, const CRect& client) {
  // Read here, not at every notification: only this overlay shows them, and
  // reading them sorts every id and asks for the process's memory.
  if (m_cache) m_cache->GetStats(m_cacheStats);
  const float w = float(client.Width()), h = float(client.Height());
  // The box and the text share one rectangle, from 110 to 10 above the bottom edge. The text is
  // set against its right and bottom edges, so a longer list of ids grows upwards and to the left.
  context->FillRectangle(D2D1::RectF(10, h - 110, w - 10, h - 10), DXRenderBrush(context, 0, 0, 0, 0.25f));
  CString text;
  text.Format(u"Files in Cache [%lu]: ", static_cast<UINT>(m_cacheStats.ids.size()));
  DXRenderIds(text, m_cacheStats.ids);
  // Shifting by 20 bits divides by 1048576 and drops the rest: 157286400 bytes read as 150MB.
  text.AppendFormat(u" - Size: %luMB", static_cast<UINT>(m_cacheStats.byteEstimate >> 20));
  text.AppendFormat(u"\r\nFiles Loaded   [%lu]: ", static_cast<UINT>(m_cacheStats.loadedIds.size()));
  DXRenderIds(text, m_cacheStats.loadedIds);
  // The letter is the direction of preloading: F forward, B backward.
  text += m_forward ? u" - Caching F" : u" - Caching B";
  text.AppendFormat(u" - Working Set: %lu MB, Peak: %lu MB", static_cast<UINT>(m_cacheStats.workingSet >> 20),
                    static_cast<UINT>(m_cacheStats.peakWorkingSet >> 20));
  text.AppendFormat(u"\r\nLast purge [%lu]: ", static_cast<UINT>(m_cacheStats.lastPurgedIds.size()));
  DXRenderIds(text, m_cacheStats.lastPurgedIds);
  const IDWriteTextFormatPtr format = DXRenderFormat(m_writeFactory, 16.0f);
  format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
  format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_FAR);
  context->DrawText(text.GetString(), UINT32(text.GetLength()), format, D2D1::RectF(10, h - 110, w - 10, h - 10),
                    DXRenderBrush(context, 1, 1, 1, 1));
}

// Needs the swap chain and target made with m_gdiCompatible set, and no drawing open on the
// context. A failure is stored as the last error and does not throw, so the image drawn so far can
// still be presented.
void CRKDXWnd::RenderGdi() {
  IDXGISurfacePtr buffer;
  const HRESULT hr = m_swapChain ? m_swapChain->GetBuffer(0, &buffer) : D2DERR_NOT_INITIALIZED;
  IDXGISurface1Ptr surface(buffer);
  if (FAILED(hr) || !surface) {
    const _com_error error(FAILED(hr) ? hr : E_NOINTERFACE);
    SetLastError(&error);
    return;
  }
  HDC hdc = nullptr;
  // FALSE keeps what the buffer holds; TRUE would let the image under the overlay be discarded.
  if (SUCCEEDED(surface->GetDC(FALSE, &hdc)) && hdc) {
    CDC dc;
    dc.Attach(hdc);
    OnDrawGdi(&dc);
    // The DC belongs to the surface. Left attached, it would be deleted by the CDC's destructor.
    dc.Detach();
  }
  surface->ReleaseDC(nullptr);
}
