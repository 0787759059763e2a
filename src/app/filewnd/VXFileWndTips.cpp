// VXFileWnd: the tips over the cells (see VXFileWnd.h): the texts of the
// small icons (pending write-back, write-back and read errors, any icon
// with its own text), the info tip on the cell's corner, and the strips of
// the version and stack files over the counters, all shown by the window's
// thumbnail tip. Each tip is built for the item under the pointer now, so
// no tip names a file that left the window.
//
// Error rule: as the window's (VXFileWnd.h); a file the catalogue does not
// return shows no error tip.
#include <algorithm>
#include <vector>

#include "base/VXXML.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndInfoTip.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKVarContext.h"

namespace {

// Modes of the thumbnail tip (its first owner key) and the tool ids' kinds.
enum ETipsMode : LONG { eTipsModeNone = 0, eTipsModeVersions = 1, eTipsModeStack = 8 };
// The kinds run from 1 to 3 because TipsToolId packs them into the remainder of a division by
// four, which OnToolHitTest reads back; a kind of 4 or more would run into the ids of the next
// item.
enum ETipsTool : INT_PTR { eTipsToolIcon = 1, eTipsToolInfo = 2, eTipsToolCounter = 3 };
constexpr UINT kTipsWriteBackShown = 10;
constexpr UINT kTipsTagNameFormat = 8;
// Rows of thumbnails in a strip; CounterTipText multiplies them by the tip's column count to limit
// the files.
constexpr UINT kTipsCounterRows = 3;

CRKEngine5* TipsEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// The mode stays in the tip after its text was built: CounterTipText sets it, and InfoTipText puts
// it back to none.
bool TipsCounterMode(const CRKThumbTip* tip) { return tip && tip->m_nOwnerKey1 != eTipsModeNone; }

// The text with "{0}" replaced by the value, else the value after two line breaks.
CString TipsWithList(const CString& text, const CString& list) {
  if (text.Find(u"{0}") >= 0) {
    CString result = text;
    result.Replace(u"{0}", list);
    return result;
  }
  return text + u"<LineBreak/><LineBreak/>" + list;
}

// One tool per item and kind: moving to another tip of the same cell shows it anew.
INT_PTR TipsToolId(const VXFileWndItem& item, ETipsTool kind) {
  // Item 5 with the info kind gives 5 * 4 + 2 = 22, and 22 % 4 gives the kind 2 again. The cast
  // comes before the product so that it is computed in the pointer's width.
  return static_cast<INT_PTR>(item.m_nItemId) * 4 + kind;
}

}  // namespace

// Collects the names of the tags waiting to be written to the file, sorts them and puts the first
// ones into the resource text. An empty result means there is nothing to show, and IconTipText
// then gives no tip.
CString VXFileWnd::WriteBackTipText(UINT file) const {
  CRKEngine5* engine = TipsEngine();
  std::vector<UINT> tags;
  if (!engine || !engine->Metabase().GetWriteBackTags(file, nullptr, tags) || tags.empty()) return CString();
  std::vector<CString> names;
  for (UINT tag : tags) {
    CString name;
    // A tag whose name cannot be formatted is left out; the others are still listed.
    if (!engine->Metabase().GetFormattedTagName(tag, kTipsTagNameFormat, name)) continue;
    // The tag's own name stands out from the group path before it.
    const int cut = name.ReverseFind(u'\\');
    // For "Places\Rome" the cut is 6, so "Places\" stays plain and "Rome" becomes bold. Without a
    // backslash the cut is -1: the left part is empty and the whole name is bold.
    names.push_back(name.Left(cut + 1) + u"<Bold>" + name.Mid(cut + 1) + u"</Bold>");
  }
  // Sorting comes before the cut to ten lines, so the names shown are the first in order and not
  // the first the metabase returned.
  std::sort(names.begin(), names.end());
  CString list;
  for (size_t i = 0; i < names.size() && i < kTipsWriteBackShown; ++i)
    list += (i ? u"<LineBreak/>" : u"") + names[i];
  // Twelve names give ten lines and the dots; exactly ten give no dots.
  if (names.size() > kTipsWriteBackShown) list += u"<LineBreak/>...";
  return TipsWithList(CRKResManager::Instance()->GetString(u"VXR_FILEWNDICONS_WRITEBACK"), list);
}

// Goes through the item's icons in their stored order and answers for the first one under the
// pointer that has a rule here. An info, pending or error icon handled by its own branch ends the
// search even when it yields no text, and OnToolHitTest then goes on to the corner and the
// counters.
bool VXFileWnd::IconTipText(const VXFileWndItem& item, CPoint point, CString& text) const {
  CRect cell;
  if (!GetCellClientRect(item, cell)) return false;
  const bool counterMode = TipsCounterMode(m_pThumbTip.get());
  CRKEngine5* engine = TipsEngine();
  for (const VXFileWndItem::SStateIcon& icon : item.m_stateIcons) {
    typedef VXFileWndItem::SStateIcon I;
    // Icon positions are relative to the cell and the icon is a square of its height: with the
    // cell at 100, x at 4 and a height of 16 it covers 104 to 119, as PtInRect leaves out the
    // right and bottom edges.
    const CRect rect(cell.left + icon.x, cell.top + icon.y, cell.left + icon.x + icon.nHeight,
                     cell.top + icon.y + icon.nHeight);
    if (!rect.PtInRect(point) || (icon.dwElementFlags & I::eElementDisabled)) continue;
    // An icon's own text goes before the built ones, except while the tip is still in a strip's
    // mode; then the info, pending and error icons get their built text.
    const bool ownText = !icon.strTip.IsEmpty() && !counterMode;
    if (icon.nCommand == fwcmd::ID_CMD_FILE_INFO) {
      // The stored text of the info icon is used only while the variable context is on this item's
      // file; otherwise InfoTipText moves the context there and builds the text anew.
      const bool sameFile = m_pVarContext && m_pVarContext->GetCurrentFile() == item.m_nFileID;
      if (ownText && sameFile) {
        text = icon.strTip;
        return true;
      }
      return InfoTipText(item, text);
    }
    if (icon.nKind == I::eKindWriteBackPending && !ownText) {
      CRKCatFile5 file;
      // The file is read again at the time of the hover, so an icon still painted after its
      // write-back is done shows no tip.
      if (!engine || engine->GetFile(item.m_nFileID, &file) != 10001u || !file.GetPendingMetadata()) return false;
      text = WriteBackTipText(item.m_nFileID);
      return !text.IsEmpty();
    }
    if (icon.nKind == I::eKindError && !ownText) {
      CRKCatFile5 file;
      if (!engine || engine->GetFile(item.m_nFileID, &file) != 10001u) return false;
      // With both errors set, the write-back error is the one named. With neither set, the painted
      // icon is out of date and gets no tip.
      const bool writeBack = file.GetWriteBackError();
      if (!writeBack && !file.GetFailedMDRead()) return false;
      CString extra;
      const bool detailed = engine->Metabase().GetExtraError(item.m_nFileID, extra) && !extra.IsEmpty();
      LPCWSTR id = writeBack ? (detailed ? u"VXR_FILEWNDICONS_WRITEBACK_ERROR_INFO" : u"VXR_FILEWNDICONS_WRITEBACK_ERROR")
                             : (detailed ? u"VXR_FILEWNDICONS_READ_ERROR_INFO" : u"VXR_FILEWNDICONS_READ_ERROR");
      text = CRKResManager::Instance()->GetString(id);
      // The tip text is markup, so the characters of the error text that have a meaning there must
      // be escaped before it goes in.
      if (detailed) text.Replace(u"{0}", VXXML::EscapeString(extra));
      return !text.IsEmpty();
    }
    // Pending and error icons with a text of their own arrive here as well. Without this flag the
    // icon is passed over and the search goes on with the next one.
    if (icon.dwElementFlags & I::eElementOwnTip) {
      text = icon.strTip;
      return !text.IsEmpty();
    }
  }
  return false;
}

// The info tip of the item's file: the variable context holds it first.
bool VXFileWnd::InfoTipText(const VXFileWndItem& item, CString& text) const {
  VXFileWndInfoTip* tip = m_pGroupPaintManager ? m_pGroupPaintManager->GetInfoTip() : nullptr;
  if (!tip) return false;
  if (m_pVarContext && m_pVarContext->GetCurrentFile() != item.m_nFileID) m_pVarContext->SetFile(item.m_nFileID, true);
  // Clearing the mode also makes the next hover over a version counter build its strip again, as
  // the owner keys no longer match.
  if (m_pThumbTip) m_pThumbTip->m_nOwnerKey1 = eTipsModeNone;
  const int width = tip->BuildTip(text, item.m_nFileID, m_pVarContext.get(), false);
  // The width is meant for 96 dpi: 300 at 144 dpi becomes 300 * 144 / 96 = 450. Multiplying first
  // keeps the integer division from losing the scale.
  if (width > 0 && m_pThumbTip) m_pThumbTip->SetMaxTipWidth(width * m_pGroupPaintManager->GetDpiY() / 96);
  return width > 0 && !text.IsEmpty();
}

// Turns the cell's content coordinates into client ones. An item without a row has no place in the
// window; the call then fails and leaves the rectangle untouched.
bool VXFileWnd::GetCellClientRect(const VXFileWndItem& item, CRect& cell) const {
  if (item.m_nRow < 0) return false;
  cell = item.m_rcCell;
  // Only the grid scrolls sideways here: a cell at 100, with the content at 10, no top offset and
  // a scroll of 50, lands at 100 + 10 - 50 = 60.
  cell.OffsetRect(m_rcContent.left - m_ptTopOffset.x - (m_layout.IsGrid() ? m_nHScroll : 0),
                  m_rcContent.top - m_ptTopOffset.y);
  return true;
}

bool VXFileWnd::GetInfoHotSpot(const VXFileWndItem& item, CRect& spot) const {
  CRect cell;
  if (!GetCellClientRect(item, cell)) return false;
  if (!m_layout.IsGrid()) {
    spot.SetRect(cell.right - kInfoHotSpot, cell.top, cell.right, cell.top + kInfoHotSpot);
    return true;
  }
  if (!m_layout.bThumbColumn) return false;
  // The thumbnail column is the grid's first: as wide as the rows are high.
  const int right = cell.left + cell.Height();
  // The limits keep the spot inside the thumbnail when the rows are lower than the spot's size.
  spot.SetRect(std::max(cell.left, right - kInfoHotSpot), cell.top, right,
               cell.top + std::min(kInfoHotSpot, cell.Height()));
  return true;
}

void VXFileWnd::GetCounterRects(const VXFileWndItem& item, CRect& version, CRect& stack) const {
  CRect cell;
  GetCellClientRect(item, cell);
  CPoint origin = cell.TopLeft();
  // In the grid the badges are placed from the start of their column and not from the cell, so
  // only the vertical origin comes from the cell.
  if (m_layout.IsGrid()) origin.x = m_rcContent.left + m_ptRatingRange.x - m_nHScroll;
  version = item.m_rcVersionBadgeHit;
  version.OffsetRect(origin);
  stack = item.m_rcStackBadgeHit;
  stack.OffsetRect(origin);
}

// Tries the version counter first and the stack counter when that gave no text. The ids go through
// the thumbnail tip, which turns them into the markup returned.
bool VXFileWnd::CounterTipText(const VXFileWndItem& item, CPoint point, CString& text) const {
  CRKEngine5* engine = TipsEngine();
  if (!engine || !m_pThumbTip) return false;
  CRect version, stack;
  GetCounterRects(item, version, stack);
  CRKRelationManager& relations = engine->RelationManager();
  // A tip of four columns shows at most 4 * 3 = 12 files; a column count of zero is taken as one.
  const UINT cut = std::max<UINT>(1, m_pThumbTip->Layout().nMaxColumns) * kTipsCounterRows;
  const auto show = [&](LONG mode, std::vector<UINT>& ids) {
    m_pThumbTip->m_nOwnerKey1 = mode;
    m_pThumbTip->m_nOwnerKey2 = static_cast<LONG>(item.m_nFileID);
    // The ids are sorted before they are cut, so the cut drops the last ones in that order. The
    // cast is needed because the hit test that leads here is const.
    const_cast<VXFileWnd*>(this)->SortFileIds(ids, m_nRefId);
    if (ids.size() > cut) ids.resize(cut);
    m_pThumbTip->SetFileIds(ids);
    text = m_pThumbTip->GetMarkup();
  };
  if ((item.m_nRelationState & VXFileWndItem::eRelHasVersions) && version.PtInRect(point)) {
    // While the pointer stays on the same file's counter the strip is reused, which saves asking
    // for the relations at each hit test.
    if (m_pThumbTip->m_nOwnerKey1 == eTipsModeVersions &&
        m_pThumbTip->m_nOwnerKey2 == static_cast<LONG>(item.m_nFileID)) {
      text = m_pThumbTip->GetMarkup();
    } else {
      std::vector<SRelationLink> links;
      relations.GetRelationInfo(item.m_nFileID, links, false, eRelationVersion);
      std::vector<UINT> ids;
      for (const SRelationLink& link : links)
        if (link.Oid != 0 && std::find(ids.begin(), ids.end(), link.Oid) == ids.end()) ids.push_back(link.Oid);
      show(eTipsModeVersions, ids);
    }
  }
  if (text.IsEmpty() && (item.m_nRelationState & VXFileWndItem::eRelStackMember) && stack.PtInRect(point)) {
    ULONG flags = 0, colour = 0;
    UINT id = 0;
    std::vector<UINT> ids;
    if (relations.StackGetFileStatus(item.m_nFileID, flags, id, colour) && relations.StackGetElements(id, ids)) {
      // The file under the pointer is a member of its own stack; the strip shows the others.
      ids.erase(std::remove(ids.begin(), ids.end(), item.m_nFileID), ids.end());
      show(eTipsModeStack, ids);
    }
  }
  return !text.IsEmpty();
}

// The first source with a text wins: the base class, the state icons, the info corner, then the
// counters. The key item of a group takes part with its icons only. An answer of -1 means no tip
// at this point.
INT_PTR VXFileWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  const INT_PTR base = CRKCommandBarsSiteBase::OnToolHitTest(point, pTI);
  if (base != -1) return base;
  int row = -1, index = -1;
  const int element = HitTestRow(point, row) ? HitTestElement(point, row, index) : eElemNone;
  const VXFileWndItem* item = element == eElemCell      ? GetItem(index)
                              : element == eElemKeyItem ? m_rows[row].pGroup->GetKeyItem()
                                                        : nullptr;
  if (!item) return -1;
  CRect client;
  GetClientRect(&client);
  CString text;
  INT_PTR tool = -1;
  if (m_layout.bStateIcons && IconTipText(*item, point, text)) {
    tool = TipsToolId(*item, eTipsToolIcon);
  } else if (element == eElemCell) {
    CRect spot;
    if (GetInfoHotSpot(*item, spot) && spot.PtInRect(point) && InfoTipText(*item, text)) tool = TipsToolId(*item, eTipsToolInfo);
  }
  if (tool == -1 && element == eElemCell && m_pThumbTip) {
    auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    const VXProperty* on = app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(CAppSettings::ePrefThumbTips) : nullptr;
    if (on && !on->IsNull() && on->GetBool() && CounterTipText(*item, point, text)) tool = TipsToolId(*item, eTipsToolCounter);
  }
  if (tool == -1) return -1;
  // Icon and info tips share the width of the last info tip; a strip keeps the width it has.
  if (tool % 4 != eTipsToolCounter && m_pThumbTip && m_pGroupPaintManager && m_pGroupPaintManager->GetInfoTip())
    m_pThumbTip->SetMaxTipWidth(m_pGroupPaintManager->GetInfoTip()->GetLastWidth() * m_pGroupPaintManager->GetDpiY() / 96);
  // The tool covers the whole client area, so it is the id and not the rectangle that tells one
  // tip from the next.
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, client, tool, text);
  return tool;
}
