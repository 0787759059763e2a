// VXFileWndItem: the icon states, the relation flags and the markup pages
// of an item (see VXFileWndItem.h); its cell texts are in
// VXFileWndItemTexts.cpp.
#include "src/app/filewnd/VXFileWndItem.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/VXProperty.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileItemPaintManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndConfig.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxWin.h"

namespace {

// These ids are looked up on the engine or in the application settings through VXPGetProperty. The
// lookup may give null, so the code that uses the result tests the pointer before it reads the
// value.
constexpr int kItemEnginePendingLocks = 60;  // files with pending metadata are locked
constexpr int kItemRejectsDim = 4100;        // "app.ui.rejects.dim"
constexpr int kItemRejectedCollection = 10007;
// Values that the collection data's Flag and Dot are compared with. Any other value counts as no
// flag or no dot.
constexpr int kItemFlagOn = 11, kItemFlagOff = 12, kItemDotRed = 31, kItemDotGreen = 32, kItemDotBlue = 33;
constexpr BYTE kItemWriteBackErrorAlpha = 196, kItemReadErrorAlpha = 192, kItemGPSAlpha = 192;
constexpr UINT kItemEngineOk = 10001;
constexpr int kItemPanelText = 300, kItemGridText = 900;  // "filewnd.panel.text", "filewnd.grid.text"
// Stands in for a column whose nWidth is 0 when the grid page is built, so the Border never gets a
// zero width.
constexpr int kItemDefaultColumnWidth = 50;

// The page every markup text opens with.
constexpr const char16_t* kItemPage =
    u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
    u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'>";

// Built from the literal on the first call and shared afterwards by panel and grid pages. The page
// element is left open here, so whoever starts with it must end with </Page>.
const CString& ItemPage() {
  static const CString page(kItemPage);
  return page;
}

void ItemLineBreaks(CString& text) {
  // Most of the work is avoided for single-line text: without a line feed neither replacement
  // below could match.
  if (text.Find(u'\n') < 0) return;
  // The pair must go before the single line feed. In the other order "a\r\nb" would become
  // "a\r<LineBreak/>b", with a stray carriage return left in the markup.
  text.Replace(u"\r\n", u"<LineBreak/>");
  text.Replace(u"\n", u"<LineBreak/>");
}

CString ItemNumber(int value) {
  CString text;
  text.Format(u"%d", value);
  return text;
}

// Bookmark and protection, exactly one flag and one dot, and the pins.
void ItemApplyCollectionState(VXFileWndItem& item, const CRKCollectionManager::SFileData& data) {
  using I = VXFileWndItem;
  // Reused for each lookup below. An icon is touched only when FindIcon reports it, so an item
  // without, say, a bookmark icon passes through unchanged.
  I::SIcon* icon = nullptr;
  if (item.FindIcon(I::eIconBookmark, icon)) data.Bookmark ? icon->SetOn() : icon->SetOff();
  if (item.FindIcon(I::eIconProtection, icon)) data.Protected ? icon->SetOn() : icon->SetOff();
  // All three flag icons are hidden first and one is brought back afterwards. That keeps them
  // exclusive whatever the item showed before; the dots below work the same way.
  for (int id : {I::eIconFlagOn, I::eIconFlagOff, I::eIconNoFlag})
    if (item.FindIcon(id, icon)) icon->Hide();
  const int flag = static_cast<int>(data.Flag);
  // Flag 11 picks eIconFlagOn, 12 picks eIconFlagOff, and everything else falls to eIconNoFlag.
  const int shownFlag = flag == kItemFlagOn ? I::eIconFlagOn : flag == kItemFlagOff ? I::eIconFlagOff : I::eIconNoFlag;
  // The "none" icon is put in its off state rather than on, which still takes it out of the hidden
  // state set by the loop above.
  if (item.FindIcon(shownFlag, icon)) shownFlag == I::eIconNoFlag ? icon->SetOff() : icon->SetOn();
  for (int id : {I::eIconDotRed, I::eIconDotGreen, I::eIconDotBlue, I::eIconNoDot})
    if (item.FindIcon(id, icon)) icon->Hide();
  const int dot = static_cast<int>(data.Dot);
  const int shownDot = dot == kItemDotRed     ? I::eIconDotRed
                       : dot == kItemDotGreen ? I::eIconDotGreen
                       : dot == kItemDotBlue  ? I::eIconDotBlue
                                              : I::eIconNoDot;
  if (item.FindIcon(shownDot, icon)) shownDot == I::eIconNoDot ? icon->SetOff() : icon->SetOn();
  // Unlike the flag and the dot, the pins are independent: any combination of the three may be on,
  // so each is set from its own boolean and none is hidden first.
  const std::pair<int, bool> pins[] = {{I::eIconPinRed, data.RedPin}, {I::eIconPinGreen, data.GreenPin}, {I::eIconPinBlue, data.BluePin}};
  for (const auto& [id, on] : pins)
    if (item.FindIcon(id, icon)) on ? icon->SetOn() : icon->SetOff();
  item.m_bProtected = data.Protected;
}

}  // namespace

// ---- links

CRKEngine5* VXFileWndItem::Engine() const {
  // The cast gives null when there is no application object or it is of another class. Callers
  // must therefore be ready for a null engine.
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// The layout belongs to the window and the item only borrows it. Without a window the answer is
// null.
const VXFileWndLayout* VXFileWndItem::ActiveLayout() const { return m_pWnd ? &m_pWnd->GetLayout() : nullptr; }

void VXFileWndItem::Layout(VXFileItemPaintManager* paint, bool resetData) {
  VXFileWndItemBase::Layout(paint, resetData);
  m_rcThumb.SetRectEmpty();  // the painter places it
  const VXFileWndLayout* layout = ActiveLayout();
  if (!layout) return;
  for (const VXFileWndCell& cell : layout->cells)
    if (cell.nContent == VXFileWndCell::kContentMarkup) m_bHasMarkupCells = true;
}

// A markup cell may show any state of the file: everything is built again,
// the relations marked here so that the paint's page read sees them.
void VXFileWndItem::InvalidateState() {
  // The thumbnail is asked for again with or without markup cells; only the texts and the
  // relations depend on them here.
  m_bThumbWanted = true;
  if (m_bHasMarkupCells) {
    // Clearing this makes the next EnsureMarkup load the cell texts and build the pages again;
    // while it is set, EnsureMarkup returns at once.
    m_bDataLoaded = false;
    m_bDimmed = false;
    m_bRelationsDirty = true;
  }
  m_bStale = true;
}

// The relation marks are icon states too: the next paint reads them, with or
// without markup cells.
void VXFileWndItem::InvalidateRelations() {
  m_bThumbWanted = true;
  if (m_bHasMarkupCells) {
    m_bDataLoaded = false;
    m_bDimmed = false;
  }
  m_bStale = true;
  m_bRelationsDirty = true;
}

// ---- icon states

// Stale states are read again in the order of the icons' meanings: the
// file's place and lock, its marks, its collection states, its relations.
void VXFileWndItem::UpdateState() {
  // Without an engine the item returns before m_bStale is cleared, so it stays stale and a later
  // call can still do the work.
  CRKEngine5* engine = Engine();
  if (!engine) return;
  m_bStale = false;
  // The highlighted icon is remembered by its id, because the steps below change icon states. The
  // highlight is put back once they are done.
  SIcon* hot = nullptr;
  const int hotId = FindHotIcon(hot) ? hot->nGlyph : -1;
  // Must run before the update steps: they raise the offline, pending and metadata error icons but
  // do not lower them again, so an old state would otherwise stay visible.
  ResetStateIcons();
  CRKCatFile5 record;
  const bool read = engine->GetFile(m_nFileID, &record) == kItemEngineOk;
  // When the record cannot be read the state counts as 0. The mark icons then show no state bits,
  // and the place icons keep what the reset gave them.
  const DWORD state = read ? record.Properties().StateFlags : 0;
  const bool pending = (state & CRKCatFile5::eStatePending) != 0;
  if (read) UpdatePlaceIcons(*engine, state);
  UpdateMarkIcons(*engine, state);
  // For a pending file the collection manager is not asked at all and the step counts as loaded,
  // so such a file is not marked stale again for that reason.
  const bool loaded = pending || UpdateCollectionIcons(*engine);
  if (!loaded) m_bStale = true;  // retried on the next paint
  SIcon* icon = nullptr;
  if (hotId >= 0 && FindIcon(hotId, icon)) icon->dwFlags |= SIcon::eHighlighted;
  // Relations wait until the collection data has arrived and the file is no longer pending. Until
  // then m_bRelationsDirty stays set, so a later update still reads them.
  if (loaded && m_bRelationsDirty && !pending) LoadRelationState();
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const VXProperty* dim = app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(kItemRejectsDim) : nullptr;
  // A pending file is dimmed whatever the setting says. For others the setting is tested first, so
  // the collection is only searched when dimming of rejects is switched on.
  m_bDimmed = pending || (dim && dim->GetBool() &&
                          engine->CollectionManager().FileInCollection(kItemRejectedCollection, m_nFileID, true));
}

// Brings back the neutral state the update steps start from: the transient icons hidden, the error
// tip emptied, and read-only off but not hidden.
void VXFileWndItem::ResetStateIcons() {
  SIcon* icon = nullptr;
  for (int id : {eIconPending, eIconPendingSecond, eIconOffline})
    if (FindIcon(id, icon)) icon->Hide();
  if (FindIcon(eIconMetadataError, icon)) {
    icon->Hide();
    icon->strTip.Empty();
  }
  if (FindIcon(eIconReadOnly, icon)) icon->SetOff();
}

// Offline, pending (or locked by pending metadata) or read-only; and the
// category colours of a file that is not pending.
void VXFileWndItem::UpdatePlaceIcons(CRKEngine5& engine, DWORD state) {
  const bool pending = (state & CRKCatFile5::eStatePending) != 0;
  const bool pendingMetadata = (state & CRKCatFile5::eStatePendingMetadata) != 0;
  const VXFileWndLayout* layout = ActiveLayout();
  // Done before the online test below, so an offline file gets its colours too. They are read only
  // when the layout has a colour bar.
  if (!pending && layout && layout->bColorBar) engine.GetGroupColors(m_nFileID, m_colors, true, false);
  SIcon *readOnly = nullptr, *icon = nullptr;
  FindIcon(eIconReadOnly, readOnly);
  // Offline outranks every other place state: the method returns here, so neither the pending nor
  // the read-only icon is raised for such a file.
  if (!engine.IsFileOnline(m_nFileID)) {
    if (readOnly) readOnly->Hide();
    if (FindIcon(eIconOffline, icon)) icon->SetOn();
    return;
  }
  const VXProperty* locks = engine.VXPGetProperty(kItemEnginePendingLocks);
  // All four conditions are needed. A file with pending metadata that is not mutable does not
  // count as locked and goes on to the read-only branch instead.
  const bool locked = pendingMetadata && locks && locks->GetBool() && engine.IsFileMutable(m_nFileID);
  if (pending || locked) {
    if (readOnly) readOnly->Hide();
    if (FindIcon(eIconPending, icon)) icon->SetOn();
  } else if (!engine.IsFileMutable(m_nFileID)) {
    if (readOnly) readOnly->SetOn();
  }
}

// Metadata errors and pending metadata, annotations, GPS data, transforms.
void VXFileWndItem::UpdateMarkIcons(CRKEngine5& engine, DWORD state) {
  const bool pendingMetadata = (state & CRKCatFile5::eStatePendingMetadata) != 0;
  m_bPendingMetadata = pendingMetadata;
  SIcon* icon = nullptr;
  // There is no branch that hides this icon; it relies on ResetStateIcons having done so. If both
  // error bits are set, the write-back error wins and the alpha is 196, not 192.
  if (FindIcon(eIconMetadataError, icon)) {
    if (state & CRKCatFile5::eStateWriteBackError)
      icon->SetOn(kItemWriteBackErrorAlpha);
    else if (state & CRKCatFile5::eStateFailedMDRead)
      icon->SetOn(kItemReadErrorAlpha);
  }
  if (FindIcon(eIconPendingMetadata, icon)) {
    pendingMetadata ? icon->SetOn() : icon->Hide();
    icon->strTip.Empty();
  }
  if (FindIcon(eIconAnnotations, icon)) engine.AnnoManager().HasContainer(m_nFileID, 0) ? icon->SetOn() : icon->Hide();
  if (FindIcon(eIconGPS, icon)) (state & CRKCatFile5::eStateGPSData) ? icon->SetOn(kItemGPSAlpha) : icon->Hide();
  // The transforms are fetched only when the item has this icon. A failed fetch counts as no
  // enabled transform and hides it.
  if (FindIcon(eIconTransform, icon)) {
    CRKFileTransform5 transforms;
    const bool enabled = engine.GetFileTransforms(m_nFileID, &transforms) == kItemEngineOk && transforms.HasEnabled();
    enabled ? icon->SetOn() : icon->Hide();
  }
}

// False when the collection manager could not answer at once.
bool VXFileWndItem::UpdateCollectionIcons(CRKEngine5& engine) {
  CRKCollectionManager::SFileData data;
  // On failure the icons keep their earlier collection states, and UpdateState marks the item
  // stale so that the read is tried again.
  if (!engine.CollectionManager().GetFileData(m_nFileID, data, true)) return false;
  ItemApplyCollectionState(*this, data);
  return true;
}

// ---- relations

void VXFileWndItem::ClearRelationState() {
  // Lowering the mark here means that a load counts as done once it has started;
  // InvalidateRelations or InvalidateState has to raise it again. The two colours are not reset,
  // so they mean something only while their "color known" flags are set.
  m_bRelationsDirty = false;
  m_nRelationFlags = 0;
  m_nRelationState = 0;
  m_nVersionCount = m_nStackSize = 0;
  m_nVersionSetID = 0;
  m_nStackID = 0;
}

void VXFileWndItem::LoadRelationState() {
  ClearRelationState();
  CRKEngine5* engine = Engine();
  if (!engine) return;
  CRKRelationManager& relations = engine->RelationManager();
  // Starts at 0 so that a file for which the manager reports nothing ends up with no relation
  // flags.
  UINT status = 0;
  relations.GetFileStatus(m_nFileID, status);
  if (status & CRKRelationManager::eStatusMaster) {
    m_nRelationFlags |= eRelFlagMaster;
    std::vector<SRelationLink> links;
    relations.GetRelationInfo(m_nFileID, links, false, eRelationVersion);
    // The links name the other files of the set and the master itself is added: three links give a
    // version count of 4.
    m_nVersionCount = static_cast<int>(links.size()) + 1;
    // The first call fills m_nVersionSetID, which the second one needs, so the order of the two
    // conditions matters.
    if (relations.StackGetStack(m_nFileID, eRelationVersion, m_nVersionSetID) &&
        !relations.StackIsExpanded(m_nVersionSetID, eRelationVersion))
      m_nRelationFlags |= eRelFlagCollapsedMaster;
  }
  if (status & CRKRelationManager::eStatusVersion) m_nRelationFlags |= eRelFlagVersion;
  UINT color = 0;
  if (status && relations.GetDominantColor(m_nFileID, color)) {
    m_nRelationFlags |= eRelFlagRelationColorKnown;
    m_clrRelation = static_cast<COLORREF>(color);
  }
  // The bits are taken over without translation, so eRelHasVersions and eRelVersion must have the
  // same values as the manager's status bits.
  m_nRelationState = status & (eRelHasVersions | eRelVersion);
  ULONG stackFlags = 0, stackColor = 0;
  relations.StackGetFileStatus(m_nFileID, stackFlags, m_nStackID, stackColor);
  // The top of a stack is tested before plain membership, so a file reported as both gets
  // eRelFlagStackTop only. The collapsed flag and the stack size are set for the top alone.
  if (stackFlags & CRKRelationManager::eStackStatusTop) {
    m_nRelationFlags |= eRelFlagStackTop;
    if (stackFlags & CRKRelationManager::eStackStatusCollapsed) m_nRelationFlags |= eRelFlagStackCollapsed;
    UINT count = 0;
    if (relations.StackGetElementCount(m_nStackID, count, false)) m_nStackSize = static_cast<int>(count);
  } else if (stackFlags & CRKRelationManager::eStackStatusElement) {
    m_nRelationFlags |= eRelFlagStackMember;
  }
  if (stackFlags & CRKRelationManager::eStackStatusColored) {
    m_nRelationFlags |= eRelFlagStackColorKnown;
    m_clrStack = static_cast<COLORREF>(stackColor);
  }
  // Unlike the flags above, this state makes no difference between the top file and the other
  // members.
  if (stackFlags & (CRKRelationManager::eStackStatusTop | CRKRelationManager::eStackStatusElement))
    m_nRelationState |= eRelStackMember;
}

// ---- markup

void VXFileWndItem::EnsureMarkup() {
  // Makes repeated calls cheap: pages are built once and kept until an invalidation clears the
  // flag. Without a layout the panel branch is taken.
  if (m_bDataLoaded) return;
  const VXFileWndLayout* layout = ActiveLayout();
  if (layout && layout->IsGrid())
    BuildGridMarkup();
  else
    BuildPanelMarkup();
}

// Wraps a cell's text in its prefix, style tags and suffix. Bold and italic on "a" give strExtra1,
// then <Bold><Italic>a</Italic></Bold>, then strExtra2. The text goes in as markup and is not
// escaped here. An empty text stays empty, without prefix or suffix.
CString VXFileWndItem::DecorateCellText(const CString& text, const VXFileWndCell& cell) {
  if (text.IsEmpty()) return text;
  const bool spaced = cell.nContent == VXFileWndCell::kContentFileName || cell.nContent == kContentPath ||
                      cell.nContent == kContentBaseName;
  const DWORD decorations = VXFileWndCell::eFlagBold | VXFileWndCell::eFlagItalic | VXFileWndCell::eFlagUnderline;
  // The common case: with no style, no extras and no double space to keep, the text is returned as
  // it is and no string is assembled.
  if (!(cell.nFlags & decorations) && cell.strExtra1.IsEmpty() && cell.strExtra2.IsEmpty() &&
      (!spaced || text.Find(u"  ") < 0))
    return text;
  static const struct {
    DWORD flag;
    const char16_t *open, *close;
  } tags[] = {{VXFileWndCell::eFlagBold, u"<Bold>", u"</Bold>"},
              {VXFileWndCell::eFlagItalic, u"<Italic>", u"</Italic>"},
              {VXFileWndCell::eFlagUnderline, u"<Underline>", u"</Underline>"}};
  CString body = text;
  // Markup collapses runs of spaces, which would misstate a name or path that holds them. Each
  // pair becomes two no-break spaces; of three spaces the last one stays plain.
  if (spaced) body.Replace(u"  ", u"&#160;&#160;");
  CString result = cell.strExtra1;
  for (const auto& tag : tags)
    if (cell.nFlags & tag.flag) result += tag.open;
  result += body;
  // Closing tags go in reverse order of the opening ones, as XML requires proper nesting.
  for (int i = 2; i >= 0; --i)
    if (cell.nFlags & tags[i].flag) result += tags[i].close;
  return result + cell.strExtra2;
}

// A failed load keeps the item for the next paint while its file is there.
bool VXFileWndItem::LoadForMarkup() {
  // The result is stored directly, so after a failure EnsureMarkup does not return early and tries
  // again.
  m_bDataLoaded = LoadCellTexts();
  if (m_bDataLoaded) return true;
  CRKEngine5* engine = Engine();
  // Called without a record, only to learn whether the file still exists. If it does, the old
  // pages stay and a repaint is requested; if not, the pages are emptied.
  if (engine && engine->GetFile(m_nFileID, nullptr) == kItemEngineOk) {
    if (m_pWnd && m_pWnd->GetSafeHwnd()) m_pWnd->Invalidate(FALSE);
  } else {
    m_strHeaderMarkup.Empty();
    m_strFooterMarkup.Empty();
    m_columnMarkups.clear();
  }
  return false;
}

void VXFileWndItem::BuildPanelMarkup() {
  if (!LoadForMarkup()) return;
  const VXFileWndLayout& layout = *ActiveLayout();
  VXFileItemPaintManager* paint = m_pWnd ? m_pWnd->GetGroupPaintManager() : nullptr;
  const int lineHeight = paint ? paint->GetDefaultLineHeight() : 0;
  // The pages are made for the width inside the painter's left and right padding, so the padding
  // must be settled before this runs.
  const int width = m_rcCell.Width() - (paint ? paint->m_rcPadding1.left + paint->m_rcPadding1.right : 0);
  const COLORREF text = m_pWnd->GetSettings().GetColor(kItemPanelText, RGB(0, 0, 0));
  BuildPanelPages(layout, width, lineHeight, text);
}

// The largest size of the cells first..last; 0 when none has one.
int VXFileWndItem::RowHeight(const VXFileWndLayout& layout, size_t first, size_t last, int lineHeight) const {
  // In panel layouts a cell's nWidth serves as its row height. With a line height of 16, sizes 0
  // and 32 give 32, while 0 and 0 give 16. The range includes last, and indices past the layout's
  // cells are skipped.
  int height = 0;
  for (size_t i = first; i <= last && i < layout.cells.size(); ++i) height = std::max(height, layout.cells[i].nWidth);
  return height ? height : lineHeight;
}

namespace {

// The opening tag of a cell's text block: its placement and attributes.
void ItemAppendTextBlockOpen(CString& page, const VXFileWndCell& cell, const CString& placement, const CString& wrap,
                             COLORREF defaultColor, const CString& defaultForeground) {
  // Placement is inserted as ready-made attributes, while wrap is only the value between quotes.
  // The tag stays open; ItemAppendTextBlockBody must follow to close it.
  page += u"<TextBlock TextTrimming=\"CharacterEllipsis\" ";
  page += placement;
  page += u" HorizontalAlignment='";
  page += VXFileWndConfig::GetAlignmentName(cell);
  page += u"' TextWrapping='";
  page += wrap;
  page += u"' ";
  if (cell.nFontSize > 0) page += VXFileWndConfig::GetFontSizeAttribute(cell);
  page += u" ";
  // Most cells take the default colour: its attribute is made once a page.
  if (cell.nFlags & VXFileWndCell::eFlagOwnColor)
    page += VXFileWndConfig::GetForegroundAttribute(cell, defaultColor);
  else
    page += defaultForeground;
  page += u">";
}

// The decorated text with line breaks as markup, and the block's end.
void ItemAppendTextBlockBody(CString& page, const CString& text, const VXFileWndCell& cell) {
  CString decorated = VXFileWndItem::DecorateCellText(text, cell);
  ItemLineBreaks(decorated);
  page += decorated;
  page += u"</TextBlock>";
}

// Takes the place of a cell the layout does not have. Being static, it can be returned by
// reference like a real cell.
const VXFileWndCell& ItemEmptyCell() {
  static const VXFileWndCell empty;
  return empty;
}

}  // namespace

// One text block of the cell: its attributes, then its decorated text with
// line breaks as markup. The texts are put in as they are, in one pass, so
// a text that holds a placeholder's or an attribute's name stays text.
void VXFileWndItem::AppendTextBlock(CString& page, const VXFileWndLayout& layout, size_t index,
                                    const CString& placement, const CString& wrap, COLORREF defaultColor,
                                    const CString& defaultForeground) const {
  const VXFileWndCell& cell = index < layout.cells.size() ? layout.cells[index] : ItemEmptyCell();
  static const CString none;
  const CString& text = index < m_cellTexts.size() ? m_cellTexts[index] : none;
  ItemAppendTextBlockOpen(page, cell, placement, wrap, defaultColor, defaultForeground);
  ItemAppendTextBlockBody(page, text, cell);
}

namespace {

// A grid of the panel's width: a column for the rest and one sized to its
// content, one row of the height.
void ItemAppendPanelGrid(CString& page, int width, int height) {
  // Leaves the Grid element open for its text blocks; the caller adds </Grid> after them.
  page += u"    <Grid Width='";
  page += ItemNumber(width);
  page += u"' HorizontalAlignment='Center'>        <Grid.ColumnDefinitions>           "
          u"<ColumnDefinition Width='*' />           <ColumnDefinition Width='Auto' />        "
          u"</Grid.ColumnDefinitions>        <Grid.RowDefinitions>            <RowDefinition Height='";
  page += ItemNumber(height);
  page += u"'></RowDefinition>        </Grid.RowDefinitions>";
}

// A panel's header or footer page apart from the item's texts: the markup
// between the text blocks and each block's opening tag, made once for
// every item of the same layout, width, line height and colour.
struct ItemPanelPiece {
  // For a block this is the opening tag only. Text and closing tag are added in Render, because
  // they differ from item to item.
  CString text;  // fixed markup, or the block's opening tag
  int cell = -1;  // the block's cell; -1 for fixed markup
  bool skipEmpty = false;  // the block is left out when the item's text is empty
};

// Collects a page as a list of pieces and then renders it for many items. Fixed and Block are
// called in page order, then Close once; text added by Fixed after the last block is not rendered
// before Close. The header's four blocks end up as seven pieces, because the markup between them
// is merged.
class ItemPanelPage {
 public:
  void Fixed(const CString& text) { m_pending += text; }
  void Block(int cell, const CString& open, bool skipEmpty) {
    // Writes out the fixed markup gathered so far, so that it lands before this block. The
    // exchange leaves m_pending empty for what follows.
    if (!m_pending.IsEmpty()) m_pieces.push_back({std::exchange(m_pending, CString()), -1, false});
    m_pieces.push_back({open, cell, skipEmpty});
  }
  void Close() {
    if (!m_pending.IsEmpty()) m_pieces.push_back({std::exchange(m_pending, CString()), -1, false});
    m_nLength = 0;
    for (const ItemPanelPiece& piece : m_pieces) m_nLength += piece.text.GetLength();
  }
  CString Render(const VXFileWndLayout& layout, const std::vector<CString>& texts) const {
    static const CString none;
    CString page;
    // Room for all fixed pieces plus 512 characters for the item's own texts, so that a typical
    // page is built with few reallocations.
    page.Preallocate(m_nLength + 512);
    for (const ItemPanelPiece& piece : m_pieces) {
      if (piece.cell < 0) {
        page += piece.text;
        continue;
      }
      const size_t index = static_cast<size_t>(piece.cell);
      const CString& text = index < texts.size() ? texts[index] : none;
      // Skips the opening tag together with the body that would close it, so the markup stays
      // balanced.
      if (piece.skipEmpty && text.IsEmpty()) continue;
      page += piece.text;
      // The cell is read from the layout passed in, not from the cached piece. Its extras, content
      // kind and style flags therefore act on each rendering.
      ItemAppendTextBlockBody(page, text, index < layout.cells.size() ? layout.cells[index] : ItemEmptyCell());
    }
    return page;
  }

 private:
  std::vector<ItemPanelPiece> m_pieces;
  CString m_pending;
  int m_nLength = 0;
};

// What the pages were made of: the cells' fields that the fixed markup
// reads, the width, the line height and the default colour. Compared for
// every item, so a change of any of them makes the pages again.
struct ItemPanelKey {
  // Holds only what goes into the cached tags and row heights. A cell field newly used there must
  // be added here and in both Matches and Take, or old pages would be served after it changes.
  // Fields read during Render need no entry.
  struct SCell {
    int nWidth = 0, nFontSize = 0;
    DWORD nAlign = 0, nFlags = 0;
    COLORREF clrText = COLORREF(0);
    bool operator==(const SCell&) const = default;
  };
  std::vector<SCell> cells;
  int width = 0, lineHeight = 0;
  COLORREF color = COLORREF(0);

  bool Matches(const VXFileWndLayout& layout, int w, int h, COLORREF c) const {
    // Comparing the cell counts first also keeps the loop below within the layout's cells.
    if (w != width || h != lineHeight || c != color || layout.cells.size() != cells.size()) return false;
    for (size_t i = 0; i < cells.size(); ++i) {
      const VXFileWndCell& cell = layout.cells[i];
      if (!(cells[i] == SCell{cell.nWidth, cell.nFontSize, cell.nAlign, cell.nFlags, cell.clrText})) return false;
    }
    return true;
  }
  void Take(const VXFileWndLayout& layout, int w, int h, COLORREF c) {
    width = w, lineHeight = h, color = c;
    cells.clear();
    for (const VXFileWndCell& cell : layout.cells)
      cells.push_back({cell.nWidth, cell.nFontSize, cell.nAlign, cell.nFlags, cell.clrText});
  }
};

// One header and footer pair with the key it was made for; the key means nothing while built is
// false.
struct ItemPanelPages {
  bool built = false;
  ItemPanelKey key;
  ItemPanelPage header, footer;
};

// User-interface thread only, as the items.
ItemPanelPages& ItemPanelCache() {
  // There is a single entry for all items. Windows with different layouts or widths that paint in
  // turn replace each other's pages, which costs time but not correctness.
  static ItemPanelPages pages;
  return pages;
}

// Gives the cached pages when the key matches, else has make fill fresh ones. The reference points
// into the shared cache and holds the right pages only until a call with another key, so render
// from it at once.
template <typename Make>
const ItemPanelPages& ItemPanelPagesFor(const VXFileWndLayout& layout, int width, int lineHeight, COLORREF color,
                                        Make&& make) {
  ItemPanelPages& pages = ItemPanelCache();
  if (pages.built && pages.key.Matches(layout, width, lineHeight, color)) return pages;
  // Starts from empty pages, since Fixed and Block only append. This also clears built, which is
  // set again only after everything below is complete.
  pages = ItemPanelPages();
  make(pages.header, pages.footer);
  pages.header.Close();
  pages.footer.Close();
  pages.key.Take(layout, width, lineHeight, color);
  pages.built = true;
  return pages;
}

}  // namespace

// Cells 0 to 3 form the header in two rows and cells 4 to 11 the footer in four, each row a left
// and a right cell. The lambda runs only when the cached pages do not fit; the item's own texts
// enter in the two Render calls.
void VXFileWndItem::BuildPanelPages(const VXFileWndLayout& layout, int width, int lineHeight, COLORREF color) {
  const auto make = [&](ItemPanelPage& header, ItemPanelPage& footer) {
    const CString foreground = VXFileWndConfig::GetForegroundAttribute(VXFileWndCell(), color);
    const auto open = [&](size_t index, const CString& placement, const CString& wrap) {
      CString tag;
      ItemAppendTextBlockOpen(tag, index < layout.cells.size() ? layout.cells[index] : ItemEmptyCell(), placement,
                              wrap, color, foreground);
      return tag;
    };
    CString fixed;
    header.Fixed(ItemPage());
    header.Fixed(u"<StackPanel>");
    // The first cell of each header row: cells 0 and 1, then 2 and 3.
    for (size_t first : {size_t(0), size_t(2)}) {
      const int height = RowHeight(layout, first, first + 1, lineHeight);
      fixed.Empty();
      ItemAppendPanelGrid(fixed, width, height);
      header.Fixed(fixed);
      // Only a row higher than one line has space for wrapped text. With a line height of 16, a
      // row of 32 wraps and one of 16 does not.
      const CString wrap = height > lineHeight ? u"Wrap" : u"NoWrap";
      static const CString left(u"Grid.Column='0' Grid.Row='0'"), right(u"Grid.Column='1' Grid.Row='0'");
      // Header blocks are kept even when the text is empty, unlike the footer's, which pass true.
      header.Block(static_cast<int>(first), open(first, left, wrap), false);
      header.Block(static_cast<int>(first + 1), open(first + 1, right, wrap), false);
      header.Fixed(u"</Grid>");
    }
    header.Fixed(u"</StackPanel></Page>");

    footer.Fixed(ItemPage());
    footer.Fixed(u"    <StackPanel>");
    for (int pair = 0; pair < 4; ++pair) {
      // Pair 0 gives cells 4 and 5, pair 3 gives cells 10 and 11. The first is always even, which
      // is why i % 2 below tells the right column from the left.
      const size_t first = 4 + static_cast<size_t>(pair) * 2;
      fixed.Empty();
      // A footer row is never lower than one line, even if its cells ask for less.
      ItemAppendPanelGrid(fixed, width, std::max(RowHeight(layout, first, first + 1, lineHeight), lineHeight));
      footer.Fixed(fixed);
      int largest = 0;
      for (size_t i = first; i < first + 2; ++i) {
        if (i < layout.cells.size()) largest = std::max(largest, layout.cells[i].nWidth);
        static const char16_t* const rows[] = {u"' Grid.Row='0'", u"' Grid.Row='1'", u"' Grid.Row='2'", u"' Grid.Row='3'"};
        CString placement = i % 2 ? u"Grid.Column='1" : u"Grid.Column='0";
        placement += rows[pair];
        footer.Block(static_cast<int>(i), open(i, placement, largest > lineHeight ? u"Wrap" : u"NoWrap"), true);
      }
      footer.Fixed(u"</Grid>");
    }
    footer.Fixed(u"</StackPanel></Page>");
  };
  const ItemPanelPages& pages = ItemPanelPagesFor(layout, width, lineHeight, color, make);
  m_strHeaderMarkup = pages.header.Render(layout, m_cellTexts);
  m_strFooterMarkup = pages.footer.Render(layout, m_cellTexts);
}

// Builds one page for each column, in a border of the row's height and the column's width. These
// pages are not cached across items as the panel's are.
void VXFileWndItem::BuildGridMarkup() {
  if (!LoadForMarkup()) return;
  const VXFileWndLayout& layout = *ActiveLayout();
  const COLORREF text = m_pWnd->GetSettings().GetColor(kItemGridText, RGB(0, 0, 0));
  const CString foreground = VXFileWndConfig::GetForegroundAttribute(VXFileWndCell(), text);
  // Emptied only after the texts were loaded, so a failed load can leave the earlier pages in
  // place for a file that still exists.
  m_columnMarkups.clear();
  for (size_t i = 0; i < layout.cells.size(); ++i) {
    const VXFileWndCell& cell = layout.cells[i];
    CString page = ItemPage();
    page += u"<Border Height='";
    page += ItemNumber(layout.nSize);
    page += u"' Width='";
    // In a grid nWidth is a real column width, not a height as in the panel.
    page += ItemNumber(cell.nWidth ? cell.nWidth : kItemDefaultColumnWidth);
    page += u"'>";
    static const CString placement(u"VerticalAlignment='Center'"), wrap(u"WrapWithOverflow");
    AppendTextBlock(page, layout, i, placement, wrap, text, foreground);
    page += u"</Border></Page>";
    // A page is added for empty texts too, so a page's index always equals its cell's index in the
    // layout.
    m_columnMarkups.push_back(page);
  }
}
