// VXAnnoContainerGalleryWnd: the tabs, the two selectors and their loading,
// the context menu and the removal of user objects (see
// VXAnnoContainerGalleryWnd.h). The insertion of items into the image is in
// VXAnnoContainerGalleryWndInsert.cpp.
#include "src/app/viewer/VXAnnoContainerGalleryWnd.h"

#include <algorithm>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoObject.h"
#include "base/VXProperty.h"
#include "gdi/AfxGdi.h"
#include "gdi/GdiPlus.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/application/AppEvent.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "win32/MulDiv.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

// The selectors' look: opacity, and how much lighter the hot cell and the frames are.
constexpr int kGalleryOpacity = 192;
constexpr LONG kGalleryLighter = 32;
// The tabs' look in the toolkit's terms.
constexpr int kGalleryTabAppearance = 10;
// Fills the blank cell that CISW::LoadImage makes.
constexpr COLORREF kGalleryPlainCell = COLORREF(0xFFFFFF);

// Gives an empty string when there is no resource manager.
CString GalleryText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// The description is preferred; the title stands in when it is empty.
CString GalleryTip(const CString& description, const CString& title) {
  return description.IsEmpty() ? title : description;
}

// A picture item of the system tab; the grid takes it over.
VXImageSelectorWnd::SImage* GalleryItem(int classId, const CString& name, const CString& tip,
                                        std::unique_ptr<VXPIP> picture) {
  auto* item = new VXImageSelectorWnd::SImage;
  // The class and the name together identify the item: for a shape the name is its id, for a
  // sticker or a user object it is the data that goes with the class. m_strText is not set here;
  // AppendUserItem puts the record's id there.
  item->m_nID = classId;
  item->m_strName = name;
  item->m_strToolTip = tip;
  item->m_pImage = std::move(picture);
  return item;
}

// Writes the application's panel colours into the selector's properties, with fixed fallbacks.
// Marked and selected cells share one colour; the hot cell is lightened from that colour, the
// frames from the dark background.
void GallerySetColors(VXImageSelectorWnd& selector) {
  const COLORREF dark = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, COLORREF(0x2D2D2D));
  const COLORREF selected = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDarkSelected, COLORREF(0x505050));
  // A property the selector does not have is skipped.
  const auto set = [&selector](int id, COLORREF colour) {
    if (VXProperty* property = selector.VXPGetProperty(id)) property->SetColor(DWORD(colour));
  };
  if (VXProperty* opacity = selector.VXPGetProperty(VXImageSelectorWnd::ePropOpacity)) opacity->SetInt(kGalleryOpacity);
  set(VXImageSelectorWnd::ePropBackground, dark);
  set(VXImageSelectorWnd::ePropMarked, selected);
  set(VXImageSelectorWnd::ePropSelected, selected);
  set(VXImageSelectorWnd::ePropHot, CRKPaintManager::LightenColor(selected, kGalleryLighter));
  for (int frame : {VXImageSelectorWnd::ePropFrame, VXImageSelectorWnd::ePropFrameMarked,
                    VXImageSelectorWnd::ePropFrameSelected, VXImageSelectorWnd::ePropFrameHot})
    set(frame, CRKPaintManager::LightenColor(dark, kGalleryLighter));
  set(VXImageSelectorWnd::ePropToolTipBack, CAppSettings::ColorOf(CAppSettings::ePrefToolTipBackground, COLORREF(0xE1FFFF)));
  set(VXImageSelectorWnd::ePropToolTipText, CAppSettings::ColorOf(CAppSettings::ePrefToolTipText, COLORREF(0)));
}

}  // namespace

// A date so old that a real catalogue update is later. Storing it in m_userGalleryTime marks the
// user tab as out of date, so the next change away from the system tab loads it.
COleDateTime VXAnnoContainerGalleryWnd::StaleTime() { return COleDateTime(1999, 1, 1, 1, 1, 1); }

// One flag for the whole process, shared by the gallery windows. It is returned by reference so
// that the caller can set it as well as read it.
bool& VXAnnoContainerGalleryWnd::DetectFacesAnswered() {
  static bool answered = false;
  return answered;
}

// ---- thumbnails

VXAnnoContainerGalleryWnd::SFit VXAnnoContainerGalleryWnd::FitThumbnail(int nWidth, int nHeight) {
  // An empty picture gets an empty rectangle at the middle of the cell. Returning here also keeps
  // the divisions below from dividing by zero.
  if (nWidth <= 0 || nHeight <= 0) return SFit{kCellSize / 2, kCellSize / 2, 0, 0};
  // Starts from the picture's size capped at the cell, so small pictures are not enlarged, then
  // shortens one side to keep the proportions. With a cell of 100, a 400 by 200 picture starts as
  // 100 by 100; byWidth is 50, so it becomes 100 by 50 at (0, 25). For 200 by 400 byWidth is 200,
  // so the width is cut to 50 instead.
  int cx = std::min(nWidth, kCellSize), cy = std::min(nHeight, kCellSize);
  const int byWidth = ::MulDiv(cx, nHeight, nWidth);
  if (byWidth < cy)
    cy = byWidth;
  else
    cx = cy * nWidth / nHeight;
  return SFit{(kCellSize - cx) / 2, (kCellSize - cy) / 2, cx, cy};
}

// Returns false when the picture cannot be loaded or the bitmap cannot be created;
// LoadSystemGallery then leaves the entry out.
bool VXAnnoContainerGalleryWnd::MakeThumbnail(const CString& strPath, VXPIP& thumbnail) {
  std::unique_ptr<Gdiplus::Image> picture(VXAnnoRessourceManager::LoadImageW(strPath));
  // GDI+ can hand back an image object even when decoding failed, so the status is checked as well
  // as the pointer.
  if (!picture || picture->GetLastStatus() != Gdiplus::Ok || picture->GetWidth() == 0 || picture->GetHeight() == 0)
    return false;
  // The bitmap is a whole cell filled with the background, which stays visible beside a picture
  // that does not cover it.
  if (!thumbnail.Create(kCellSize, kCellSize, 24, kThumbBack)) return false;
  const SFit fit = FitThumbnail(int(picture->GetWidth()), int(picture->GetHeight()));
  VXPIPDC dc(&thumbnail, nullptr, true);
  {
    // The inner block ends the Graphics object before Flush, so that GDI+ has finished with the
    // device context by then.
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    // Giving width and height makes GDI+ scale to the fitted rectangle; with a position alone it
    // would size the picture by its resolution.
    graphics.DrawImage(picture.get(), Gdiplus::REAL(fit.x), Gdiplus::REAL(fit.y), Gdiplus::REAL(fit.cx),
                       Gdiplus::REAL(fit.cy));
  }
  dc.Flush(false);
  return true;
}

// ---- the selector

BEGIN_MESSAGE_MAP(VXAnnoContainerGalleryWnd::CISW, VXImageSelectorWnd)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

VXAnnoContainerGalleryWnd::CISW::CISW(VXAnnoContainerGalleryWnd* pGallery)
    : VXImageSelectorWnd(CSize(kCellSize, kCellSize)), m_pGallery(pGallery) {
  SetToolTipsOn(true);
}

// Reads no file: it gives the item a blank cell. The gallery's own items get their pictures before
// they are added.
void VXAnnoContainerGalleryWnd::CISW::LoadImage(SImage* pItem) {
  pItem->m_pImage = std::make_unique<VXPIP>();
  pItem->m_pImage->Create(kCellSize, kCellSize, 24, kGalleryPlainCell);
}

void VXAnnoContainerGalleryWnd::CISW::OnContextMenu(CWnd*, CPoint point) {
  // With the focus here, the gallery's OnCmdMsg offers commands to this selector first.
  SetFocus();
  // The point is (-1, -1) when the menu was asked for by the keyboard; the cursor's position is
  // used instead.
  if (point.x == -1 && point.y == -1) ::GetCursorPos(&point);
  CPoint client = point;
  ScreenToClient(&client);
  // The index and the key are stored because the menu command is handled later. The index enables
  // the command, and the key names the object to delete.
  m_nContextIndex = HitTest(client.x, client.y);
  const SImage* item = GetItem(m_nContextIndex);
  m_strContextKey = item ? item->m_strText : CString();
  if (!item) {
    // A click beside the items clears the index, which disables the remove command when this is
    // the user selector.
    m_nContextIndex = -1;
    ::MessageBeep(MB_OK);
    return;
  }
  CRKResManager* resources = CRKResManager::Instance();
  VXAnnoContainerWnd* panel = m_pGallery ? m_pGallery->GetOwnerPanel() : nullptr;
  // The menu is tied to the panel's command bars, so without a panel or a resource manager none is
  // shown.
  if (resources && panel) resources->TrackPopupMenu(kMenuGallery, point.x, point.y, panel->GetCommandBars(), 0);
}

// ---- the tabs

BEGIN_MESSAGE_MAP(VXAnnoContainerGalleryWnd::CGalleryTab, CXTPTabControl)
ON_NOTIFY_REFLECT(TCN_SELCHANGING, OnSelChanging)
END_MESSAGE_MAP()

void VXAnnoContainerGalleryWnd::CGalleryTab::OnSelChanging(tagNMHDR*, LRESULT* pResult) {
  // This notice comes before the change, so GetCurSel still names the tab being left. Leaving the
  // system tab means going to the user tab, which is loaded at that moment and only if the
  // catalogue has changed since the last load.
  if (GetItemCount() > 0 && GetCurSel() == eTabSystem &&
      m_pGallery->m_userGalleryTime < VXAnnoRessourceManager::Instance().LastUserObjectUpdate())
    m_pGallery->LoadUserGallery();
  // Zero lets the change of tab go ahead.
  if (pResult) *pResult = 0;
}

// ---- the window

namespace {
// The message map entry for a registered message takes the address of a variable, so the number
// needs one that lasts as long as the map.
const UINT kGallerySelectorNotice = VXImageSelectorWnd::GetRegisteredMessage();
}  // namespace

BEGIN_MESSAGE_MAP(VXAnnoContainerGalleryWnd, VXAnnoContainerBaseWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_REGISTERED_MESSAGE(kGallerySelectorNotice, OnSelectorNotify)
ON_COMMAND(kCmdRemoveFromGallery, OnRemoveFromGallery)
ON_UPDATE_COMMAND_UI(kCmdRemoveFromGallery, OnUpdateRemoveFromGallery)
END_MESSAGE_MAP()

VXAnnoContainerGalleryWnd::VXAnnoContainerGalleryWnd(VXAnnoContainerWnd* pOwner)
    : VXAnnoContainerBaseWnd(pOwner, false),
      m_pSystem(std::make_unique<CISW>(this)),
      m_pUser(std::make_unique<CISW>(this)),
      m_tab(this),
      m_userGalleryTime(StaleTime()) {}

VXAnnoContainerGalleryWnd::~VXAnnoContainerGalleryWnd() {
  // The selectors are the tab control's children: they go before it.
  m_pSystem.reset();
  m_pUser.reset();
  if (m_tab.m_hWnd) m_tab.DestroyWindow();
}

// Returning -1 makes the creation of the window fail. The tabs come first because the later steps
// work on their selectors. Only the system gallery is filled here; the user gallery waits until
// its tab is opened.
int VXAnnoContainerGalleryWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (VXAnnoContainerBaseWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!CreateTabs()) return -1;
  ApplyColors();
  LoadSystemGallery();
  return 0;
}

// Creates the tab control and both selectors with empty rectangles; OnSize gives the control its
// real size.
bool VXAnnoContainerGalleryWnd::CreateTabs() {
  if (!m_tab.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, kTabId))
    return false;
  m_tab.SetAppearance(kGalleryTabAppearance);
  m_tab.GetPaintManager()->SetPosition(xtpTabPositionTop);
  m_tab.SetLayoutStyle(xtpTabLayoutMultiRow);
  m_tab.GetPaintManager()->DisableLunaColors(TRUE);
  m_tab.EnableMarkup(TRUE);
  m_tab.SetAllowReorder(FALSE);
  // The tabs are inserted in this order, and the code compares the current index with eTabSystem
  // and eTabUser, so the rows must keep matching those values.
  const struct {
    CISW* selector;
    UINT id;
    const char16_t* caption;
  } tabs[] = {{m_pSystem.get(), kSystemSelectorId, u"VXR_VIEWER_ANNO_GALLERY_SYSTEM"},
              {m_pUser.get(), kUserSelectorId, u"VXR_VIEWER_ANNO_GALLERY_USER"}};
  for (const auto& tab : tabs) {
    if (!tab.selector->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &m_tab, tab.id))
      return false;
    // The selector's parent is the tab control, which would also be its owner by default. This
    // makes the gallery the owner instead.
    tab.selector->SetOwner(this);
    CXTPTabManagerItem* item =
        m_tab.InsertItem(m_tab.GetItemCount(), GalleryText(tab.caption).GetString(), tab.selector->m_hWnd);
    // A plain pointer for lookup; m_pSystem and m_pUser keep the ownership.
    if (item) item->SetData(reinterpret_cast<DWORD_PTR>(tab.selector));
  }
  m_tab.SetCurSel(eTabSystem);
  return true;
}

void VXAnnoContainerGalleryWnd::OnSize(UINT nType, int cx, int cy) {
  VXAnnoContainerBaseWnd::OnSize(nType, cx, cy);
  // The tab control covers the whole client area. The handle is tested because a size message must
  // not reach a control that has no window.
  if (m_tab.m_hWnd) m_tab.MoveWindow(0, 0, cx, cy);
}

void VXAnnoContainerGalleryWnd::OnSetFocus(CWnd* pOldWnd) {
  VXAnnoContainerBaseWnd::OnSetFocus(pOldWnd);
  // Hands the focus on to the tab control.
  if (m_tab.m_hWnd) m_tab.SetFocus();
}

void VXAnnoContainerGalleryWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, kWindowBack);
}

// Reports the background as erased without drawing. OnPaint fills the client area itself, and
// doing it twice would flicker.
BOOL VXAnnoContainerGalleryWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// Gives -1 while the tab control has no window.
int VXAnnoContainerGalleryWnd::GetCurrentTab() const { return m_tab.m_hWnd ? m_tab.GetCurSel() : -1; }

// Offers a command first to the selector of the current tab, but only while that selector has the
// focus. If the selector does not take it, or the focus is elsewhere, the base class routes it.
BOOL VXAnnoContainerGalleryWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  const HWND focus = ::GetFocus();
  CWnd* current = GetCurrentTab() == eTabUser ? static_cast<CWnd*>(m_pUser.get()) : m_pSystem.get();
  if (current && current->m_hWnd && focus == current->m_hWnd &&
      current->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return VXAnnoContainerBaseWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT VXAnnoContainerGalleryWnd::OnSelectorNotify(WPARAM wParam, LPARAM) {
  // Choosing an item inserts it; the selector's other notices are ignored.
  if (wParam == VXImageSelectorWnd::eNotifyChosen) InsertGalleryItem();
  return 0;
}

// Sets the properties even before the selectors have windows; a repaint is asked for only where
// there is one.
void VXAnnoContainerGalleryWnd::ApplyColors() {
  for (CISW* selector : {m_pSystem.get(), m_pUser.get()}) {
    GallerySetColors(*selector);
    if (selector->m_hWnd) selector->Invalidate(FALSE);
  }
}

void VXAnnoContainerGalleryWnd::OnAppEvent(const SAppEvent& event) {
  // Colours come from the settings, so no other event matters here.
  if (event.m_nType != eAppEventSettingsChanged) return;
  ApplyColors();
  if (m_hWnd) Invalidate(FALSE);
}

// ---- loading

void VXAnnoContainerGalleryWnd::LoadSystemGallery() {
  CISW& selector = *m_pSystem;
  // Clearing first lets the method be run again without doubling the items.
  selector.RemoveAllImages();
  VXAnnoRessourceManager& catalogue = VXAnnoRessourceManager::Instance();
  const CString folder = catalogue.RessourceFolder();
  for (const VXAnnoRessourceManager::SShape& shape : catalogue.Shapes()) {
    const VXAnnoObject::EClassID classId = VXAnnoRessourceManager::MapStringID(shape.ID);
    auto picture = std::make_unique<VXPIP>();
    // An id that maps to no class is skipped before its picture is loaded. A picture that cannot
    // be made drops only its own item.
    if (classId == VXAnnoObject::classNone || !MakeThumbnail(folder + shape.File, *picture)) continue;
    selector.AddImage(GalleryItem(classId, shape.ID, GalleryTip(shape.Desc, shape.Name), std::move(picture)), false);
  }
  for (const VXAnnoRessourceManager::SSticker& sticker : catalogue.Stickers()) {
    auto picture = std::make_unique<VXPIP>();
    if (!MakeThumbnail(folder + sticker.File, *picture)) continue;
    // The name is appended even when it already serves as the tip: "Red star" with the name
    // "star1" gives "Red star  [star1]", and an empty description gives "star1  [star1]".
    const CString tip = GalleryTip(sticker.Desc, sticker.Name) + u"  [" + sticker.Name + u"]";
    // The stickers share one class, so the sticker's id in the name field is what tells them
    // apart.
    selector.AddImage(GalleryItem(VXAnnoObject::classSticker, sticker.ID, tip, std::move(picture)), false);
  }
  // One layout after all items are in, instead of one for each.
  if (selector.m_hWnd) selector.RecalcLayout(true);
}

void VXAnnoContainerGalleryWnd::LoadUserGallery() {
  VXAnnoRessourceManager& catalogue = VXAnnoRessourceManager::Instance();
  // The time is taken before the objects are read. A change made during the load is then later
  // than this stamp and causes another load at the next change of tab.
  m_userGalleryTime = catalogue.LastUserObjectUpdate();
  CISW& selector = *m_pUser;
  // Rebuilding the list loses the place, so the scroll position is kept and restored at the end.
  const int scroll = selector.m_hWnd ? selector.GetScrollPosition() : 0;
  selector.RemoveAllImages();
  // A temporary container, a cell in size, gives the objects a layer to live in while they are
  // drawn. It is gone when the method returns; the items keep only the pictures.
  VXAnnoContainer drawing(nullptr);
  drawing.Properties().ImageSize = Gdiplus::SizeF(kCellSize, kCellSize);
  drawing.OnPropertiesChanged();
  if (VXAnnoLayer* layer = drawing.GetActiveLayer())
    for (const VXAnnoRessourceManager::SUserObject& record : catalogue.GetUserObjects())
      AppendUserItem(*layer, record);
  if (!selector.m_hWnd) return;
  // The layout has to come before the scrolling, since the scroll range depends on the new items.
  selector.RecalcLayout(true);
  if (scroll > 0) selector.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, scroll), 0);
  selector.Invalidate(FALSE);
}

// The object drawn into its cell, no larger than the cell, then taken out
// of the layer again.
void VXAnnoContainerGalleryWnd::AppendUserItem(VXAnnoLayer& layer, const VXAnnoRessourceManager::SUserObject& record) {
  // Starts as null, so the delete on the failure path is harmless when no object was made.
  VXAnnoObject* object = nullptr;
  if (!VXAnnoRessourceManager::Instance().LoadUserObject(record.FileName, &layer, object)) {
    // Made but not added to the layer: it is ours.
    delete object;
    return;
  }
  auto picture = std::make_unique<VXPIP>();
  if (picture->Create(kCellSize, kCellSize, 24, kThumbBack)) {
    object->SetLocation(Gdiplus::PointF(0.5f, 0.5f));
    const Gdiplus::RectF bounds = object->GetAbsoluteBoundingRect();
    // Only objects larger than the cell are scaled, by the longer side and equally both ways to
    // keep the proportions. With a cell of 100, bounds of 400 by 200 give a divisor of 4, and a
    // scale of 1 becomes 0.25.
    if (bounds.Width > kCellSize || bounds.Height > kCellSize) {
      const float s = std::max(std::max(bounds.Width, bounds.Height) / float(kCellSize), 1e-6f);
      const Gdiplus::SizeF scale = object->GetScale();
      object->SetScale(Gdiplus::SizeF(scale.Width / s, scale.Height / s));
    }
    VXPIPDC dc(picture.get(), nullptr, true);
    {
      Gdiplus::Graphics graphics(dc.GetSafeHdc());
      graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
      object->Draw(&graphics);
    }
    dc.Flush(false);
  }
  // Leaves the layer free for the next record. The object must not be used after this, so the item
  // below is filled from the record.
  layer.DeleteObject(object);
  auto* item = GalleryItem(record.ClassID, record.ClassData, GalleryTip(record.Description, record.Name),
                           std::move(picture));
  // Becomes the context key on a right click, and through it the id that OnRemoveFromGallery
  // passes to the catalogue.
  item->m_strText = record.ID;
  m_pUser->AddImage(item, false);
}

// Rebuilds at once only while the user tab is showing. Otherwise it marks the list as stale, and
// OnSelChanging loads it when the tab is opened.
void VXAnnoContainerGalleryWnd::ReloadUserGallery() {
  if (GetCurrentTab() == eTabUser)
    LoadUserGallery();
  else
    m_userGalleryTime = StaleTime();
}

// ---- removing

void VXAnnoContainerGalleryWnd::OnUpdateRemoveFromGallery(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_pUser->GetContextIndex() >= 0 ? TRUE : FALSE);
}

void VXAnnoContainerGalleryWnd::OnRemoveFromGallery() {
  // Repeats the test of the update handler, because a command can arrive without the menu having
  // been updated first.
  if (m_pUser->GetContextIndex() < 0) return;
  CRKResManager* resources = CRKResManager::Instance();
  // Deletes only after a clear Yes. Without a resource manager the question cannot be asked, so
  // nothing is removed.
  if (!resources ||
      resources->ShowTaskDialog(u"VXR_MSG_VIEWER_ANNO_DELETEFROMGALLERY", this,
                                CRKResManager::kButtonYes | CRKResManager::kButtonNo) != IDYES)
    return;
  // The object the user clicked, whatever the cells show by now.
  if (!VXAnnoRessourceManager::Instance().DeleteUserObject(m_pUser->GetContextKey())) {
    ::MessageBeep(MB_OK);
    return;
  }
  // Reached only after the catalogue has deleted the object. The list is not reloaded here; the
  // panel is told of the removal instead.
  if (VXAnnoContainerWnd* panel = GetOwnerPanel()) panel->OnUserObjectRemoved();
}
