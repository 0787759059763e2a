// CRKFavWnd (RKFavWnd.h): the kinds, the items and their pictures, the
// layout, the focus, the view state, the properties and AddFav. The
// painting is RKFavWndPaint.cpp, the input RKFavWndInput.cpp.
#include "src/app/panes/RKFavWnd.h"

#include <algorithm>

#include "base/TZLLogfile.h"
#include "base/VXFileSystemLink.h"
#include "base/VXProperty.h"
#include "gdi/CommCtrl.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/panes/RKFavDropTarget.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksFavorites.h"
#include "ui/AfxRes.h"
#include "ui/WinUser.h"
#include "win32/Shell.h"

namespace {

using FavType = CRKFavorite::EType;

// Builds the window's items from its set and arranges them in a grid of equal cells. Reload
// filters the favourites by machine and user, and each new item loads its own picture;
// RecalcLayout then measures all items, takes the largest size for every cell and fixes rows,
// columns and scroll range. Item rectangles are kept unscrolled, and HitTest shifts them by the
// first visible row. Focus and drop mark are state bits in the items, while the hover and pressed
// pointers point into m_items and have to be reset before that list is emptied. AddFav changes the
// set through a task.
constexpr CRKFavWnd::STypeInfo kFavWndTypes[] = {
    {CRKFavWnd::kTypePlaceholder, 0, 0, nullptr, nullptr, 40047, 0, 0, nullptr},
    {CRKFavorite::eTypeGroup, 1, 2, u"VXR_FAVS_TYPENAME_GROUP", u"VXR_FAVS_TYPENAME_GROUPSPLASHER", 40034, 45159,
     45160, u"VXR_INFOPOPUP_FAV_GROUP"},
    {CRKFavorite::eTypeFolder, 3, 3, u"VXR_FAVS_TYPENAME_FOLDER", nullptr, 40032, 45156, 45157,
     u"VXR_INFOPOPUP_FAV_FOLDER"},
    {CRKFavorite::eTypeScript, 5, 5, u"VXR_FAVS_TYPENAME_SCRIPT", nullptr, 40038, 45164, 45164, nullptr},
    {CRKFavorite::eTypeCollection, 4, 4, u"VXR_FAVS_TYPENAME_COL", nullptr, 40036, 45162, 45163,
     u"VXR_INFOPOPUP_FAV_COL"},
    {CRKFavorite::eTypeApplication, 0, 0, u"VXR_FAVS_TYPENAME_APPLICATION", nullptr, 40045, 45171, 45171, nullptr},
    {CRKFavorite::eTypeMDTemplate, 7, 7, u"VXR_FAVS_TYPENAME_MDTEMPL", nullptr, 40040, 45166, 45166, nullptr},
    {CRKFavorite::eTypeRenamerPreset, 9, 9, u"VXR_FAVS_TYPENAME_RENAMER", nullptr, 40042, 45168, 45168, nullptr},
    {CRKFavorite::eTypeImportExport, 0, 0, u"VXR_FAVS_TYPENAME_IMPEXP", nullptr, 40044, 45170, 45170, nullptr},
    {CRKFavorite::eTypePrintTemplate, 10, 10, u"VXR_FAVS_TYPENAME_PRINTTEMPLATE", nullptr, 40048, 45173, 45173,
     nullptr},
};

// The built-in collections with a picture of their own.
struct FavWndCollectionCell {
  // Both ends belong to the range, so an entry for a single id has first equal to last.
  UINT first, last;
  int cell;
};
// The ranges do not overlap, so their order is free. Id 10050 gives cell 41; id 10500 lies in no
// range and gets the cell of its kind.
constexpr FavWndCollectionCell kFavWndCollectionCells[] = {
    {11, 11, 27},       {12, 12, 22},       {13, 13, 26}, {31, 31, 12}, {32, 32, 13},
    {33, 33, 14},       {34, 34, 16},       {51, 51, 28}, {52, 52, 29}, {53, 53, 30},
    {54, 54, 32},       {10001, 10099, 41}, {11002, 19998, 46},
};

// The import/export module's picture when the module names none.
constexpr int kFavWndImpExpStripImage = 134;
constexpr int kFavWndSharpenAmount = 100;
constexpr int kFavWndShadowRadius = 2;
constexpr int kFavWndApplicationIconSize = 32;

// The favourite of the machine or user only; Windows compares both without case.
bool FavWndSameName(const CString& wanted, const CString& actual) {
  // An empty wanted name means no restriction and matches every machine or user.
  return wanted.IsEmpty() || wanted.CompareNoCase(actual) == 0;
}

CTZLLogfile* FavWndLog() { return COrvidaApp::CurrentLog(); }

CRKResManager* FavWndResources() { return CRKResManager::Instance(); }

// A picture cut from a resource strip; null when the strip or cell is missing.
std::unique_ptr<VXPIP> FavWndStripCell(LONG nBitmap, int nCell) {
  CRKResManager* resources = FavWndResources();
  VXPIP* strip = nullptr;
  int width = 0;
  if (!resources || nCell < 0 || !resources->GetBitmap(nBitmap, strip) || !strip || !strip->HasImage())
    return nullptr;
  // The cell must lie wholly in the strip: at 320 wide with cells of 32, cell 9 ends at 320 and
  // passes, while cell 10 would need 352 and is refused.
  if (!resources->GetBitmapItemWidth(nBitmap, width) || width <= 0 || (nCell + 1) * width > strip->Width())
    return nullptr;
  auto cell = std::make_unique<VXPIP>();
  if (!strip->GetSlice(nCell, width, *cell)) return nullptr;
  return cell;
}

// The large icon of a path: an icon file itself, else the shell's icon of its type.
HICON FavWndExtractIcon(const CString& path) {
  // The caller owns the icon that comes back, from either source, and has to destroy it.
  if (path.IsEmpty()) return nullptr;
  if (HANDLE icon = ::LoadImageW(nullptr, path, IMAGE_ICON, kFavWndApplicationIconSize, kFavWndApplicationIconSize,
                                 LR_LOADFROMFILE))
    return static_cast<HICON>(icon);
  SHFILEINFOW info{};
  // The call can succeed without delivering an icon, so the handle is tested as well.
  if (::SHGetFileInfoW(path, 0, &info, sizeof info, SHGFI_ICON | SHGFI_LARGEICON) && info.hIcon) return info.hIcon;
  return nullptr;
}

// The icon drawn into a 32-bit picture whose alpha is the icon's mask.
std::unique_ptr<VXPIP> FavWndIconImage(HICON icon) {
  const int size = kFavWndApplicationIconSize;
  auto image = std::make_unique<VXPIP>();
  VXPIP mask;
  // The picture starts black and the mask white, so whatever the icon does not cover keeps a known
  // value.
  if (!image->Create(size, size, 32, RGB(0, 0, 0)) || !mask.Create(size, size, 8, RGB(255, 255, 255)))
    return nullptr;
  {
    // The block ends the DC's life before the picture is used again below; the mask gets the same
    // treatment.
    VXPIPDC dc(image.get());
    ::DrawIconEx(dc.m_hDC, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    dc.Flush(false);
  }
  {
    VXPIPDC dc(&mask);
    ::DrawIconEx(dc.m_hDC, 0, 0, icon, size, size, 0, nullptr, DI_MASK);
    dc.Flush(false);
  }
  mask.GrayScale();
  // An icon's mask is black where the icon is opaque, the reverse of alpha, so it is inverted once
  // it has been set.
  if (!image->SetAlphaMask(mask) || !image->InvertAlphaMask()) return nullptr;
  return image;
}

}  // namespace

// ---- the kinds

const CRKFavWnd::STypeInfo* CRKFavWnd::TypeInfo(CRKFavorite::EType type) {
  // Null means the kind has no entry in the table, and the callers here test for that before using
  // it.
  for (const STypeInfo& info : kFavWndTypes)
    if (info.type == type) return &info;
  return nullptr;
}

int CRKFavWnd::IconCell(const CRKFavorite& favorite) {
  const CRKFavorite::SData& d = favorite.Data();
  const STypeInfo* info = TypeInfo(d.Type);
  if (!info) return 0;
  // Two or more categories in one favourite have a cell of their own; one or none gets the plain
  // cell.
  if (d.Type == CRKFavorite::eTypeGroup && d.IDs.size() >= 2) return info->nIconCellMulti;
  // Only the first id is compared with the ranges, so further ids have no influence on the
  // picture.
  if (d.Type == CRKFavorite::eTypeCollection && !d.IDs.empty())
    for (const FavWndCollectionCell& c : kFavWndCollectionCells)
      if (d.IDs.front() >= c.first && d.IDs.front() <= c.last) return c.cell;
  return info->nIconCell;
}

LONG CRKFavWnd::ClickCommand(const CRKFavorite& favorite, bool bShift) {
  const STypeInfo* info = TypeInfo(favorite.Data().Type);
  // 0 stands for no command.
  if (!info) return 0;
  return bShift ? info->nClickShift : info->nClick;
}

CString CRKFavWnd::TypeLabel(const CRKFavorite& favorite, bool bShift) {
  const STypeInfo* info = TypeInfo(favorite.Data().Type);
  const char16_t* id = info ? info->label : nullptr;
  if (info && info->labelMulti && favorite.Data().IDs.size() >= 2) id = info->labelMulti;
  CRKResManager* resources = FavWndResources();
  if (!id || !resources) return CString();
  const CString text = resources->GetString(id);
  // One text can hold two labels: "Add;Remove" gives "Add", and "Remove" with Shift. A text
  // without a semicolon serves for both.
  const int cut = text.Find(u';');
  if (cut < 0) return text;
  return bShift ? text.Mid(cut + 1) : text.Left(cut);
}

bool CRKFavWnd::IsShownHere(const CRKFavorite& favorite) {
  // Both names have to fit, so a favourite tied to this machine but to another user stays hidden.
  return FavWndSameName(MachineOf(favorite), VXSettingsStore::GetMachineName()) &&
         FavWndSameName(UserOf(favorite), VXSettingsStore::GetWindowsUserName());
}

// ---- the items

CRKFavWnd::SItem::SItem(CRKFavWnd* pWnd, const CRKFavorite& favorite) : m_pWnd(pWnd), m_favorite(favorite) {
  LoadImages();
}

CRKFavWnd::SItem::~SItem() = default;

bool CRKFavWnd::SItem::IsFilled() const {
  // In a set that is a category LRU every item is filled, whatever its own flag says.
  const bool lru = m_pWnd && m_pWnd->GetSet() && m_pWnd->GetSet()->IsGroupLRU();
  return (m_favorite.Data().Flags & CRKFavorite::eFlagFill) || lru;
}

void CRKFavWnd::SItem::LoadImages() {
  // Dropped first, so a load that fails leaves the item without a picture instead of with its old
  // one.
  m_pImage.reset();
  m_pShadow.reset();
  const CRKFavorite::SData& d = m_favorite.Data();
  if (d.Type == CRKFavorite::eTypeApplication) {
    // Cell 0 is the stand-by picture for applications, asked for directly here; in the last branch
    // below a cell of 0 means no picture at all.
    if (!LoadApplicationIcon()) LoadCell(kFavIconBitmap, 0);
  } else if (d.Type == CRKFavorite::eTypeImportExport) {
    // The import/export modules are not known here yet: a module naming no
    // picture of its own shows this one.
    CRKResManager* resources = FavWndResources();
    auto image = std::make_unique<VXPIP>();
    if (resources && resources->GetStripImage(kFavWndImpExpStripImage, *image)) m_pImage = std::move(image);
  } else if ((d.Flags & CRKFavorite::eFlagIcon) && d.Icon >= 0) {
    // The favourite's own symbol comes before the picture of its kind. If that cell is missing
    // there is no second try, and the item stays without a picture.
    LoadCell(kSymbolStripBitmap, d.Icon);
  } else if (const int cell = IconCell(m_favorite); cell != 0) {
    LoadCell(kFavIconBitmap, cell);
  }
  // Runs for every branch, including those that loaded nothing.
  FinishImages();
}

bool CRKFavWnd::SItem::LoadCell(LONG nBitmap, int nCell) {
  m_pImage = FavWndStripCell(nBitmap, nCell);
  return m_pImage != nullptr;
}

// The shortcut's icon location (or target) and, when no icon comes of it,
// the path once more without its " (x86)" part.
bool CRKFavWnd::SItem::LoadApplicationIcon() {
  const std::vector<CString>& names = m_favorite.Data().Names;
  if (names.empty()) return false;
  VXFileSystemLink link(FavWndLog());
  if (!link.LoadAndResolve(names.front(), AfxGetMainWnd(), 11)) return false;
  // The icon location wins over the target, which is used only when the shortcut names no icon.
  CString path = link.Data().m_strIconLocation.IsEmpty() ? link.Data().m_strPath : link.Data().m_strIconLocation;
  HICON icon = FavWndExtractIcon(path);
  if (!icon) {
    // "C:\Program Files (x86)\App\a.exe" becomes "C:\Program Files\App\a.exe". The form with the
    // blank goes first; the other way round, the blank would stay behind in the path.
    path.Replace(u" (x86)", u"");
    path.Replace(u"(x86)", u"");
    icon = FavWndExtractIcon(path);
  }
  if (!icon) return false;
  // The icon is drawn into a picture of its own, so the handle can be destroyed right after,
  // whether or not this succeeded.
  m_pImage = FavWndIconImage(icon);
  ::DestroyIcon(icon);
  return m_pImage != nullptr;
}

void CRKFavWnd::SItem::FinishImages() {
  if (!m_pImage || !m_pImage->HasImage()) {
    m_pImage.reset();
    return;
  }
  // At a scale of 100 the picture stays as loaded, neither resized nor sharpened.
  if (m_nScale != 100) {
    m_pImage->Resize(m_nScale, VXPIP::eResampleBilinear, true);
    m_pImage->UnsharpMask(1.0, kFavWndSharpenAmount, 0, false);
  }
  auto shadow = std::make_unique<VXPIP>();
  // Made last, from the scaled picture, so that both match in size. When it fails, the item keeps
  // its picture and has no shadow.
  if (m_pImage->CreateAlphaSoftShadow(*shadow, RGB(0, 0, 0), kFavWndShadowRadius)) m_pShadow = std::move(shadow);
}

CSize CRKFavWnd::SItem::Measure(CDC* pDC, int nMaxTextWidth) const {
  // A 32 by 32 picture with text 60 wide and 15 high, at a limit of 100, gives 32 + 4 + 60 + 20 =
  // 116 wide and max(40, 23) = 40 high. Without a picture it is 8 + 60 + 20 = 88 by 23.
  CSize size(8, 8);
  if (m_pImage) {
    size.cy = std::max<LONG>(8, m_pImage->Height() + 8);
    size.cx = std::max<LONG>(8, m_pImage->Width() + 4);
  }
  // Never less than 1 wide, even for a limit of 0 or below.
  CRect limit(0, 0, std::max(nMaxTextWidth, 1), 1000);
  const CSize text = CRKPaintManager::Instance().GetTextWidth(
      m_favorite.Data().Name, CRKPaintManager::FontNormal,
      DT_SINGLELINE | DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX | DT_CALCRECT, pDC, &limit);
  // Longer text counts only up to the limit, so one long name cannot widen all cells beyond it.
  size.cx += std::min<LONG>(text.cx, nMaxTextWidth) + 20;
  size.cy = std::max<LONG>(size.cy, text.cy + 8);
  return size;
}

// ---- the window

BEGIN_MESSAGE_MAP(CRKFavWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_GETDLGCODE()
ON_WM_KEYDOWN()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_CONTEXTMENU()
ON_WM_MOUSEWHEEL()
ON_WM_VSCROLL()
ON_COMMAND(eCmdProperties, OnFavProperties)
ON_COMMAND(eCmdDelete, OnFavDelete)
ON_COMMAND(eCmdMoveUp, OnFavMoveUp)
ON_COMMAND(eCmdMoveDown, OnFavMoveDown)
ON_COMMAND(eCmdPlaceholder, OnFavPlaceholder)
ON_COMMAND(eCmdFolderCopy, OnFavFolderCopy)
ON_COMMAND(eCmdFolderMove, OnFavFolderMove)
ON_COMMAND(eCmdGroupAssign, OnFavGroupAssign)
ON_COMMAND(eCmdGroupUnAssign, OnFavGroupUnAssign)
ON_COMMAND(eCmdColAdd, OnFavColAdd)
ON_COMMAND(eCmdColRemove, OnFavColRemove)
ON_COMMAND(eCmdTemplApply, OnFavTemplApply)
ON_COMMAND(eCmdRenamerApply, OnFavRenamerApply)
ON_COMMAND(eCmdAppExecute, OnFavAppExecute)
ON_COMMAND(eCmdFolderGoto, OnFavFolderGoto)
ON_COMMAND(eCmdGroupGoto, OnFavGroupGoto)
ON_COMMAND(eCmdColGoto, OnFavColGoto)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_UPDATE_COMMAND_UI(eCmdProperties, OnUpdateEdit)
ON_UPDATE_COMMAND_UI(eCmdDelete, OnUpdateEdit)
ON_UPDATE_COMMAND_UI(eCmdMoveUp, OnUpdateEdit)
ON_UPDATE_COMMAND_UI(eCmdMoveDown, OnUpdateEdit)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEdit)
ON_UPDATE_COMMAND_UI(eCmdColAdd, OnUpdateEdit)
ON_UPDATE_COMMAND_UI(eCmdColRemove, OnUpdateEdit)
ON_UPDATE_COMMAND_UI(eCmdPlaceholder, OnUpdateAdd)
ON_UPDATE_COMMAND_UI(eCmdFolderGoto, OnUpdateApply)
ON_UPDATE_COMMAND_UI(eCmdFolderCopy, OnUpdateApply)
ON_UPDATE_COMMAND_UI(eCmdFolderMove, OnUpdateApply)
ON_UPDATE_COMMAND_UI(eCmdGroupGoto, OnUpdateApply)
ON_UPDATE_COMMAND_UI(eCmdGroupAssign, OnUpdateApply)
ON_UPDATE_COMMAND_UI(eCmdGroupUnAssign, OnUpdateApply)
ON_UPDATE_COMMAND_UI(eCmdColGoto, OnUpdateApply)
ON_UPDATE_COMMAND_UI(eCmdTemplApply, OnUpdateApply)
ON_UPDATE_COMMAND_UI(eCmdRenamerApply, OnUpdateApply)
ON_UPDATE_COMMAND_UI(eCmdAppExecute, OnUpdateAny)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateAny)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdatePaste)
// Their dialogs (the shortcut, template, preset and print selectors), the
// script manager and the import/export manager are still to come.
ON_UPDATE_COMMAND_UI(eCmdShortcutEdit, OnUpdateNotYetBuilt)
ON_UPDATE_COMMAND_UI(eCmdScriptRun, OnUpdateNotYetBuilt)
ON_UPDATE_COMMAND_UI(eCmdTemplAdd, OnUpdateNotYetBuilt)
ON_UPDATE_COMMAND_UI(eCmdRenamerAdd, OnUpdateNotYetBuilt)
ON_UPDATE_COMMAND_UI(eCmdImpExpAdd, OnUpdateNotYetBuilt)
ON_UPDATE_COMMAND_UI(eCmdImpExpApply, OnUpdateNotYetBuilt)
ON_UPDATE_COMMAND_UI(eCmdPrintAdd, OnUpdateNotYetBuilt)
ON_UPDATE_COMMAND_UI(eCmdPrintExecute, OnUpdateNotYetBuilt)
END_MESSAGE_MAP()

CRKFavWnd::CRKFavWnd(CRKFavoriteSet* pSet, CRKFavWndHost* pHost)
    : m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())),
      m_pToolTip(std::make_unique<CRKThumbTip>()),
      m_pHost(pHost),
      m_pSet(pSet ? pSet : new CRKFavoriteSet),
      m_pDropTarget(std::make_unique<CRKFavDropTarget>(this)) {}

CRKFavWnd::~CRKFavWnd() {
  // The target holds a plain pointer to this window, so it is revoked before anything else is
  // taken down.
  if (m_pDropTarget) m_pDropTarget->Revoke();
  m_pHoverItem = m_pPressedItem = nullptr;
  m_items.clear();
}

BOOL CRKFavWnd::Create(CWnd* pParent, const CRect& rect, UINT nID) {
  return CWnd::Create(nullptr, m_pSet->Name(), WS_CHILD | WS_VISIBLE, rect, pParent, nID);
}

BOOL CRKFavWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP;
  return CWnd::PreCreateWindow(cs);
}

int CRKFavWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (app && app->GetAppSettings()) app->GetAppSettings()->InitToolTipContext(m_pToolTip.get(), false);
  m_pToolTip->SetStyle(CRKThumbTip::kMarkupStyle);
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->CreateHotKeyManagerFromMenu(kMenuFolder, *m_pHotKeys, false, false);
  // Registering needs the window handle, so it waits for this point instead of the constructor.
  m_pDropTarget->Register(this);
  // Comes after CWnd::OnCreate, because the layout measures the client area of the finished
  // window.
  Reload();
  return 0;
}

void CRKFavWnd::OnDestroy() {
  // Timers and drop registration hang on the window handle and are released while it still exists.
  for (UINT_PTR timer : {kTimerScript, kTimerLayout}) ::KillTimer(m_hWnd, timer);
  m_pDropTarget->Revoke();
  CWnd::OnDestroy();
}

// Setting a timer with the same id again restarts its delay, so a run of size messages ends in a
// single layout once it pauses.
void CRKFavWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  ::SetTimer(m_hWnd, kTimerLayout, kLayoutDelay, nullptr);
}

void CRKFavWnd::OnTimer(UINT_PTR nIDEvent) {
  // Timers other than the layout one belong to the base class. The layout timer is killed at its
  // first tick and so fires once per run.
  if (nIDEvent != kTimerLayout) return CWnd::OnTimer(nIDEvent);
  ::KillTimer(m_hWnd, kTimerLayout);
  RecalcLayout();
  Invalidate(FALSE);
}

void CRKFavWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kAppContext);
  // Gives the keyboard a starting item when none has the focus, without scrolling to it.
  if (!GetFocusItem() && !m_items.empty()) SetFocusItem(m_items.front().get(), false);
  Invalidate(FALSE);
}

void CRKFavWnd::OnKillFocus(CWnd* pNewWnd) {
  CWnd::OnKillFocus(pNewWnd);
  Invalidate(FALSE);
}

// ---- reload and layout

void CRKFavWnd::Reload() {
  const SItem* focused = GetFocusItem();
  // The id is copied because the item behind the pointer is destroyed by the clear below.
  const CString focusID = focused ? focused->m_favorite.Data().ID : CString();
  // These point into m_items and would dangle after the clear.
  m_pHoverItem = m_pPressedItem = nullptr;
  m_items.clear();
  for (const CRKFavorite& favorite : m_pSet->Favorites())
    if (IsShownHere(favorite)) m_items.push_back(std::make_unique<SItem>(this, favorite));
  // Must come before the focus is restored: FocusFavorite scrolls by the item's row, which is set
  // only in the layout.
  RecalcLayout();
  if (!focusID.IsEmpty()) FocusFavorite(focusID);
  // Steps in when the focused favourite was deleted or is no longer shown here.
  if (!GetFocusItem() && !m_items.empty()) SetFocusItem(m_items.front().get(), false);
  if (m_hWnd) Invalidate(FALSE);
}

int CRKFavWnd::MaxTextWidth() const { return m_pHost ? m_pHost->GetMaxTextWidth() : kDefaultTextWidth; }

int CRKFavWnd::GetVisibleRows() const {
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  // Counts whole rows only: a client height of 100 with cells of 30 gives 3. A window lower than
  // one cell still counts as 1.
  return m_nCellHeight > 0 ? std::max(1, static_cast<int>(client.Height()) / m_nCellHeight) : 1;
}

void CRKFavWnd::RecalcLayout() {
  m_pHoverItem = nullptr;
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  const int width = client.Width(), height = client.Height();
  int cellWidth = 16, cellHeight = 16;
  {
    // With no window yet the DC is taken for a null window, which in MFC means the screen, so the
    // items can be measured all the same.
    CClientDC dc(m_hWnd ? this : nullptr);
    for (const auto& item : m_items) {
      const CSize size = item->Measure(&dc, MaxTextWidth());
      cellWidth = std::max<int>(cellWidth, size.cx);
      cellHeight = std::max<int>(cellHeight, size.cy);
    }
  }
  // A cell is no larger than the client area, so one always fits, and no smaller than 1, because
  // it is a divisor below and in GetVisibleRows.
  m_nCellWidth = std::max(1, std::min(cellWidth, width));
  m_nCellHeight = std::max(1, std::min(cellHeight, height));
  if (m_items.empty()) {
    m_nRows = m_nColumns = 0;
    m_nCellWidthUsed = m_nCellWidth;
    return;
  }
  const int count = static_cast<int>(m_items.size());
  // A client width of 250 with cells of 100 gives 2 columns, and 7 items then need (7 + 1) / 2 = 4
  // rows.
  m_nColumns = std::max(1, width / m_nCellWidth);
  m_nRows = std::max(1, (count + m_nColumns - 1) / m_nColumns);
  const int visible = GetVisibleRows();
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const VXProperty* compact =
      app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(CAppSettings::ePrefFavoritesCompact) : nullptr;
  // With the compact setting off, a single column is used as long as all items fit below each
  // other without scrolling. If the setting cannot be read, the grid stays.
  if (compact && !compact->GetBool() && visible >= count) m_nColumns = 1, m_nRows = count;
  // Shares the spare width among the columns: 250 over 2 columns makes each cell 125 wide instead
  // of 100.
  m_nCellWidthUsed = std::max(m_nCellWidth, width / m_nColumns);
  for (int i = 0; i < count; ++i) {
    SItem& item = *m_items[static_cast<size_t>(i)];
    // Filled row by row: with 2 columns of 125, item 5 lands in row 2, column 1, at x 125.
    item.m_nRow = i / m_nColumns;
    const int x = (i % m_nColumns) * m_nCellWidthUsed, y = item.m_nRow * m_nCellHeight;
    item.m_rcLayout = CRect(x, y, x + m_nCellWidthUsed, y + m_nCellHeight);
  }
  // Brings the old first row back into range after items or columns have changed. First row 9 with
  // 2 columns and 7 items gives min(18, 6) / 2 = 3.
  int first = std::min(m_nFirstRow * m_nColumns, count - 1) / m_nColumns;
  // Avoids empty rows below the end: with 4 rows, 2 of them visible, a first row of 3 goes back to
  // 2.
  if (first + visible >= m_nRows) first = std::max(0, m_nRows - visible);
  // The maximum is the last row's index, hence rows less one. The position is not in the mask, and
  // SetFirstRow sets it afterwards, when the new range is in force.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, std::max(m_nRows - 1, 0), static_cast<UINT>(visible),
                  0, 0};
  if (m_hWnd) ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  SetFirstRow(first);
}

void CRKFavWnd::SetFirstRow(int nRow) {
  // Only the lower end is held here; the upper end is the business of RecalcLayout, which
  // SetScrollPosition and RestoreViewState call afterwards.
  m_nFirstRow = std::max(0, nRow);
  if (m_hWnd) ::SetScrollPos(m_hWnd, SB_VERT, m_nFirstRow, TRUE);
}

CRKFavWnd::SItem* CRKFavWnd::HitTest(CPoint point) const {
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  // Keeps items that are scrolled out of the window from being hit by points outside it.
  if (!client.PtInRect(point)) return nullptr;
  for (const auto& item : m_items) {
    CRect rc = item->m_rcLayout;
    rc.OffsetRect(0, -m_nFirstRow * m_nCellHeight);
    if (rc.PtInRect(point)) return item.get();
  }
  return nullptr;
}

// ---- focus and drop marks

int CRKFavWnd::IndexOf(const SItem* pItem) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].get() == pItem) return static_cast<int>(i);
  // Also the answer for a null item; ItemAt turns -1 back into null.
  return -1;
}

CRKFavWnd::SItem* CRKFavWnd::ItemAt(int nIndex) const {
  // Any index may be passed in, so callers can step past either end and test for null.
  return nIndex >= 0 && nIndex < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(nIndex)].get()
                                                                   : nullptr;
}

void CRKFavWnd::EnsureRowVisible(int nRow) {
  // Scrolls no further than needed: with first row 2 and 3 rows visible, row 7 makes 5 the first
  // row, so 5 to 7 show.
  const int visible = GetVisibleRows();
  if (nRow < m_nFirstRow) SetFirstRow(nRow);
  else if (nRow >= m_nFirstRow + visible) SetFirstRow(std::max(0, nRow - visible + 1));
}

void CRKFavWnd::SetFocusItem(SItem* pItem, bool bEnsureVisible) {
  // Cleared on all items first, which keeps the focus on one item at most. A null item just takes
  // the focus away.
  for (const auto& item : m_items) item->m_dwState &= ~DWORD{SItem::eStateFocus};
  if (pItem) {
    pItem->m_dwState |= SItem::eStateFocus;
    if (bEnsureVisible) EnsureRowVisible(pItem->m_nRow);
  }
  if (m_hWnd) Invalidate(FALSE);
}

void CRKFavWnd::FocusIndex(int nIndex, bool bEnsureVisible) {
  if (SItem* item = ItemAt(nIndex)) SetFocusItem(item, bEnsureVisible);
}

CRKFavWnd::SItem* CRKFavWnd::GetFocusItem() const {
  for (const auto& item : m_items)
    if (item->m_dwState & SItem::eStateFocus) return item.get();
  return nullptr;
}

void CRKFavWnd::FocusFavorite(const CString& strID) {
  // Ids that match no item leave the focus where it was.
  for (const auto& item : m_items)
    if (item->m_favorite.Data().ID == strID) return SetFocusItem(item.get(), true);
}

CRKFavWnd::SItem* CRKFavWnd::GetDropTargetItem() const {
  for (const auto& item : m_items)
    if (item->m_dwState & SItem::eStateDropTarget) return item.get();
  return nullptr;
}

void CRKFavWnd::ClearDropMarks() {
  for (const auto& item : m_items) {
    // The position goes back to "onto" together with the mark, so a later mark does not start from
    // an old one.
    item->m_dwState &= ~DWORD{SItem::eStateDropTarget};
    item->m_nDropPos = SItem::eDropOnto;
  }
  if (m_hWnd) Invalidate(FALSE);
}

// ---- view state

void CRKFavWnd::SaveViewState(SViewState& state) const {
  state.nSetID = m_pSet->Oid();
  state.nScrollPos = m_nFirstRow;
  // The first item of the top visible row: row 2 with 3 columns is item 6. In an empty window the
  // result is null and the id stays empty.
  const SItem* first = ItemAt(m_nFirstRow * m_nColumns);
  // Ids are stored, not item pointers, since the items are destroyed and built anew by every
  // Reload.
  state.strFirstVisibleID = first ? first->m_favorite.Data().ID : CString();
  const SItem* focused = GetFocusItem();
  state.strFocusID = focused ? focused->m_favorite.Data().ID : CString();
}

void CRKFavWnd::SetScrollPosition(int nRow) {
  SetFirstRow(nRow);
  // The layout pulls a row beyond the end back into range.
  RecalcLayout();
}

void CRKFavWnd::RestoreViewState(const SViewState& state) {
  // A state saved for another set is ignored, as its ids say nothing about these items.
  if (state.nSetID != m_pSet->Oid()) return;
  for (const auto& item : m_items) {
    const CString& id = item->m_favorite.Data().ID;
    // The row is taken from the item as it lies now, because the number of columns may have
    // changed since the state was saved. An empty id is skipped, or it would match a favourite
    // without one.
    if (!state.strFirstVisibleID.IsEmpty() && id == state.strFirstVisibleID) SetFirstRow(item->m_nRow);
    // Focus is set without scrolling, so it does not undo the scroll position just restored.
    if (!state.strFocusID.IsEmpty() && id == state.strFocusID) SetFocusItem(item.get(), false);
  }
  RecalcLayout();
  if (m_hWnd) Invalidate(FALSE);
}

// ---- changes

bool CRKFavWnd::AddFav(const CRKFavorite& favorite, const SItem* pReference, int nPosition) {
  try {
    // The pointer owns the task, so a failed add or an exception frees it on the way out.
    auto task = std::make_unique<CRKTaskFavorites>(true);
    const CRKFavorite* reference = pReference ? &pReference->m_favorite : nullptr;
    if (!task->AddFavorite(m_pSet.get(), favorite, reference, nPosition == 1, m_pHost ? m_pHost->GetSenderId() : 0))
      return false;
    const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    // Release hands the ownership over, and it happens only when there is a task manager to take
    // the task; otherwise the task is freed on return, while the favourite stays added.
    if (app && app->GetTaskManager()) app->GetTaskManager()->Add(task.release());
    return true;
  } catch (...) {
    if (CTZLLogfile* log = FavWndLog()) log->AddCurrentException(__LINE__, u"RKFavWnd");
    // After an exception the layout is computed again and the window repainted, and the caller
    // sees the same false as for a refused add.
    RecalcLayout();
    if (m_hWnd) Invalidate(FALSE);
    return false;
  }
}

// ---- the properties

CRKFavWnd::CProperties::CProperties(bool bCategories) {
  struct SEntry {
    int id;
    const char16_t* key;
    VXPropertySchema::EType type;
    DWORD options;
    LONG lines;
  };
  // A line count of -1 leaves the schema's own value alone, as only counts above 0 are applied
  // below.
  static constexpr SEntry entries[] = {
      {ePropName, u"favorites.name", VXPropertySchema::TypeString, 0, -1},
      {ePropDesc, u"favorites.desc", VXPropertySchema::TypeString, VXPropertySchema::OptionMultiline, 3},
      {ePropTextColor, u"favorites.textcolor", VXPropertySchema::TypeColor, 0, -1},
      {ePropBackColor, u"favorites.backcolor", VXPropertySchema::TypeColor, 0, -1},
      {ePropIcon, u"favorites.icon", VXPropertySchema::TypeInteger, 0, -1},
      {ePropFill, u"favorites.fill", VXPropertySchema::TypeBool, 0, -1},
      {ePropCategoryList, u"favorites.splasher.catlist", VXPropertySchema::TypeString,
       VXPropertySchema::OptionMultiline, 5},
  };
  CRKResManager* resources = CRKResManager::Instance();
  for (const SEntry& entry : entries) {
    if (resources) {
      resources->AddObjectPropertiesTemplate(this, entry.type, entry.id, entry.key, 0, entry.options, 0);
    } else {
      // Without resources the key itself becomes the label, for example "#MISSING
      // (favorites.name)", so the property exists all the same.
      CString missing;
      missing.Format(u"#MISSING (%s)", entry.key);
      AddTemplate(entry.type, entry.id, 0, missing, 0, entry.options, missing, missing);
    }
    VXProperty* property = VXPGetProperty(entry.id);
    if (!property) continue;
    VXPropertySchema& schema = *property->Template();
    if (entry.lines > 0) schema.Properties().Lines = entry.lines;
    // Start values by type; the icon's -1 set here is replaced by null further down.
    switch (entry.type) {
      case VXPropertySchema::TypeColor: property->SetNull(true); break;
      case VXPropertySchema::TypeBool: property->SetBool(false); break;
      case VXPropertySchema::TypeInteger: property->SetInt(-1); break;
      default: property->SetString(CString()); break;
    }
    // The highest symbol follows from the strip: 640 wide with cells of 32 gives 640 / 32 - 1 =
    // 19. When strip or cell width is unknown, the range shrinks to 0 alone.
    if (entry.id == ePropIcon) {
      VXPIP* strip = nullptr;
      int width = 0;
      const bool known = resources && resources->GetBitmap(kSymbolStripBitmap, strip) && strip &&
                         resources->GetBitmapItemWidth(kSymbolStripBitmap, width) && width > 0;
      schema.SetMinMaxInt(0, known ? strip->Width() / width - 1 : 0);
      property->SetNull(true);
    }
    // The category list is created in either case and only hidden, so code that looks it up by id
    // need not tell the two cases apart.
    if (entry.id == ePropCategoryList) schema.SetHidden(!bCategories);
  }
}

CRKFavWnd::CProperties::~CProperties() { VXPClear(); }
