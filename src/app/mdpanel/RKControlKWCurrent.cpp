// CRKControlKWCurrent: the current keywords' page, clicks, commands and
// clipboard (see RKControlKWCurrent.h).
#include "src/app/mdpanel/RKControlKWCurrent.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "engine/catalog/RKEngineColors.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXThesaurus.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIKeyboard.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "ui/Clipboard.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/ScopeExit.h"

namespace {

constexpr UINT kKWCurrentStreamGrowth = 4096;
// The header value the clipboard manager puts before the block.
constexpr DWORD kKWCurrentClipboardHeader = 1;
// Each entry of the block: state, flags and at least a text's length.
constexpr UINT kKWCurrentEntryMinBytes = 12;
// The value of Win32's IDYES, compared with the answer of ShowTaskDialog in PasteFromClipboard.
constexpr int kKWCurrentDialogYes = 6;

// The page head: namespaces and the styles the items name.
constexpr const char16_t* kKWCurrentPageHead =
    u"<Page xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\" "
    u"xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\">"
    u"<Page.Resources>"
    u"<Style x:Key=\"{x:Type Hyperlink}\" TargetType=\"Hyperlink\">"
    u"<Setter Property=\"TextDecorations\" Value=\"\"/>"
    u"<Style.Triggers><Trigger Property=\"IsMouseOver\" Value=\"True\">"
    u"<Setter Property=\"Foreground\" Value=\"#ffaa20\"/>"
    u"<Setter Property=\"TextDecorations\" Value=\"Underline\"/>"
    u"</Trigger></Style.Triggers></Style>"
    u"<Style x:Key=\"ms\" TargetType=\"Run\"><Setter Property=\"FontStyle\" Value=\"Italic\"/>"
    u"<Setter Property=\"TextDecorations\" Value=\"Underline\"/></Style>"
    u"<Style x:Key=\"del\" TargetType=\"Run\"><Setter Property=\"TextDecorations\" Value=\"Strikethrough\"/></Style>"
    u"<Style x:Key=\"msdel\" TargetType=\"Run\"><Setter Property=\"FontStyle\" Value=\"Italic\"/>"
    u"<Setter Property=\"TextDecorations\" Value=\"Strikethrough\"/></Style>"
    u"<Style x:Key=\"syn\" TargetType=\"Run\"></Style>"
    u"<Style x:Key=\"mssyn\" TargetType=\"Run\"><Setter Property=\"FontStyle\" Value=\"Italic\"/>"
    u"<Setter Property=\"TextDecorations\" Value=\"Underline\"/></Style>"
    u"<Style x:Key=\"syndel\" TargetType=\"Run\"><Setter Property=\"TextDecorations\" Value=\"Strikethrough\"/></Style>"
    u"</Page.Resources>"
    u"<ScrollViewer Name=\"scrollv1\" Margin=\"0\" VerticalScrollBarVisibility=\"Auto\" >";
// Closes the two elements the head leaves open. BuildMarkup adds it even for an empty list, so the
// page is complete XML in either case.
constexpr const char16_t* kKWCurrentPageTail = u"</ScrollViewer></Page>";
// Starts with a blank because it is appended straight after a tag name. Hyperlinks and text blocks
// both carry it; OnHyperLinkRightButtonDown tells them apart by the sender's type.
constexpr const char16_t* kKWCurrentRightDown = u" MouseRightButtonDown=\"OnHyperLinkMouseRightButtonDown\"";

void KWCurrentLog(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), line, CRKControlKWCurrent::kLogSource);
}

// Call it only from inside a catch block: the bare throw raises the exception being handled again
// to sort it by type, and without one the program would terminate.
void KWCurrentLogException(int line) {
  try {
    throw;
  } catch (const CRKException& e) {
    KWCurrentLog(CString(e.GetErrorMessage().c_str()), line);
  } catch (const std::exception& e) {
    KWCurrentLog(CString(e.what()), line);
  } catch (...) {
    KWCurrentLog(u"Unknown exception.", line);
  }
}

// Null when the running application is not a COrvidaApp or has no manager, so callers test the
// result before use.
VXClipboardManager* KWCurrentClipboard() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetClipboardManager() : nullptr;
}

// Keyword text goes into both element content and attribute values; a keyword such as R&D put in
// raw would make the whole page malformed, not just its own link.
CString KWCurrentEscape(const CString& text) { return VXXML::EscapeString(text); }

CString KWCurrentColor(COLORREF color) { return CRKPaintManager::HTMLColor(color); }

}  // namespace

BEGIN_MESSAGE_MAP(CRKControlKWCurrent, CRKControlKWListBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_TIMER()
ON_COMMAND(CRKControlKWCurrent::kCmdClear, OnClear)
ON_UPDATE_COMMAND_UI(CRKControlKWCurrent::kCmdClear, OnUpdateWritable)
ON_COMMAND(CRKControlKWCurrent::kCmdRemove, OnRemove)
ON_UPDATE_COMMAND_UI(CRKControlKWCurrent::kCmdRemove, OnUpdateRemove)
ON_COMMAND(CRKControlKWCurrent::kCmdShowInThesaurus, OnShowInThesaurus)
ON_UPDATE_COMMAND_UI(CRKControlKWCurrent::kCmdShowInThesaurus, OnUpdateItemCommand)
ON_COMMAND(CRKControlKWCurrent::kCmdAddToThesaurus, OnAddToThesaurus)
ON_UPDATE_COMMAND_UI(CRKControlKWCurrent::kCmdAddToThesaurus, OnUpdateWritableItemCommand)
ON_COMMAND(CRKControlKWCurrent::kCmdFavAdd, OnFavAdd)
ON_UPDATE_COMMAND_UI(CRKControlKWCurrent::kCmdFavAdd, OnUpdateItemCommand)
ON_COMMAND(CRKControlKWCurrent::kCmdGotoGroup, OnGotoGroup)
ON_UPDATE_COMMAND_UI(CRKControlKWCurrent::kCmdGotoGroup, OnUpdateItemCommand)
ON_COMMAND(CRKControlKWCurrent::kCmdQuery, OnQuery)
ON_UPDATE_COMMAND_UI(CRKControlKWCurrent::kCmdQuery, OnUpdateItemCommand)
ON_COMMAND(CRKControlKWCurrent::kCmdQueryAll, OnQueryAll)
ON_UPDATE_COMMAND_UI(CRKControlKWCurrent::kCmdQueryAll, OnUpdateQueryAll)
ON_COMMAND(CRKControlKWCurrent::kCmdNextFile, OnNextFile)
ON_UPDATE_COMMAND_UI(CRKControlKWCurrent::kCmdNextFile, OnUpdateAlways)
ON_COMMAND(CRKControlKWCurrent::kCmdPrevFile, OnPrevFile)
ON_UPDATE_COMMAND_UI(CRKControlKWCurrent::kCmdPrevFile, OnUpdateAlways)
ON_COMMAND(CRKControlKWCurrent::kCmdCopy, Copy)
ON_UPDATE_COMMAND_UI(CRKControlKWCurrent::kCmdCopy, OnUpdateAlways)
ON_COMMAND(CRKControlKWCurrent::kCmdPaste, Paste)
ON_UPDATE_COMMAND_UI(CRKControlKWCurrent::kCmdPaste, OnUpdatePaste)
END_MESSAGE_MAP()

CRKControlKWCurrent::CRKControlKWCurrent(CRKControlKeywordsWnd* pOwner)
    : CRKControlKWListBase(pOwner), m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {}

// Destroys the window while this class is still whole. In the base destructors the message map of
// this class no longer applies, and OnDestroy would not run.
CRKControlKWCurrent::~CRKControlKWCurrent() {
  if (m_hWnd) DestroyWindow();
}

int CRKControlKWCurrent::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // A -1 from the base is handed on and makes the creation of the window fail, so no hot keys are
  // loaded for it.
  if (CRKControlKWListBase::OnCreate(lpCreateStruct) == -1) return -1;
  m_pHotKeys->LoadAccelFromMenu(kMenuItem, false);
  m_pHotKeys->AddAccel(kCmdClear);
  return 0;
}

// Stops a menu that a right click has scheduled but not yet opened, before the base takes its own
// part of the window down.
void CRKControlKWCurrent::OnDestroy() {
  ::KillTimer(m_hWnd, eTimerItemMenu);
  ::KillTimer(m_hWnd, eTimerGlobalMenu);
  CRKControlKWListBase::OnDestroy();
}

// The rebuild is deferred whatever the flag says; the handlers here that change an entry call
// Rebuild(true) directly instead.
void CRKControlKWCurrent::Refresh(bool /*bRecalc*/) { RebuildLater(); }

// m_nSelected counts from 1, like the Tag of the links; -1 means none. With three entries, 3 gives
// m_items[2] and 4 gives null, so a number left over from a longer list is harmless here. The
// pointer goes into m_items and does not survive a change of that vector's size.
const SKWEntry* CRKControlKWCurrent::SelectedItem() const {
  if (m_nSelected < 1 || m_nSelected > static_cast<LONG>(m_items.size())) return nullptr;
  return &m_items[static_cast<size_t>(m_nSelected - 1)];
}

// Without a host the list counts as writable.
bool CRKControlKWCurrent::IsReadOnly() const {
  const CRKControlContainerWnd* host = Host();
  return host && host->IsReadOnly();
}

CString CRKControlKWCurrent::HierarchySeparator() const {
  return m_pOwner ? m_pOwner->HierarchySeparator() : CString(u"|");
}

CString CRKControlKWCurrent::KeywordSeparator() const {
  return m_pOwner ? m_pOwner->KeywordSeparator() : CString(u";");
}

DWORD CRKControlKWCurrent::PanelFlags() const { return m_pOwner ? m_pOwner->GetPanelFlags() : 0; }

// ---- the page

void CRKControlKWCurrent::GetItemStyle(const SKWEntry& item, bool bGroupColors, COLORREF& crText, COLORREF& crBack,
                                       CString& strStyle) {
  const CRKControlContainerWnd* host = Host();
  const CRKControlContainerWnd::SPalette palette = host ? host->GetPalette() : CRKControlContainerWnd::SPalette{};
  const bool filtered = !m_strFilter.IsEmpty();
  crBack = palette.crControlBackground;
  // An active filter dims the ordinary text, so that the matches, which ItemMarkup paints in the
  // highlight colour, stand out.
  COLORREF base = filtered ? palette.crTextDimmed : palette.crControlText;
  const COLORREF synonym = CRKPaintManager::DarkenColor(palette.crHighlight, 32);
  // Group colours need both the option and an engine. Text and background are taken over
  // separately, each only when its valid flag is set, so a group with only a background keeps the
  // base text colour. A group's text colour also replaces the filter's dimming.
  if (CRKEngine5* engine = host ? host->GetEngine() : nullptr; bGroupColors && engine) {
    CRKEngineColors::SColorData colors;
    if (engine->GetKeywordColor(item.strText, colors) == CRKResManager::kErrorSuccess) {
      if (colors.textcolorvalid) base = colors.textcolor;
      if (colors.backcolorvalid) crBack = colors.backcolor;
    }
  }
  const bool partial = (item.nDisplay & SKWEntry::eDisplayPartial) != 0;
  const bool isSynonym = (item.nDisplay & SKWEntry::eDisplaySynonym) != 0;
  const bool removed = (item.nState & SKWEntry::eStateRemove) != 0;
  const char16_t* style = nullptr;
  // The partial look holds only while no state is set. A removal comes next and strikes the text
  // through; a synonym keeps its own colour in each branch. For example, a removed partial entry
  // gets "msdel" in the dimmed colour, but "syndel" if it is also a synonym.
  if (partial && item.nState == 0) {
    crText = isSynonym ? synonym : palette.crTextDimmed;
    style = isSynonym ? u"mssyn" : u"ms";
  } else if (removed) {
    crText = isSynonym ? synonym : partial ? palette.crTextDimmed : base;
    style = isSynonym ? u"syndel" : partial ? u"msdel" : u"del";
  } else {
    crText = isSynonym ? synonym : base;
    style = isSynonym ? u"syn" : nullptr;
  }
  // The name must be one of the x:Key values in the page head. An ordinary keyword gets an empty
  // string and thus no Style attribute at all.
  strStyle = style ? u"Style=\"{StaticResource " + CString(style) + u"}\"" : CString();
}

CString CRKControlKWCurrent::ItemMarkup(const SKWEntry& item, LONG nIndex, bool bSingleColumn, bool bFullPaths,
                                        bool bGroupColors, const CString& strSize, const CString& strUpperFilter) {
  // Only the first character of the separator is used to split the path.
  const CString hierarchy = HierarchySeparator().Left(1);
  // Cuts at the last separator, which stays with the prefix: with "|", "Animal|Dog|Poodle" gives
  // "Animal|Dog|" and "Poodle". A keyword without one has an empty prefix and is all leaf.
  const int cut = hierarchy.IsEmpty() ? -1 : item.strText.ReverseFind(hierarchy[0]);
  const CString prefix = cut < 0 ? CString() : item.strText.Left(cut + 1);
  const CString leaf = cut < 0 ? item.strText : item.strText.Mid(cut + 1);
  CString upper = item.strText;
  upper.MakeUpper();
  const bool filtered = !m_strFilter.IsEmpty();
  // The whole path is searched, not just the leaf, so a hit in a parent level marks the entry even
  // where only the leaf is shown. Both sides are upper case: the caller passes the filter already
  // converted. Without a filter nothing counts as matching.
  const bool matching = filtered && upper.Find(strUpperFilter) >= 0;
  COLORREF text{}, back{};
  CString style;
  GetItemStyle(item, bGroupColors, text, back, style);
  // A match gets a lighter background and the highlight colour. Other entries keep their colours,
  // with the text lightened by 8 under a filter and by 32 without one.
  const COLORREF itemBack = matching ? CRKPaintManager::LightenColor(back, 25) : back;
  const COLORREF itemText = matching ? (Host() ? Host()->GetPalette().crHighlight : text)
                                     : CRKPaintManager::LightenColor(text, filtered ? 8 : 32);
  // A run names only what its text block does not give it already: in the
  // wrapped page the block carries the size, and the window's own
  // background needs no painting over (each attribute costs the page a
  // parse, a paint pass and a shaping cut; the window's background as
  // OnPaint fills it).
  const COLORREF windowBack = Host() ? Host()->GetPalette().crControlBackground : RGB(255, 255, 255);
  const auto runOpen = [&](COLORREF crText, const CString& extra) {
    CString open = u"<Run";
    if (bSingleColumn) open += u" FontSize=\"" + strSize + u"pt\"";
    open += extra + u" Foreground=\"" + KWCurrentColor(crText) + u"\"";
    if (itemBack != windowBack) open += u" Background=\"" + KWCurrentColor(itemBack) + u"\"";
    return open + u" " + style + u">";
  };
  const CString run = runOpen(itemText, CString());
  CString tag;
  tag.Format(u"%ld", nIndex);
  // The Tag holds the entry's number from 1, which the click handlers read back into m_nSelected.
  // The tag is left open here: the layouts below end it with a plain ">" or with the tool tip,
  // which brings its own.
  const CString link = u"<Hyperlink" + CString(kKWCurrentRightDown) + u" Tag=\"" + tag + u"\"";
  const CString toolTip = u" ToolTip=\"" + KWCurrentEscape(item.strText) + u"\">";
  // Stands outside the hyperlink, so a click on it does not hit a keyword; the ordinary blank at
  // its end is where a wrapped line can break.
  const CString gap = u"&#160;&#160; ";
  const CString separator = KWCurrentEscape(KeywordSeparator());
  if (bSingleColumn) {
    // With full paths the text already says everything, so only the leaf-only form carries the
    // path as a tool tip. A column has one entry per line and needs no keyword separator.
    const CString body = bFullPaths ? link + u">" + run + KWCurrentEscape(prefix) + KWCurrentEscape(leaf)
                                    : link + toolTip + run + KWCurrentEscape(leaf);
    return u"<TextBlock" + CString(kKWCurrentRightDown) + u">" + body + u"</Run></Hyperlink>" + gap + u"</TextBlock>";
  }
  if (!bFullPaths)
    return link + toolTip + run + KWCurrentEscape(leaf) + separator + u"</Run></Hyperlink>" + gap;
  // In the wrapped page a full path takes two runs, a darker prefix and a bold leaf, so that the
  // leaf is found quickly. On a match both take the same highlight colour.
  const COLORREF prefixText = matching ? itemText : CRKPaintManager::DarkenColor(text, filtered ? 8 : 32);
  const CString prefixRun = runOpen(prefixText, CString());
  const CString leafRun = runOpen(itemText, u" FontWeight=\"Bold\"");
  return link + u">" + prefixRun + KWCurrentEscape(prefix) + u"</Run> " + leafRun + KWCurrentEscape(leaf) +
         separator + u"</Run></Hyperlink>" + gap;
}

// The note has no hyperlink and no Tag, so it can't be selected as a keyword. If the resource text
// is missing, "+{0}" serves: 12 entries left out read "+12".
CString CRKControlKWCurrent::MoreMarkup(LONG nLeftOut, bool bSingleColumn) const {
  CRKResManager* resources = CRKResManager::Instance();
  CString count;
  count.Format(u"%ld", nLeftOut);
  CString text = resources ? resources->GetString(kMoreText) : CString();
  if (text.IsEmpty()) text = u"+{0}";
  text.Replace(u"{0}", count);
  const CString run = u"<Run>" + KWCurrentEscape(text) + u"</Run>";
  // The column is a StackPanel, which takes elements and not bare runs, so the run needs a text
  // block there. The wrapped page is itself one text block and takes the run directly.
  return bSingleColumn ? u"<TextBlock>" + run + u"</TextBlock>" : run;
}

void CRKControlKWCurrent::BuildMarkup() {
  m_strMarkup = kKWCurrentPageHead;
  if (!m_items.empty()) {
    const DWORD flags = PanelFlags();
    const bool single = (flags & kPanelSingleColumn) != 0;
    const bool paths = (flags & kPanelFullPaths) != 0;
    const bool groups = (flags & kPanelGroupColors) != 0;
    const CString size = FontSizeText();
    CString filter = m_strFilter;
    // Converted once for the whole page instead of once per entry.
    filter.MakeUpper();
    m_strMarkup += single ? CString(u"<StackPanel>")
                          : CString(u"<TextBlock") + kKWCurrentRightDown + u" FontSize=\"" + size +
                                u"pt\" Cursor=\"Hand\" TextWrapping=\"Wrap\" Padding=\"4,2,4,2\">";
    // Room for the closing tags and the note of the keywords left out.
    const int budget = kPageLimit - 1024;
    LONG index = 0;
    for (const SKWEntry& item : m_items) {
      const CString link = ItemMarkup(item, index + 1, single, paths, groups, size, filter);
      // Tested before appending, so an entry is either there in full or not at all and no tag is
      // cut. The loop stops at the first entry that does not fit, even if a later one would, which
      // keeps index equal to the number shown: 480 shown of 500 gives a note for 20.
      if (m_strMarkup.GetLength() + link.GetLength() > budget) break;
      m_strMarkup += link;
      ++index;
    }
    if (index < static_cast<LONG>(m_items.size())) m_strMarkup += MoreMarkup(static_cast<LONG>(m_items.size()) - index, single);
    m_strMarkup += single ? u"</StackPanel>" : u"</TextBlock>";
  }
  m_strMarkup += kKWCurrentPageTail;
}

// ---- clicks

void CRKControlKWCurrent::OnHyperlinkClick(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) {
  SetFocus();
  // The focus moves here even in a read-only list, but the click is then left unhandled and the
  // former selection stays.
  if (IsReadOnly()) return;
  if (pArgs) pArgs->SetHandled();
  m_nSelected = HyperlinkTag(pSender);
  if (m_nSelected < 1 || m_nSelected > static_cast<LONG>(m_items.size())) return;
  SKWEntry& item = m_items[static_cast<size_t>(m_nSelected - 1)];
  // A click on a partial entry only makes it a set one, with or without Ctrl. The state is
  // assigned, not added to, so a removal mark goes as well. For other entries Ctrl toggles the
  // removal, and a plain click puts the text into the owner's editor.
  if (item.nDisplay & SKWEntry::eDisplayPartial) {
    item.nState = SKWEntry::eStateSet;
    item.nDisplay &= ~SKWEntry::eDisplayPartial;
    if (m_pOwner) m_pOwner->MarkChanged();
    Rebuild(true);
  } else if (VXGUIKeyboard::CTRLPressed()) {
    RemoveSelected();
  } else if (CRKControlKWCurrentEditor* editor = m_pOwner ? m_pOwner->GetEditor() : nullptr) {
    editor->SetText(item.strText, true);
  }
}

void CRKControlKWCurrent::OnHyperlinkRightButtonDown(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) {
  SetFocus();
  if (dynamic_cast<CXTPMarkupHyperlink*>(pSender)) {
    if (pArgs) pArgs->SetHandled();
    const LONG index = HyperlinkTag(pSender);
    // A link without a usable number clears the selection and opens no menu.
    m_nSelected = index > 0 ? index : -1;
    // The menu opens from OnTimer, so this handler has returned to the markup code before the menu
    // starts its own message loop.
    if (index > 0) ::SetTimer(m_hWnd, eTimerItemMenu, kMenuDelay, nullptr);
  } else if (dynamic_cast<CXTPMarkupTextBlock*>(pSender)) {
    if (pArgs) pArgs->SetHandled();
    // Beside the links the selection is cleared, so that Copy from the global menu takes the whole
    // list.
    m_nSelected = -1;
    ::SetTimer(m_hWnd, eTimerGlobalMenu, kMenuDelay, nullptr);
  }
}

void CRKControlKWCurrent::OnLButtonDown(UINT nFlags, CPoint point) {
  // Cleared before the base handles the press, so that a selection made during that handling is
  // not wiped out.
  m_nSelected = -1;
  CRKControlKWListBase::OnLButtonDown(nFlags, point);
}

void CRKControlKWCurrent::OnRButtonDown(UINT nFlags, CPoint point) {
  m_nSelected = -1;
  CRKControlKWListBase::OnRButtonDown(nFlags, point);
  ShowMenu(kMenuGlobal);
}

void CRKControlKWCurrent::OnTimer(UINT_PTR nIDEvent) {
  // A window timer repeats until it is killed. It must be killed before the menu opens, as the
  // menu's message loop would deliver the next tick and open another one.
  if (nIDEvent == eTimerItemMenu) {
    ::KillTimer(m_hWnd, eTimerItemMenu);
    // The list may have become shorter during the delay; without a valid entry no item menu
    // appears.
    if (SelectedItem()) ShowMenu(kMenuItem);
  } else if (nIDEvent == eTimerGlobalMenu) {
    ::KillTimer(m_hWnd, eTimerGlobalMenu);
    ShowMenu(kMenuGlobal);
  } else {
    CRKControlKWListBase::OnTimer(nIDEvent);
  }
}

void CRKControlKWCurrent::ShowMenu(LONG nMenuID) {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !m_hWnd) return;
  // The menu opens where the mouse is now, which after the delay may differ from the place of the
  // click.
  CPoint point;
  ::GetCursorPos(&point);
  resources->TrackPopupMenu(nMenuID, GetCommandBars(), nullptr, TPM_RIGHTBUTTON, this, 0, point.x, point.y);
}

// ---- removing and restoring

void CRKControlKWCurrent::RemoveSelected() {
  // This check also makes the index used below valid.
  if (!SelectedItem() || IsReadOnly()) return;
  if (m_pOwner) {
    m_pOwner->MarkChanged();
    if (m_pOwner->GetSafeHwnd()) m_pOwner->Invalidate(FALSE);
  }
  SKWEntry& item = m_items[static_cast<size_t>(m_nSelected - 1)];
  // The same command marks and restores: the bit is flipped and the entry stays in the list, drawn
  // struck through while marked.
  item.nState ^= SKWEntry::eStateRemove;
  const bool marking = (item.nState & SKWEntry::eStateRemove) != 0;
  const CRKControlContainerWnd* host = Host();
  VXThesaurus* thesaurus = host ? host->GetThesaurus() : nullptr;
  const CString language = m_pOwner ? m_pOwner->Language() : CString();
  const CString hierarchy = HierarchySeparator();
  VXThesaurus::SElement* element = nullptr;
  bool synonym = false;
  std::vector<CString> synonyms;
  // Without a thesaurus, or when it does not know the keyword, the synonym list stays empty and
  // only the selected entry changes.
  if (thesaurus && thesaurus->LookupKeyword(item.strText, element, synonym, false, false, language, hierarchy, true,
                                            true, true))
    thesaurus->GetElemSynonyms(element->ID, synonyms, language, hierarchy);
  for (SKWEntry& other : m_items) {
    // Synonyms are found by their exact text. They take the selected entry's new state and are not
    // flipped themselves: marking a keyword whose synonym is already marked leaves both marked.
    if (std::find(synonyms.begin(), synonyms.end(), other.strText) == synonyms.end()) continue;
    if (marking)
      other.nState |= SKWEntry::eStateRemove;
    else
      other.nState &= ~SKWEntry::eStateRemove;
  }
  Rebuild(true);
}

void CRKControlKWCurrent::OnRemove() { RemoveSelected(); }

void CRKControlKWCurrent::OnUpdateRemove(CCmdUI* pCmdUI) {
  const SKWEntry* item = SelectedItem();
  pCmdUI->Enable(item && !IsReadOnly());
  // The command restores an entry already marked for removal, so the menu shows the text of
  // kCmdRestore for it.
  if (item && (item->nState & SKWEntry::eStateRemove))
    if (CRKResManager* resources = CRKResManager::Instance()) {
      CString text;
      if (resources->GetCommandDisplayText(kCmdRestore, text, true)) pCmdUI->SetText(text);
    }
}

// ---- the other item commands

void CRKControlKWCurrent::OnShowInThesaurus() {
  // The beep reports a failure of the owner; with no selection or no owner the command does
  // nothing, silently. OnFavAdd does the same.
  const SKWEntry* item = SelectedItem();
  if (item && m_pOwner && !m_pOwner->ShowInThesaurus(item->strText)) ::MessageBeep(MB_OK);
}

void CRKControlKWCurrent::OnAddToThesaurus() {
  const SKWEntry* item = SelectedItem();
  if (!item || !m_pOwner || IsReadOnly()) return;
  if (!m_pOwner->AddToThesaurus(item->strText)) ::MessageBeep(MB_OK);
}

void CRKControlKWCurrent::OnFavAdd() {
  const SKWEntry* item = SelectedItem();
  if (item && m_pOwner && !m_pOwner->AddToFavorites(item->strText)) ::MessageBeep(MB_OK);
}

void CRKControlKWCurrent::OnGotoGroup() {
  if (const SKWEntry* item = SelectedItem()) {
    CRKTaskGroup task;
    task.GotoGroup(item->strText);
  }
}

void CRKControlKWCurrent::OnQuery() {
  if (const SKWEntry* item = SelectedItem()) {
    CRKTaskMetabase task(true);
    task.RunKeywordQuery({item->strText});
  }
}

void CRKControlKWCurrent::OnQueryAll() {
  if (m_items.size() < 2) return;
  std::vector<CString> texts;
  // Takes the entire list, including entries marked for removal and those the page had no room
  // for.
  for (const SKWEntry& item : m_items) texts.push_back(item.strText);
  CRKTaskMetabase task(true);
  task.RunKeywordQuery(texts);
}

// The first argument of MoveFocus is the direction; OnPrevFile passes false there and is otherwise
// the same. Without a main frame or an active file window nothing happens.
void CRKControlKWCurrent::OnNextFile() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (VXFileWnd* files = frame ? frame->GetActiveFileWnd() : nullptr) files->MoveFocus(true, true, false, true);
}

void CRKControlKWCurrent::OnPrevFile() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (VXFileWnd* files = frame ? frame->GetActiveFileWnd() : nullptr) files->MoveFocus(false, true, false, true);
}

void CRKControlKWCurrent::OnUpdateItemCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(SelectedItem() != nullptr); }

void CRKControlKWCurrent::OnUpdateWritableItemCommand(CCmdUI* pCmdUI) {
  pCmdUI->Enable(SelectedItem() != nullptr && !IsReadOnly());
}

void CRKControlKWCurrent::OnClear() {
  if (m_pOwner && !IsReadOnly()) m_pOwner->RemoveAllKeywords();
}

void CRKControlKWCurrent::OnUpdateWritable(CCmdUI* pCmdUI) { pCmdUI->Enable(!IsReadOnly()); }

void CRKControlKWCurrent::OnUpdateQueryAll(CCmdUI* pCmdUI) { pCmdUI->Enable(m_items.size() > 1); }

void CRKControlKWCurrent::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// Asks for the same two formats that PasteFromClipboard reads; a format added there must be added
// here, or Paste stays disabled for it.
void CRKControlKWCurrent::OnUpdatePaste(CCmdUI* pCmdUI) {
  const VXClipboardManager* clipboard = KWCurrentClipboard();
  pCmdUI->Enable(!IsReadOnly() && clipboard &&
                 (clipboard->IsFormatAvailable(VXClipboardManager::eFormatKeywords) ||
                  clipboard->IsFormatAvailable(CF_UNICODETEXT)));
}

// ---- the clipboard

void CRKControlKWCurrent::WriteKeywordBlock(CRKFile& stream, const std::vector<const SKWEntry*>& items) {
  // The count comes first, then state, flags and text for each entry. ReadKeywordBlock relies on
  // this order and on the 4-byte numbers, and kKWCurrentEntryMinBytes on the size: 4 + 4 + a
  // 4-byte length = 12.
  stream << static_cast<UINT>(items.size());
  for (const SKWEntry* item : items) stream << static_cast<UINT>(item->nState) << static_cast<UINT>(item->nDisplay) << item->strText;
}

// All or nothing: the entries are gathered in a local list and handed over only after the last one
// was read, so on false texts is empty. Exceptions other than CRKException pass on to the caller.
bool CRKControlKWCurrent::ReadKeywordBlock(CRKFile& stream, std::vector<CString>& texts) {
  texts.clear();
  try {
    const DWORD count = stream.ReadCount(kKWCurrentEntryMinBytes);
    std::vector<CString> read;
    for (DWORD k = 0; k < count; ++k) {
      UINT state = 0, flags = 0;
      CString text;
      // State and flags have to be read to reach the text, but are then dropped; only the texts
      // are pasted.
      stream >> state >> flags >> text;
      read.push_back(text);
    }
    texts = std::move(read);
    return true;
  } catch (const CRKException&) {
    return false;
  }
}

void CRKControlKWCurrent::Copy() {
  VXClipboardManager* clipboard = KWCurrentClipboard();
  if (!clipboard) return;
  std::vector<const SKWEntry*> items;
  // One selected keyword is copied alone, without a line break; otherwise all entries go, each
  // text followed by CR LF. The pointers stay valid because m_items is not changed here.
  if (const SKWEntry* item = SelectedItem())
    items.push_back(item);
  else
    for (const SKWEntry& each : m_items) items.push_back(&each);
  try {
    CRKMemFile stream(false, kKWCurrentStreamGrowth, kKWCurrentStreamGrowth);
    WriteKeywordBlock(stream, items);
    CString text;
    if (SelectedItem())
      text = SelectedItem()->strText;
    else
      for (const SKWEntry* item : items) text += item->strText + u"\r\n";
    // Opened only when the block and the text are both ready, so a failure in building them leaves
    // the clipboard untouched.
    if (!clipboard->Open(true)) return;
    // Closes on each way out from here, exceptions included; other programs can't open the
    // clipboard while it is held.
    const auto close = plat::MakeScopeExit([&] { clipboard->Close(); });
    clipboard->SetClipboardData(VXClipboardManager::eFormatKeywords, stream, kKWCurrentClipboardHeader);
    clipboard->SetClipboardText(text);
  } catch (...) {
    KWCurrentLogException(__LINE__);
  }
}

void CRKControlKWCurrent::Paste() {
  if (IsReadOnly() || !m_pOwner) return;
  try {
    // Holding Ctrl skips the question and adds to the existing keywords, just like the answer
    // kPasteKeepAnswer, which also stands in when there are no resources to ask with.
    if (!VXGUIKeyboard::CTRLPressed()) {
      CRKResManager* resources = CRKResManager::Instance();
      const int answer =
          resources ? resources->ShowTaskDialog(kPasteMessage, this, CRKResManager::kButtonCancel) : kPasteKeepAnswer;
      // A question closed without a choice must not take the files' keywords away.
      if (answer == IDCANCEL) return;
      if (answer != kPasteKeepAnswer) m_pOwner->RemoveAllKeywords();
    }
    PasteFromClipboard();
  } catch (...) {
    KWCurrentLogException(__LINE__);
  }
}

// Paste is the caller and has checked m_pOwner, which is used here without a test; it also catches
// and logs what this method throws.
void CRKControlKWCurrent::PasteFromClipboard() {
  VXClipboardManager* clipboard = KWCurrentClipboard();
  if (!clipboard) return;
  // The application's own format wins over plain text. Once it is present the text is not tried,
  // even if the block turns out damaged or empty.
  if (clipboard->IsFormatAvailable(VXClipboardManager::eFormatKeywords)) {
    CRKMemFile stream(false, kKWCurrentStreamGrowth, kKWCurrentStreamGrowth);
    DWORD header = 0;
    std::vector<CString> texts;
    // Any program can place a block under the format: a damaged one adds nothing.
    if (!clipboard->GetClipboardData(VXClipboardManager::eFormatKeywords, stream, header) ||
        !ReadKeywordBlock(stream, texts)) {
      KWCurrentLog(u"The keyword block on the clipboard is damaged.", __LINE__);
      ::MessageBeep(MB_OK);
      return;
    }
    // Each text of the block is one keyword and gets its own call, while plain text below goes
    // over in a single call with false as the second argument.
    for (const CString& text : texts) m_pOwner->AddKeywords(text, true, nullptr);
    return;
  }
  CString text;
  if (!clipboard->IsFormatAvailable(CF_UNICODETEXT) || !clipboard->PasteText(text)) return;
  // The question comes only if there is a comma. On yes "a,b;c" becomes "a;b;c"; on another
  // answer, or without resources, the commas stay part of the text.
  if (text.Find(u',') >= 0) {
    CRKResManager* resources = CRKResManager::Instance();
    if (resources && resources->ShowTaskDialog(kPasteCommaMessage, this,
                                               CRKResManager::kButtonYes | CRKResManager::kButtonNo) ==
                         kKWCurrentDialogYes)
      text.Replace(u",", u";");
  }
  m_pOwner->AddKeywords(text, false, nullptr);
}
