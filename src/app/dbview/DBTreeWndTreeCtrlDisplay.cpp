// CDBTreeWndTreeCtrl: what the items show: icons by node kind and
// reachability or the folder's thumbnail, labels with sizes or counts, the
// colours and image strips, the tool tips and the prompt of an empty
// database (see DBTreeWndTreeCtrl.h; loading, selection and events are in
// DBTreeWndTreeCtrl.cpp).
#include <algorithm>

#include "base/TZLLogfile.h"
#include "base/RKException.h"
#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxImageList.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/ViewClientParts.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/ToolTips.h"
#include "ui/WinUser.h"
#include "win32/Shell.h"
#include "win32/Volume.h"

namespace {

using DBTreeDisplayNode = CDBFolderTree::SNode;
using DBTreeDisplayOptions = CRKFolderTreeCtrl::CProperties;
using DBTreeDisplayIcon = CRKFolderTreeCtrl::EIcon;

// The larger strip serves tree icons of more than 16 pixels and also fills the thumbnail list; the
// smaller one serves the rest (see ApplyColors).
constexpr LONG kDBTreeDisplayIconsLarge = 53, kDBTreeDisplayIconsSmall = 54;
// The strip's icons that keep their indexes in the thumbnail list, and the
// slice that marks an unreachable folder's thumbnail.
constexpr int kDBTreeDisplayStripIcons = 23, kDBTreeDisplayOverlaySlice = 23;
// Takes the place of eIconDatabase on the root while an open database is read-only.
constexpr int kDBTreeDisplayRootReadOnly = 1;
// Out of 255, so about a quarter of the thumbnail still shows through the mark.
constexpr BYTE kDBTreeDisplayOverlayAlpha = 192;
// Edge lengths in pixels. The default stands in when the option holds 0; other values are clamped
// to the two limits.
constexpr int kDBTreeDisplayThumbMin = 32, kDBTreeDisplayThumbMax = 200, kDBTreeDisplayThumbDefault = 60;
// A cell is the thumbnail with a frame and a margin around it.
constexpr int kDBTreeDisplayCellMargin = 8, kDBTreeDisplayCellInset = 2;
// The first limit bounds the sorting work for a large folder, the second the rows of pictures that
// a tip finally shows.
constexpr size_t kDBTreeDisplayTipMaxFiles = 1000, kDBTreeDisplayTipRows = 3;
// The file system's events of a volume that arrived or went.
constexpr UINT kDBTreeDisplayVolumeArrived = 1, kDBTreeDisplayVolumeRemoved = 2;
constexpr LONG kDBTreeDisplayPromptDarken = 32;
constexpr UINT kDBTreeDisplayEngineSuccess = 10001;

COrvidaApp* DBTreeDisplayApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Falls back to black when the application, its settings or the property is missing or null, so
// callers need no check of their own.
COLORREF DBTreeDisplayAppColor(int id) {
  COrvidaApp* app = DBTreeDisplayApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : RGB(0, 0, 0);
}

// A missing or null setting counts as off.
bool DBTreeDisplayAppBool(int id) {
  COrvidaApp* app = DBTreeDisplayApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() && property->GetBool();
}

CString DBTreeDisplayText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// The slice of a resource strip; false when the strip or the slice is missing.
bool DBTreeDisplaySlice(LONG strip, int index, VXPIP& slice) {
  CRKResManager* resources = CRKResManager::Instance();
  VXPIP* image = nullptr;
  if (!resources || !resources->GetBitmap(strip, image) || !image) return false;
  // A strip that states no item width is taken as square cells: one 32 pixels high is cut into
  // slices 32 pixels wide.
  const int width = image->ItemWidth() > 0 ? image->ItemWidth() : image->Height();
  return image->GetSlice(index, width, slice);
}

// The online probe's answers reach the tree as this message.
UINT DBTreeDisplayOnlineMessage() {
  // Registered once, on first use. The number is only known at run time, so WindowProc has to
  // compare it and cannot use it as a case label or in a fixed message map entry.
  static const UINT message = ::RegisterWindowMessageW(u"CDBTreeWndTreeCtrlOnlineMsg");
  return message;
}

}  // namespace

// ---- reachability

CRKFolderOnlineProbe* CDBTreeWndTreeCtrl::GetOnlineProbe() {
  // Created on first use, because the probe is given m_hWnd to post its answers to. The first call
  // therefore belongs after the window has been created; the handle is not passed again later.
  if (!m_pOnline) {
    CRKEngine5* engine = Engine();
    m_pOnline = std::make_unique<CRKFolderOnlineProbe>(engine ? engine->FileSystem() : nullptr, m_hWnd,
                                                       DBTreeDisplayOnlineMessage());
  }
  return m_pOnline.get();
}

// A drive's own icon asks for its root on any medium; its folders ask for
// the medium they were catalogued on.
CRKFolderOnlineProbe::SProbe CDBTreeWndTreeCtrl::VolumeProbe(const SNode& volume, bool bWithSerial) {
  CRKFolderOnlineProbe::SProbe probe;
  // One volume can be asked about in two ways, and each way has its own key. A node with key K
  // gives "K|any" for its root with whatever medium is in it and "K|medium" for the catalogued
  // one, so the two answers are not mixed up.
  probe.Key = volume.GetKey() + (bWithSerial ? u"|medium" : u"|any");
  probe.Path = volume.Name;
  probe.Serial = bWithSerial ? volume.MediumSerial : 0;
  // A medium has no path of its own: the path comes from its drive, and stays empty without one.
  // Its serial number is set whatever bWithSerial says, as a medium is only itself with that
  // number.
  if (volume.Type == DBTreeDisplayNode::eMedium) {
    const NodePtr drive = const_cast<SNode&>(volume).GetDrive();
    probe.Medium = true;
    probe.Path = drive ? drive->Name : CString();
    probe.Serial = volume.MediumSerial;
  }
  return probe;
}

bool CDBTreeWndTreeCtrl::VolumeReachable(const SNode& volume, bool bWithSerial, bool* pFresh) {
  return GetOnlineProbe()->Known(VolumeProbe(volume, bWithSerial), pFresh);
}

// Asks about the storage first and about the folder only if that is worth it. An unreachable
// storage settles the answer as false. A reachable one whose answer is not fresh gives true
// without a question for the folder. Only a fresh, positive answer leads on to FolderReachable.
bool CDBTreeWndTreeCtrl::StorageAndFolderReachable(const SNode& folder) {
  // Starts as true so that a folder without a storage node is still asked about itself.
  bool fresh = true;
  if (const NodePtr storage = const_cast<SNode&>(folder).GetVolume())
    if (!VolumeReachable(*storage, true, &fresh)) return false;
  return !fresh || FolderReachable(folder);
}

// What the engine's IsFolderOnline tests, asked through the probe.
bool CDBTreeWndTreeCtrl::FolderReachable(const SNode& folder) {
  // The path and serial number are read from the engine's record and not from the node, so this
  // costs an engine call each time. A folder that the engine cannot deliver counts as unreachable.
  CRKEngine5* engine = Engine();
  CRKFolder5 record;
  if (!engine || engine->GetFolder(folder.FolderId, &record) != kDBTreeDisplayEngineSuccess) return false;
  CRKFolderOnlineProbe::SProbe probe{folder.GetKey(), false, CString(record.URI().WindowsPath().c_str()),
                                     record.MediaSerialDW()};
  return GetOnlineProbe()->Known(probe);
}

void CDBTreeWndTreeCtrl::OnVolumeEvent(UINT nCode) {
  if (nCode != kDBTreeDisplayVolumeArrived && nCode != kDBTreeDisplayVolumeRemoved) return;
  // The old answers have to go before the items are reset, or the new questions could be met with
  // what was true before the event. Without a probe there is nothing to forget, and none is
  // created for it.
  if (m_pOnline) m_pOnline->Forget();
  ResetThumbnailItems(false);
  // Items without a thumbnail hold no fixed image, so a repaint is enough to make them ask for
  // their icon again.
  if (m_hWnd) Invalidate();
}

// Thumbnails are fixed on their items: a changed answer makes the items
// ask again (all of them, or those on the screen).
void CDBTreeWndTreeCtrl::ResetThumbnailItems(bool bVisibleOnly) {
  if (!m_hWnd) return;
  // m_thumbReachable holds exactly the items whose image was fixed by FolderIcon, with the
  // reachability their picture was made for. Setting I_IMAGECALLBACK hands the choice back to
  // OnGetDispInfo, and the entry must go with it.
  if (!bVisibleOnly) {
    for (const auto& [item, reachable] : m_thumbReachable) SetItemImage(item, I_IMAGECALLBACK, I_IMAGECALLBACK);
    m_thumbReachable.clear();
    return;
  }
  // GetVisibleCount counts only the items that fit completely; the extra one covers a row cut off
  // at the lower edge.
  UINT shown = GetVisibleCount() + 1;
  for (HTREEITEM item = GetFirstVisibleItem(); item && shown > 0; item = GetNextVisibleItem(item), --shown) {
    const auto made = m_thumbReachable.find(item);
    if (made == m_thumbReachable.end()) continue;
    const NodePtr node = GetNode(item);
    // An item whose answer is the same as when its picture was made keeps it, which spares making
    // the thumbnail again. An item without a node is reset too.
    if (node && StorageAndFolderReachable(*node) == made->second) continue;
    SetItemImage(item, I_IMAGECALLBACK, I_IMAGECALLBACK);
    m_thumbReachable.erase(made);
  }
}

LRESULT CDBTreeWndTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // An answer of the probe has arrived. Only the items on the screen are compared with it; the
  // repaint then updates the plain icons.
  if (message == DBTreeDisplayOnlineMessage()) {
    ResetThumbnailItems(true);
    Invalidate();
    return 0;
  }
  return CRKTreeBase::WindowProc(message, wParam, lParam);
}

// ---- icons

int CDBTreeWndTreeCtrl::GetDisplayIcon(HTREEITEM hItem, bool bExpanded) {
  const NodePtr node = GetNode(hItem);
  // A result of -1 means no icon: OnGetDispInfo then leaves the request as it is.
  if (!node) return -1;
  switch (node->Type) {
    case DBTreeDisplayNode::eDatabase: {
      CRKEngine5* engine = Engine();
      const bool readOnly = engine && engine->IsOpen() && engine->IsReadOnly();
      return readOnly ? kDBTreeDisplayRootReadOnly : CRKFolderTreeCtrl::eIconDatabase;
    }
    case DBTreeDisplayNode::eDrive: {
      // Drive types not named below, such as a fixed disk, keep this icon.
      int icon = CRKFolderTreeCtrl::eIconDrive;
      if (node->DriveType == DRIVE_REMOVABLE) icon = CRKFolderTreeCtrl::eIconDriveRemovable;
      if (node->DriveType == DRIVE_REMOTE) icon = CRKFolderTreeCtrl::eIconDriveNetwork;
      if (node->DriveType == DRIVE_CDROM) icon = CRKFolderTreeCtrl::eIconDriveCD;
      // Relies on the order of the strip: the unreachable form of each drive icon comes directly
      // after the normal one, so an unreachable network drive shows eIconDriveNetwork + 1. New
      // icons must not be put between such a pair.
      return VolumeReachable(*node, false) ? icon : icon + 1;
    }
    case DBTreeDisplayNode::eMedium: {
      const NodePtr drive = node->GetDrive();
      // Follows the drive's root with any medium in it, the same question as the drive's own icon
      // asks. A medium without a drive node shows the normal icon.
      return drive && !VolumeReachable(*drive, false) ? CRKFolderTreeCtrl::eIconMediumOffline
                                                      : CRKFolderTreeCtrl::eIconMedium;
    }
    case DBTreeDisplayNode::eFolder: return FolderIcon(hItem, *node, bExpanded);
    default: return -1;
  }
}

int CDBTreeWndTreeCtrl::FolderIcon(HTREEITEM hItem, const SNode& node, bool bExpanded) {
  // Needed before the thumbnail is made, since the mark of an unreachable folder is drawn into the
  // picture itself.
  const bool reachable = StorageAndFolderReachable(node);
  if (m_pThumbImages) {
    const int thumbnail = FolderThumbnailIcon(node, reachable);
    if (thumbnail >= 0) {
      // The item keeps it: the tree does not ask again until it is reset.
      SetItemImage(hItem, thumbnail, thumbnail);
      // Remembered so that ResetThumbnailItems can tell whether the fixed picture still fits, and
      // which items have one.
      m_thumbReachable[hItem] = reachable;
      return thumbnail;
    }
  }
  // Unreachable goes before modified: such a folder does not show the pending state.
  if (!reachable) return bExpanded ? CRKFolderTreeCtrl::eIconFolderOpenOffline : CRKFolderTreeCtrl::eIconFolderOffline;
  CRKEngine5* engine = Engine();
  const bool modified = engine && (engine->GetFolderFlags(node.FolderId) & 0x1) != 0;
  if (bExpanded) return modified ? CRKFolderTreeCtrl::eIconFolderOpenPending : CRKFolderTreeCtrl::eIconFolderOpen;
  return modified ? CRKFolderTreeCtrl::eIconFolderPending : CRKFolderTreeCtrl::eIconFolder;
}

// Makes the folder's picture and returns its index in m_pThumbImages, or -1 when there is no
// record, no thumbnail or no picture. FolderIcon then falls back to the plain folder icons. The
// caller has to make sure that m_pThumbImages exists.
int CDBTreeWndTreeCtrl::FolderThumbnailIcon(const SNode& node, bool bReachable) {
  CRKEngine5* engine = Engine();
  CRKFolder5 record;
  if (!engine || engine->GetFolder(node.FolderId, &record) != kDBTreeDisplayEngineSuccess || !record.Thumbnail())
    return -1;
  const CSize edge = GetThumbnailSize();
  const int cell = edge.cx + kDBTreeDisplayCellMargin;
  COrvidaApp* app = DBTreeDisplayApp();
  VXPIP picture;
  // While protected files are hidden, a protected thumbnail is replaced by a lock picture and the
  // cache is not asked for it. If the lock is missing the result is -1, so the real picture does
  // not appear in its place.
  if (app && !app->AreProtectedFilesShown() && engine->CollectionManager().GetFileProtection(record.Thumbnail())) {
    CRKResManager* resources = CRKResManager::Instance();
    VXPIP* lock = nullptr;
    if (!resources || !resources->GetBitmap(CString(u"VXR_BM_PROTECTED_32x32"), lock) || !lock ||
        !lock->GetSlice(0, lock->ItemWidth() > 0 ? lock->ItemWidth() : lock->Height(), picture))
      return -1;
  } else {
    CThumbCache* cache = engine->ThumbCache();
    if (!cache || !cache->Get(record.Thumbnail(), edge, picture, 1, nullptr)) return -1;
  }
  if (m_options.GetBool(DBTreeDisplayOptions::ePropThumbnailGrayscale)) {
    // The grey picture is raised to 24 bits, the depth of the canvas it is blended onto.
    picture.GrayScale();
    picture.IncreaseBPP(24);
  }
  VXPIP overlay;
  // The slice is fetched only for an unreachable folder. If it is missing, the thumbnail is shown
  // without a mark.
  const bool marked = !bReachable && DBTreeDisplaySlice(kDBTreeDisplayIconsLarge, kDBTreeDisplayOverlaySlice, overlay);
  return AddThumbnailIcon(*m_pThumbImages, picture, marked ? &overlay : nullptr, 255, cell, cell);
}

// Draws one cell and appends it to the list: fill colour, centred picture, optional mark, then the
// frame on top. Returns the new index, or -1 if a step fails.
int CDBTreeWndTreeCtrl::AddThumbnailIcon(CImageList& list, const VXPIP& image, const VXPIP* pOverlay, BYTE alpha,
                                         int width, int height) {
  if (!list.GetSafeHandle() || width <= 0 || height <= 0) return -1;
  VXPIP canvas;
  if (!canvas.Create(width, height, 24, DBTreeDisplayAppColor(CAppSettings::ePrefPanelBackgroundDark))) return -1;
  CRect inner(0, 0, width, height);
  // With the default edge of 60 the cell is 68 pixels wide and the inner rectangle runs from 2 to
  // 66. The picture then starts at (64 - 60) / 2 + 2 = 4, which leaves 2 pixels between it and the
  // inner edge.
  inner.DeflateRect(kDBTreeDisplayCellInset, kDBTreeDisplayCellInset);
  const HDC dc = canvas.GetPIPDC();
  if (!dc) return -1;
  {
    CDC draw;
    draw.Attach(dc);
    draw.FillSolidRect(inner, m_options.GetColor(DBTreeDisplayOptions::ePropThumbnailFillColor));
    // An empty picture is allowed and gives a framed, empty cell. SwitchFolderThumbs uses this to
    // hold the place of a missing strip icon.
    if (image.Width() > 0 && image.Height() > 0)
      image.AlphaBlend(&draw, (inner.Width() - image.Width()) / 2 + inner.left,
                       (inner.Height() - image.Height()) / 2 + inner.top, alpha, true);
    // The mark sits in the lower left corner, one pixel inside the inner rectangle; a mark taller
    // than the cell starts at the top.
    if (pOverlay && pOverlay->Width() > 0)
      pOverlay->AlphaBlend(&draw, inner.left + 1, std::max(0, inner.bottom - pOverlay->Height() - 1),
                           kDBTreeDisplayOverlayAlpha, true);
    CBrush frame(m_options.GetColor(DBTreeDisplayOptions::ePropThumbnailFrameColor));
    draw.FrameRect(inner, &frame);
    // The DC belongs to the canvas. Without Detach the destructor of CDC would delete it before
    // ReleasePIPDC gives it back.
    draw.Detach();
  }
  canvas.ReleasePIPDC(dc);
  HICON icon = nullptr;
  if (!canvas.CreateIcon(icon, width, height, 0, 0) || !icon) return -1;
  // The index -1 appends. The image list keeps its own copy of the picture, so the icon is
  // destroyed here whether or not the call succeeded.
  const int index = ImageList_ReplaceIcon(list.GetSafeHandle(), -1, icon);
  ::DestroyIcon(icon);
  return index;
}

CSize CDBTreeWndTreeCtrl::GetThumbnailSize() const {
  const DWORD chosen = m_options.GetChoiceData(DBTreeDisplayOptions::ePropThumbnailSize);
  if (chosen == 0) return CSize(kDBTreeDisplayThumbDefault, kDBTreeDisplayThumbDefault);
  // The value is limited before the cast because a large DWORD would turn negative: 0xFFFFFFFF
  // would become -1 and end at the minimum of 32, whereas this way it ends at 200.
  const int edge = std::clamp(static_cast<int>(std::min<DWORD>(chosen, 100000)), kDBTreeDisplayThumbMin,
                              kDBTreeDisplayThumbMax);
  return CSize(edge, edge);
}

// ---- colours, strips and the thumbnail mode

void CDBTreeWndTreeCtrl::ApplyColors() {
  // Refills the strip list in place. While thumbnails are on, the tree keeps showing
  // m_pThumbImages, and the refilled strip is only set once they are switched off.
  if (!m_hWnd) return;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->CreateImageList(CRKObjectTreeBase::TreeIconSize() > 16 ? kDBTreeDisplayIconsLarge
                                                                      : kDBTreeDisplayIconsSmall,
                               *m_pImages);
  // The lists keep 32-bit pixels with their alpha: the tree's background
  // shows through them.
  if (!m_pThumbImages) SetImageList(m_pImages->GetSafeHandle() ? m_pImages.get() : nullptr, TVSIL_NORMAL);
  ReadAppColors();
  m_pThumbTip->LoadSettings();
  // Drops the remembered folder, so the next tip is built with the settings just loaded and not
  // taken from the old markup.
  m_nTipFolder = 0;
  Invalidate();
}

void CDBTreeWndTreeCtrl::SwitchFolderThumbs(bool bOn) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CDBTreeWndTreeCtrl::SwitchFolderThumbs", __LINE__,
                                  RK_SOURCE_FILE);
  if (!m_hWnd) return;
  // Takes down a tip that is still showing before the items change their look.
  if (HWND tips = reinterpret_cast<HWND>(SendMessage(TVM_GETTOOLTIPS))) ::SendMessageW(tips, TTM_POP, 0, 0);
  m_options.SetBool(DBTreeDisplayOptions::ePropShowThumbnails, bOn);
  // Items that keep an index of the list that goes ask for their icons again.
  ResetThumbnailItems(false);
  // The old list is kept alive until the tree has been given another one; old.reset() below must
  // stay behind the SetImageList calls, or the tree would hold the handle of a destroyed list.
  std::unique_ptr<CImageList> old = std::move(m_pThumbImages);
  if (bOn) {
    const CSize edge = GetThumbnailSize();
    const int cell = edge.cx + kDBTreeDisplayCellMargin;
    auto list = std::make_unique<CImageList>();
    // If the list cannot be created, m_pThumbImages stays empty and the tree goes back to the
    // plain strip below, although the option remains on.
    if (list->Create(cell, cell, ILC_COLOR32 | ILC_MASK, 1, 10)) {
      m_pThumbImages = std::move(list);
      // Every strip icon keeps its index, a missing one as an empty cell.
      for (int slice = 0; slice < kDBTreeDisplayStripIcons; ++slice) {
        VXPIP picture;
        // The result is ignored on purpose: a missing slice leaves the picture empty and still
        // takes up its index. The strip fills 0 to 22, so the first thumbnail gets 23 and the icon
        // constants stay valid in both lists.
        DBTreeDisplaySlice(kDBTreeDisplayIconsLarge, slice, picture);
        AddThumbnailIcon(*m_pThumbImages, picture, nullptr, 255, cell, cell);
      }
      SetImageList(m_pThumbImages.get(), TVSIL_NORMAL);
    }
  }
  if (!m_pThumbImages) SetImageList(m_pImages->GetSafeHandle() ? m_pImages.get() : nullptr, TVSIL_NORMAL);
  old.reset();
  // Half the icon size, with the fraction cut off: 16 gives 8.25 and so an indent of 8.
  SetIndent(static_cast<UINT>((CRKObjectTreeBase::TreeIconSize() + 0.5) * 0.5));
  Invalidate();
}

// Brings the tree in line with the options and does nothing when it already is.
void CDBTreeWndTreeCtrl::FollowThumbnailOptions() {
  if (!m_hWnd) return;
  const bool on = m_options.GetBool(DBTreeDisplayOptions::ePropShowThumbnails);
  if (!on) {
    if (m_pThumbImages) SwitchFolderThumbs(false);
    return;
  }
  int cx = 0, cy = 0;
  const int cell = GetThumbnailSize().cx + kDBTreeDisplayCellMargin;
  // The list's cell size tells which thumbnail size it was built for. Changing the edge from 60 to
  // 100 asks for a cell of 108 against the existing 68, so the list is built anew.
  if (!m_pThumbImages || !ImageList_GetIconSize(m_pThumbImages->GetSafeHandle(), &cx, &cy) || cx != cell)
    SwitchFolderThumbs(true);
}

// ---- labels

CString CDBTreeWndTreeCtrl::GetDisplayText(HTREEITEM hItem) {
  const NodePtr node = GetNode(hItem);
  if (!node) return CString();
  switch (node->Type) {
    // The root's label is the text stored in the item. It must not be a callback text, since the
    // question would then come back to this method.
    case DBTreeDisplayNode::eDatabase: return CTreeCtrl::GetItemText(hItem);
    case DBTreeDisplayNode::eDrive: {
      CRKEngine5* engine = Engine();
      return ShownDrive(node->Name, engine ? engine->FileSystem() : nullptr);
    }
    case DBTreeDisplayNode::eMedium: {
      CString text;
      text.Format(u"%s [%s]", node->MediumLabel.GetString(),
                  VXFileSystem::FormatVolumeSerialNumber(node->MediumSerial).GetString());
      return text;
    }
    case DBTreeDisplayNode::eFolder: return FolderLabel(node);
    default: return CString();
  }
}

// The statistics are asked of the engine once per node, for the items the
// tree shows, until the model forgets them.
CString CDBTreeWndTreeCtrl::FolderLabel(const NodePtr& node) {
  const CString base = CRKFolderTreeCtrl::FolderBaseLabel(*node, m_options);
  // Sizes win when both options are on. With neither, the plain label is returned and no
  // statistics are calculated.
  const bool sizes = m_options.GetBool(DBTreeDisplayOptions::ePropShowSize);
  if (!sizes && !m_options.GetBool(DBTreeDisplayOptions::ePropShowCounts)) return base;
  CDBFolderTree* model = Model();
  // Has to run before the numbers are read below. The flag on the node marks statistics that are
  // already there; without a model the label uses what the node holds.
  if (model && !(node->Flags & DBTreeDisplayNode::eFlagSizes)) model->CalcSizes(node);
  const __int64 own = sizes ? node->OwnFileSize : node->OwnFileCount;
  const __int64 total = sizes ? node->TotalFileSize : node->TotalFileCount;
  return CRKFolderTreeCtrl::CountedLabel(base, sizes, !node->Children.empty(), own, total);
}

void CDBTreeWndTreeCtrl::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  TVITEMW& item = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR)->item;
  // The tree control calls in here through a window message, so an exception is logged and does
  // not leave the handler.
  try {
    if (item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
      const bool expanded = (GetItemState(item.hItem, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
      const int icon = GetDisplayIcon(item.hItem, expanded);
      // Both images are set alike, so selecting an item does not change its icon.
      if (icon >= 0) item.iImage = item.iSelectedImage = icon;
    }
    if ((item.mask & TVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
      const CString text = GetDisplayText(item.hItem);
      // The text goes into the buffer the control supplied and is cut to fit, with one place kept
      // for the terminating zero: a buffer of 260 takes at most 259 characters.
      const int length = std::min(text.GetLength(), item.cchTextMax - 1);
      std::copy_n(text.GetString(), length, item.pszText);
      item.pszText[length] = 0;
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// ---- tool tips

INT_PTR CDBTreeWndTreeCtrl::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  UINT flags = 0;
  const HTREEITEM item = HitTest(point, &flags);
  // Only the item's icon or label counts; the indent and the space to the right of the label give
  // no tip.
  if (!item || !(flags & TVHT_ONITEM)) return -1;
  CString text;
  try {
    text = TipText(item);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  // Also the way out after an exception, as the text is then still empty.
  if (text.IsEmpty()) return -1;
  CString number;
  number.Format(u"%d", 145);
  text.Replace(u"{0}", number);
  // The placeholders in the markup are filled in here, on each request, so the footer colour is
  // that of the current layout.
  text.Replace(u"{fg}", CRKPaintManager::HTMLColor(m_pThumbTip->Layout().clrFooterText));
  CRect row;
  // FALSE asks for the whole row and not just the rectangle of the label.
  GetItemRect(item, &row, FALSE);
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, row, reinterpret_cast<INT_PTR>(item), text);
  // The item handle serves as the hit code: it changes when the mouse moves to another item, which
  // makes the framework replace the tip.
  return reinterpret_cast<INT_PTR>(item);
}

CString CDBTreeWndTreeCtrl::TipText(HTREEITEM hItem) const {
  // Asking for reachability may create the probe, which a const method could not do otherwise.
  auto* self = const_cast<CDBTreeWndTreeCtrl*>(this);
  const NodePtr node = GetNode(hItem);
  if (!node) return CString();
  switch (node->Type) {
    case DBTreeDisplayNode::eDrive:
      return self->VolumeReachable(*node, false) ? CString() : DBTreeDisplayText(u"VXR_VIEW_DBVIEW_OFFLINE_DRIVE");
    case DBTreeDisplayNode::eMedium: {
      const NodePtr drive = node->GetDrive();
      return drive && !self->VolumeReachable(*drive, false) ? DBTreeDisplayText(u"VXR_VIEW_DBVIEW_OFFLINE_MEDIA")
                                                            : CString();
    }
    case DBTreeDisplayNode::eFolder: break;
    default: return CString();
  }
  const bool reachable = self->StorageAndFolderReachable(*node);
  // With thumbnail tips on, a reachable folder gets a tip as well; with them off, only an
  // unreachable one does.
  if (DBTreeDisplayAppBool(CAppSettings::ePrefThumbTips)) return FolderTipText(*node, reachable);
  return reachable ? CString() : DBTreeDisplayText(u"VXR_VIEW_DBVIEW_OFFLINE_FOLDER");
}

// The folder hovered again shows the tip it has: no question to the engine.
CString CDBTreeWndTreeCtrl::FolderTipText(const SNode& node, bool bReachable) const {
  CRKThumbTip& tip = *m_pThumbTip;
  if (m_nTipFolder != 0 && m_nTipFolder == node.FolderId) return tip.GetMarkup();
  CRKEngine5* engine = Engine();
  CRKFolder5 record;
  const bool read = engine && engine->GetFolder(node.FolderId, &record) == kDBTreeDisplayEngineSuccess;
  const CString offline = bReachable ? CString() : DBTreeDisplayText(u"VXR_VIEW_DBVIEW_OFFLINE_FOLDER");
  // With no files and no comment there is nothing to lay out: the tip is the plain offline text,
  // or none for a reachable folder. The thumbnail tip and the remembered folder stay untouched.
  if (!read || (record.Files().empty() && record.Comment().IsEmpty())) return offline;
  std::vector<UINT> files = record.Files();
  // Cut before sorting, so only the first 1000 files of the record take part in the order.
  if (files.size() > kDBTreeDisplayTipMaxFiles) files.resize(kDBTreeDisplayTipMaxFiles);
  COrvidaApp* app = DBTreeDisplayApp();
  CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  // Uses the order of the active file window, so the tip starts with the files that come first
  // there. Without such a window the record's order stays.
  if (VXFileWnd* fileWnd = frame ? frame->GetActiveFileWnd() : nullptr) fileWnd->SortFileIds(files, node.FolderId);
  // At least one column is assumed: 4 columns give 12 files, and a layout with 0 columns still
  // gives 3.
  const size_t cut = static_cast<size_t>(std::max<UINT>(1, tip.Layout().nMaxColumns)) * kDBTreeDisplayTipRows;
  if (files.size() > cut) files.resize(cut);
  tip.SetFileIds(files);
  // For an unreachable folder the offline notice takes the place of the comment.
  if (bReachable)
    tip.SetText(record.Comment(), false);
  else
    tip.SetText(offline, true);
  // Set only after the tip has been filled, since a match here makes the next call return its
  // markup unchanged.
  m_nTipFolder = node.FolderId;
  return tip.GetMarkup();
}

// ---- the prompt of an empty database

void CDBTreeWndTreeCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
  // The helper's return value becomes the result of the notification and so decides which further
  // drawing stages the control reports. The prompt's colour is derived from the tree's current
  // text colour each time.
  auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(pNMHDR);
  // Only the root: the database holds no folder yet.
  *pResult = viewparts::EmptyTreePromptDraw(*this, draw->nmcd.dwDrawStage, draw->nmcd.hdc, GetCount() == 1,
                                            u"VXR_VIEW_DBVIEW_FM_EMPTYPROMPT",
                                            CRKPaintManager::DarkenColor(GetTextColor(), kDBTreeDisplayPromptDarken));
}
