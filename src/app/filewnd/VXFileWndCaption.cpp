// VXFileWndCaption: the file window's caption bar (see VXFileWndCaption.h).
#include "src/app/filewnd/VXFileWndCaption.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "base/VXNLSLocale.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKEngineColors.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "gui/VXGUIWndHelper.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndPane.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/WindowPartsTesting.h"
#include "ui/XTPToolTip.h"

namespace {

typedef CRKPaintManager CaptionPM;
constexpr CaptionPM::EFontType kCaptionCountFont = static_cast<CaptionPM::EFontType>(0);
constexpr CaptionPM::EFontType kCaptionNameFont = static_cast<CaptionPM::EFontType>(11);
// Engine calls report success with this code rather than with zero, so a result has to be compared
// with it and can't be tested as a plain true or false.
constexpr DWORD kCaptionEngineSuccess = 10001;
// The bar rows are the strip that DrawBackground takes from the bottom of the caption. The
// vertical margin of 4, above and below, matches the 8 that GetHeight adds at its end, so change
// the two together.
constexpr int kCaptionBarRows = 5, kCaptionMarginX = 8, kCaptionMarginY = 4, kCaptionGap = 8;
constexpr LONG kCaptionHighlight = 32, kCaptionUnfocusedBack = 50, kCaptionUnfocusedText = 32;
constexpr LONG kCaptionFrameLight = 100, kCaptionFrameDark = 50, kCaptionBarDark = 50;
constexpr double kCaptionBarBlend = 0.75;
constexpr BYTE kCaptionShadowAlpha = 64, kCaptionIconAlpha = 255, kCaptionOfflineAlpha = 192;
constexpr int kCaptionTipDelay = 100;
// Must differ from -1, which OnToolHitTest returns when there is no tool under the point.
constexpr INT_PTR kCaptionTipTool = 1;
// Bit 0 of a colour-code mode: the code applies.
constexpr UINT kCaptionColorCodeOn = 1;

// Gives null when there is no application object or it is of another class, so callers test the
// result.
COrvidaApp* CaptionApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* CaptionEngine() {
  COrvidaApp* app = CaptionApp();
  return app ? app->GetEngine() : nullptr;
}

// Built on the first call and then shared by all number and size formatting.
const VXNLSLocale& CaptionLocale() {
  static const VXNLSLocale locale;
  return locale;
}

CString CaptionNumber(int value) { return CaptionLocale().Number(value); }
CString CaptionSize(ULONGLONG bytes) { return CaptionLocale().FileSize(static_cast<__int64>(bytes)); }

// Without a resource manager the text is empty. A count line made from it then has no placeholders
// to replace and stays empty.
CString CaptionString(LPCWSTR id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// Reads one file's record. A failed read counts as 0, so one unreadable file doesn't stop a sum.
ULONGLONG CaptionFileSize(CRKEngine5& engine, UINT fileId) {
  CRKCatFile5 file;
  return engine.GetFile(fileId, &file) == kCaptionEngineSuccess ? file.Properties().Size : 0;
}

// The bar's colour of a colour code: its background when that is on, else its text colour.
bool CaptionCodeColour(DWORD read, UINT mode, const CRKEngineColors::SColorData& colors, COLORREF& out) {
  // When the answer is false, out keeps its old value, so callers must look at the result before
  // they use the colour.
  if (read != kCaptionEngineSuccess || (mode & kCaptionColorCodeOn) == 0) return false;
  if (colors.backcolorvalid) {
    out = colors.backcolor;
    return true;
  }
  if (colors.textcolorvalid) {
    out = colors.textcolor;
    return true;
  }
  return false;
}

}  // namespace

// Refresh gathers the name, counts, sizes and flags into members, and painting only reads them, so
// a change in the file window shows here after the next Refresh. Painting in turn sets m_rcIcon,
// which hover, click and tooltip handling test the mouse against.
IMPLEMENT_DYNAMIC(VXFileWndCaption, CWnd)

BEGIN_MESSAGE_MAP(VXFileWndCaption, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

VXFileWndCaption::VXFileWndCaption(int instanceNumber, VXFileWnd* fileWnd)
    : m_nInstanceNumber(instanceNumber), m_pFileWnd(fileWnd), m_toolTips(std::make_unique<CXTPToolTipContext>()) {
  (void)m_nInstanceNumber;
  // If the strip can't be loaded, DrawIcon works with a side of 0 and paints no icon.
  if (CRKResManager* resources = CRKResManager::Instance()) resources->GetBitmap(kIconStrip, m_pIconStrip);
}

VXFileWndCaption::~VXFileWndCaption() {
  // The window has to go while the members still exist, because its messages and the callback set
  // in OnCreate use them.
  if (GetSafeHwnd()) DestroyWindow();
}

// Takes the taller of two count lines and two name lines. With a count font of height 13 and a
// name font of height 16, both without leading, that is max(26 + 12, 32 + 4) + 8 = 46. A font
// without metrics adds nothing.
int VXFileWndCaption::GetHeight() {
  CaptionPM& paint = CaptionPM::Instance();
  const TEXTMETRICW* counts = paint.GetFontMetrics(kCaptionCountFont);
  const TEXTMETRICW* names = paint.GetFontMetrics(kCaptionNameFont);
  const int countLines = counts ? 2 * counts->tmHeight + counts->tmExternalLeading + 12 : 0;
  const int nameLines = names ? 2 * names->tmHeight + names->tmExternalLeading + 4 : 0;
  return std::max(countLines, nameLines) + 8;
}

// ---- the state

bool VXFileWndCaption::IsSearching() const { return m_pFileWnd && !m_pFileWnd->GetFindPattern().IsEmpty(); }

// An active filter that needs the full set doesn't count as filtered here, though CountFiles still
// takes the totals for it.
bool VXFileWndCaption::IsFiltered() const {
  return m_pFileWnd && m_pFileWnd->IsFilterActive() && !m_pFileWnd->FilterNeedsFullSet();
}

COLORREF VXFileWndCaption::Setting(int id, COLORREF fallback) const {
  return m_pFileWnd ? m_pFileWnd->GetSettings().GetColor(id, fallback) : fallback;
}

// ---- Refresh

void VXFileWndCaption::ResetCounts() {
  // CountFiles adds onto the sizes, and the naming methods may return before they set the flags,
  // so all of these must be cleared before each refresh.
  m_nShownCount = m_nSelectedCount = m_nTotalCount = m_nHiddenCount = 0;
  m_nShownSize = m_nSelectedSize = m_nTotalSize = 0;
  m_bOffline = m_bShowColourBar = false;
}

void VXFileWndCaption::Refresh() {
  ResetCounts();
  // While the display is paused the counts stay at zero, the name is kept and no repaint is asked
  // for.
  if (!m_pFileWnd || m_pFileWnd->IsDisplayPaused()) return;
  ++m_nRefreshes;
  // DT_EDITCONTROL (a last line cut by the bottom stays hidden) is not offered by the drawing layer.
  m_nTextFormat = DT_NOPREFIX;
  m_strText.Empty();
  m_nHiddenCount = static_cast<int>(m_pFileWnd->GetHidden().Count());
  if (CRKEngine5* engine = CaptionEngine()) {
    NameGroup(*engine);
    CountFiles(*engine);
  }
  // Refresh may run before the window exists. No erase is needed, as OnPaint covers the whole
  // client area.
  if (m_hWnd) Invalidate(FALSE);
}

void VXFileWndCaption::NameGroup(CRKEngine5& engine) {
  VXFileWndGroup* group = m_pFileWnd->GetFocusedGroup();
  // The focused group names the caption, otherwise the first one does. With no group at all the
  // name stays empty and no colour bar is shown.
  if (!group && !m_pFileWnd->GetGroups().empty()) group = m_pFileWnd->GetGroups().front();
  if (!group) return;
  // A key oid of 0 means none is set, and the group's own ID is used instead.
  const UINT oid = group->m_nKeyOid ? group->m_nKeyOid : static_cast<UINT>(group->ID());
  switch (m_pFileWnd->GetKind()) {
    case VXFileWnd::eKindTreeNode1:
    case VXFileWnd::eKindTreeNode2:
    case VXFileWnd::eKindTreeNode3:
      // Path text is shortened in the middle, so the last folder stays readable. Categories and
      // the remaining kinds are cut at the end.
      m_nTextFormat |= DT_PATH_ELLIPSIS | DT_WORDBREAK;
      m_strText = group->Name();
      break;
    case VXFileWnd::eKindFolder:
      m_nTextFormat |= DT_PATH_ELLIPSIS | DT_WORDBREAK;
      NameFolder(engine, oid);
      break;
    case VXFileWnd::eKindCategory:
      m_nTextFormat |= DT_END_ELLIPSIS | DT_WORDBREAK;
      NameCategory(engine, oid);
      break;
    default:
      m_nTextFormat |= DT_END_ELLIPSIS | DT_WORDBREAK;
      m_strText = group->GetQualifiedName(u".");
      break;
  }
}

void VXFileWndCaption::NameFolder(CRKEngine5& engine, UINT folderId) {
  CRKFolder5 folder;
  // On failure the name stays empty, and the offline mark and colour bar stay off as ResetCounts
  // left them.
  if (engine.GetFolder(folderId, &folder) != kCaptionEngineSuccess) return;
  const CString path(folder.URI().WindowsPath().c_str());
  m_strText = ShownPath(path);
  // The check takes the real path, not the one made for display, together with the medium's
  // serial. Without a file system the folder counts as offline.
  m_bOffline = !engine.FileSystem() || !engine.FileSystem()->DirectoryOnline(path, folder.MediaSerialDW());
  if (!m_pFileWnd->GetSettings().GetBool(eShowColorBar, true)) return;
  UINT mode = 0;
  CRKEngineColors::SColorData colors;
  const DWORD read = engine.GetFolderColorCodeSettings(folderId, mode, colors);
  m_bShowColourBar = CaptionCodeColour(read, mode, colors, m_clrColourBar);
}

void VXFileWndCaption::NameCategory(CRKEngine5& engine, UINT category) {
  CString name;
  // A failed name lookup leaves the text empty but doesn't stop the colour code from being read.
  if (engine.GetFullGroupName(category, name) == kCaptionEngineSuccess) m_strText = name;
  if (!m_pFileWnd->GetSettings().GetBool(eShowColorBar, true)) return;
  UINT mode = 0;
  CRKEngineColors::SColorData colors;
  const DWORD read = engine.GetGroupColorCodeSettings(category, mode, colors, false);
  m_bShowColourBar = CaptionCodeColour(read, mode, colors, m_clrColourBar);
}

// Every shown file's size is read once; the selected ones again unless all
// are selected. A good share of the catalogue reads the sizes from its
// columns (as they are now: the catalogue makes them afresh after a change),
// a few files from their records; a file the catalogue lacks counts 0 either way.
void VXFileWndCaption::CountFiles(CRKEngine5& engine) {
  // By the files' ids: counting makes no item.
  const VXFileWndItemList& items = m_pFileWnd->GetItems();
  std::vector<UINT> selected;
  m_pFileWnd->GetSelectedFileIds(selected, false);
  m_nShownCount = static_cast<int>(items.size());
  m_nSelectedCount = static_cast<int>(selected.size());
  CRKCatalog& catalog = engine.Catalog();
  // From an eighth of the catalogue upwards the columns are asked for outright. With 80,000 files,
  // 10,000 shown ones reach the limit and 9,999 don't. Below it the result may be null, and sizeOf
  // then reads records. The cast keeps the multiplication in 64 bits, and the shared pointer keeps
  // the columns alive during the loops.
  const std::shared_ptr<const CRKCatalog::SFileColumns> columns =
      static_cast<ULONGLONG>(items.size()) * 8 >= catalog.NumberOfFiles() ? catalog.FileColumns()
                                                                          : catalog.KeptFileColumns();
  const auto sizeOf = [&](UINT id) -> ULONGLONG {
    if (!columns) return CaptionFileSize(engine, id);
    // The range test must come first, since an id beyond the held bits may not be used to index
    // the columns.
    return id < columns->held.Size() && columns->held.Test(id) ? columns->size[id] : 0;
  };
  for (size_t i = 0; i < items.size(); ++i) m_nShownSize += sizeOf(items.FileIdAt(i));
  // Only the numbers are compared, which relies on the selected ids being shown files without
  // duplicates.
  if (selected.size() == items.size()) {
    m_nSelectedSize = m_nShownSize;
  } else {
    for (UINT id : selected) m_nSelectedSize += sizeOf(id);
  }
  // Without an active filter or a file group the totals stay 0.
  if (!m_pFileWnd->IsFilterActive() || !m_pFileWnd->GetFileGroup()) return;
  // A bit per id means that a file is counted once, however often the group contains it.
  CBitVector files;
  m_pFileWnd->GetFileGroup()->GetFiles(files, true);
  std::vector<UINT> ids;
  files.Convert(ids);
  m_nTotalCount = static_cast<int>(ids.size());
  for (UINT id : ids) m_nTotalSize += sizeOf(id);
}

CString VXFileWndCaption::GetCountLine() const {
  // Hidden files select another format text, the one in which {s} is filled in below.
  const bool stacked = m_nHiddenCount > 0;
  CString line;
  if (IsHighlighted()) {
    line = CaptionString(stacked ? u"FILEWND_CAPTION_FORMAT_FILTERED_STACKED" : u"FILEWND_CAPTION_FORMAT_FILTERED");
    // With 12 of 340 files shown, {0} becomes 12 and {1} becomes 340, while {2} and {3} take the
    // matching sizes. A translation may put the placeholders in any order.
    line.Replace(u"{0}", CaptionNumber(m_nShownCount));
    line.Replace(u"{1}", CaptionNumber(m_nTotalCount));
    line.Replace(u"{2}", CaptionSize(m_nShownSize));
    line.Replace(u"{3}", CaptionSize(m_nTotalSize));
  } else {
    line = CaptionString(stacked ? u"FILEWND_CAPTION_FORMAT_NORMAL_STACKED" : u"FILEWND_CAPTION_FORMAT_NORMAL");
    line.Replace(u"{0}", CaptionNumber(m_nShownCount));
    line.Replace(u"{1}", CaptionSize(m_nShownSize));
  }
  if (stacked) line.Replace(u"{s}", CaptionNumber(m_nHiddenCount));
  return line;
}

CString VXFileWndCaption::GetSelectionLine() const {
  CString line;
  // Format takes variable arguments, so raw string pointers are passed. The temporary strings
  // behind them live until the call has ended.
  line.Format(u"%s (%s)", CaptionNumber(m_nSelectedCount).GetString(), CaptionSize(m_nSelectedSize).GetString());
  return line;
}

// ---- messages

int VXFileWndCaption::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  COrvidaApp* app = CaptionApp();
  if (app && app->GetAppSettings()) app->GetAppSettings()->InitInfoPopupToolTip(m_toolTips.get());
  // Style and delays come after the application's tooltip settings so that the values here have
  // the last word.
  m_toolTips->SetStyle(xtpToolTipBalloon);
  m_toolTips->SetDelayTime(TTDT_INITIAL, kCaptionTipDelay);
  m_toolTips->SetDelayTime(TTDT_RESHOW, kCaptionTipDelay);
  // The count line as "caption" with the name the bar shows, for the map of
  // shown windows.
  plat::ui::SetWindowMapParts(m_hWnd, [this] {
    // Everything is read when the callback runs, so it reports the state of the latest Refresh and
    // not that at creation.
    CRect client;
    GetClientRect(&client);
    const CString counts = GetCountLine();
    return std::vector<plat::ui::WindowMapPart>{
        {"caption", std::u16string(counts.view()),
         std::u16string(m_strText.view()),
         IsFiltered() ? "filtered" : "", client}};
  });
  Refresh();
  return 0;
}

void VXFileWndCaption::OnDestroy() {
  ::KillTimer(m_hWnd, kTimerRefresh);
  CWnd::OnDestroy();
}

// Claims the erase as done. OnPaint copies a finished picture over the whole client area, and
// erasing first would only flicker.
BOOL VXFileWndCaption::OnEraseBkgnd(CDC*) { return TRUE; }

void VXFileWndCaption::OnTimer(UINT_PTR nIDEvent) {
  CWnd::OnTimer(nIDEvent);
  if (nIDEvent != kTimerRefresh) return;
  ::KillTimer(m_hWnd, kTimerRefresh);
  // The timer has been stopped by now, so one start gives one refresh and not a repeating one.
  Refresh();
}

void VXFileWndCaption::OnMouseMove(UINT nFlags, CPoint point) {
  CWnd::OnMouseMove(nFlags, point);
  // The rectangle comes from the last paint. With a side of 0 it is empty and contains no point.
  const bool inside = m_rcIcon.PtInRect(point) != FALSE;
  // Repaints only when the mouse crosses the icon's edge, not on each move.
  if (inside == m_bHover) return;
  m_bHover = inside;
  Invalidate(FALSE);
  if (!inside) return;
  // Windows sends one leave message per request, so it is asked for at each entry. Without it the
  // icon would stay lit when the mouse goes straight from it out of the window.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
  ::TrackMouseEvent(&track);
}

void VXFileWndCaption::OnMouseLeave() {
  CWnd::OnMouseLeave();
  m_bHover = false;
  Invalidate(FALSE);
}

BOOL VXFileWndCaption::PreTranslateMessage(MSG* pMsg) {
  // The tooltip context has to see mouse messages before they are dispatched.
  if (m_toolTips) m_toolTips->FilterToolTipMessage(this, pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}

// The filter's tip wins over the find's, as the click does; the offline icon has none.
INT_PTR VXFileWndCaption::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  const INT_PTR base = CWnd::OnToolHitTest(point, pTI);
  // A tool found by the base class keeps priority; the icon is considered only when there is none.
  if (base != -1 || !m_rcIcon.PtInRect(point)) return base;
  LPCWSTR tip = IsFiltered() ? u"FILEWND_CAPTION_FILTERTIP" : IsSearching() ? u"FILEWND_CAPTION_SEARCHBARTIP" : nullptr;
  if (!tip) return base;
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, m_rcIcon, kCaptionTipTool, CaptionString(tip));
  return kCaptionTipTool;
}

void VXFileWndCaption::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  // Both tests below are true only with a file window present, which is why the pointer isn't
  // checked again there or in SwitchFilterOff.
  if (m_rcIcon.PtInRect(point)) {
    if (IsFiltered())
      SwitchFilterOff();
    else if (IsSearching() && m_pFileWnd->GetSafeHwnd())
      m_pFileWnd->SendMessage(WM_COMMAND, fwcmd::ID_FILEWND_SEARCHBAR_CLEAR, 0);
  }
  // A click anywhere on the caption moves the focus to the file window, after the icon's command
  // has been given.
  if (m_pFileWnd && m_pFileWnd->GetSafeHwnd()) m_pFileWnd->SetFocus();
}

// Only a shown database view with its filter pane's panel window hears it.
void VXFileWndCaption::SwitchFilterOff() {
  VXFileWndContainerBase* container = m_pFileWnd->GetContainer();
  VXFileWndDatabaseView* view = container ? container->GetDatabaseView() : nullptr;
  if (!view || !view->IsDatabaseViewShown()) return;
  VXFileWndPane* pane = view->GetPane(VXFileWndPane::ePaneFilter);
  CWnd* panel = pane ? pane->GetFilterPanelWnd() : nullptr;
  // Posted, not sent, so the panel handles the command after this click has been dealt with. If a
  // link in the chain is missing, the click leaves the filter as it is.
  if (panel && panel->GetSafeHwnd()) panel->PostMessage(WM_COMMAND, kCmdFilterEnable, 0);
}

// ---- painting

void VXFileWndCaption::OnPaint() {
  // Must be created even for an empty client area, because it validates the update region;
  // otherwise Windows would keep sending paint messages.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  VXGUIOffScreenDC offscreen(&dc, client);
  Draw(offscreen.DC(), client);
  offscreen.BitBlt(&dc, 0, 0, 0, 0, 0, 0);
}

void VXFileWndCaption::Draw(CDC* dc, const CRect& client) {
  COLORREF top = Setting(eBackLight, RGB(70, 70, 70)), bottom = Setting(eBackDark, RGB(50, 50, 50));
  if (IsHighlighted()) {
    const COLORREF base =
        IsSearching() ? Setting(eBackSearching, RGB(160, 15, 80)) : Setting(eBackFiltered, RGB(15, 80, 160));
    top = CaptionPM::LightenColor(base, kCaptionHighlight);
    bottom = CaptionPM::DarkenColor(base, kCaptionHighlight);
  }
  const bool focused = m_pFileWnd && VXGUIWndHelper::HasFocus(m_pFileWnd);
  // Darkening comes after the highlight colours are chosen, so it dims the plain and the
  // highlighted background alike.
  if (!focused) {
    top = CaptionPM::DarkenColor(top, kCaptionUnfocusedBack);
    bottom = CaptionPM::DarkenColor(bottom, kCaptionUnfocusedBack);
  }
  DrawBackground(dc, client, top, bottom);
  CRect text = client;
  text.DeflateRect(kCaptionMarginX, kCaptionMarginY);
  // Moves the left edge of text past a painted icon, so it must run before DrawTexts.
  DrawIcon(dc, text);
  COLORREF color = IsHighlighted() ? Setting(eTextFiltered, RGB(192, 192, 192)) : Setting(eText, RGB(192, 192, 192));
  if (!focused) color = CaptionPM::DarkenColor(color, kCaptionUnfocusedText);
  DrawTexts(dc, text, color);
}

void VXFileWndCaption::DrawBackground(CDC* dc, const CRect& client, COLORREF top, COLORREF bottom) {
  CaptionPM& paint = CaptionPM::Instance();
  CRect area = client;
  if (m_bShowColourBar) {
    // With a client height of 46 the main gradient fills rows 0 to 40 and the bar gets rows 41 to
    // 45. The black line drawn last covers row 45, which leaves four coloured rows.
    area.bottom -= kCaptionBarRows;
    paint.GradientFill(dc, &area, top, bottom, FALSE);
    CRect bar(client.left + 1, area.bottom, client.right - 1, client.bottom);
    const COLORREF from = CaptionPM::BlendColors(m_clrColourBar, bottom, kCaptionBarBlend);
    paint.GradientFill(dc, &bar, from, CaptionPM::DarkenColor(from, kCaptionBarDark), FALSE);
  } else {
    paint.GradientFill(dc, &area, top, bottom, FALSE);
  }
  // The frame goes on after the fills, which would otherwise paint over it. Its bottom edge is
  // then replaced by the black line.
  dc->Draw3dRect(&client, CaptionPM::LightenColor(top, kCaptionFrameLight),
                 CaptionPM::DarkenColor(bottom, kCaptionFrameDark));
  CRect last(client.left, client.bottom - 1, client.right, client.bottom);
  dc->FillSolidRect(&last, RGB(0, 0, 0));
}

void VXFileWndCaption::DrawIcon(CDC* dc, CRect& text) {
  m_nPaintedIcon = -1;
  const int side = m_pIconStrip && m_pIconStrip->HasImage() ? m_pIconStrip->Height() : 0;
  // Set even when no icon gets painted, so the click and tip handlers check the state as well as
  // the position. Icons are square: a side of 16 in a text height of 38 starts (38 - 16) / 2 = 11
  // below the top.
  m_rcIcon = CRect(CPoint(text.left, text.top + (text.Height() - side) / 2), CSize(side, side));
  int icon = -1;
  BYTE alpha = kCaptionIconAlpha;
  // A highlight hides the offline mark, so an offline folder shows it only when the caption isn't
  // highlighted.
  if (IsHighlighted())
    icon = IsSearching() ? eIconFind : eIconFilter;
  else if (m_bOffline)
    icon = eIconOffline, alpha = m_bHover ? kCaptionIconAlpha : kCaptionOfflineAlpha;
  if (icon < 0 || side == 0) return;
  VXPIP glyph;
  if (m_pIconStrip->GetSlice(icon, side, glyph)) {
    // Under the mouse the glyph is lifted by one pixel left and two up, over a soft shadow at its
    // normal place. The offline icon only turns from partly to fully opaque.
    if (IsHighlighted() && m_bHover) {
      VXPIP shadow;
      if (glyph.CreateAlphaSoftShadow(shadow, RGB(0, 0, 0), -1))
        shadow.AlphaBlend(dc, m_rcIcon.left, m_rcIcon.top, kCaptionShadowAlpha, true);
      glyph.AlphaBlend(dc, m_rcIcon.left - 1, m_rcIcon.top - 2, kCaptionIconAlpha, true);
    } else {
      glyph.AlphaBlend(dc, m_rcIcon.left, m_rcIcon.top, alpha, true);
    }
  }
  m_nPaintedIcon = icon;
  // With a left edge of 8 and a side of 16, the text now starts at 8 + 16 + 8 = 32.
  text.left += side + kCaptionGap;
}

void VXFileWndCaption::DrawTexts(CDC* dc, CRect text, COLORREF color) {
  CaptionPM& paint = CaptionPM::Instance();
  const CString counts = GetCountLine(), selection = GetSelectionLine();
  constexpr UINT kLine = DT_RIGHT | DT_SINGLELINE;
  paint.DrawTextW(dc, kCaptionCountFont, text, counts, color, kLine);
  const TEXTMETRICW* metrics = paint.GetFontMetrics(kCaptionCountFont);
  CRect second = text;
  // The selection line starts one line height, the leading and 4 pixels lower, the same font
  // measures GetHeight reserves room with.
  second.top += (metrics ? metrics->tmHeight + metrics->tmExternalLeading : 0) + 4;
  paint.DrawTextW(dc, kCaptionCountFont, second, selection, color, kLine);
  const int wide = std::max(paint.GetTextWidth(counts, kCaptionCountFont, kLine, dc).cx,
                            paint.GetTextWidth(selection, kCaptionCountFont, kLine, dc).cx);
  // The name gets what the wider of the two right-hand lines leaves over. In a text area from 8 to
  // 292 with a widest line of 100, it runs from 8 to 292 - 108 = 184.
  text.right -= wide + kCaptionGap;
  // In a narrow window nothing may be left, and the name is then omitted while the counts stay.
  if (text.right > text.left) paint.DrawTextW(dc, kCaptionNameFont, text, m_strText, color, m_nTextFormat);
}
