// The registered messages and the two constant tables of the main program
// (OrvidaStaticTables.h).
#include "src/app/application/OrvidaStaticTables.h"

#include <algorithm>
#include <array>

#include "ui/WinUser.h"
#include "win32/WinString.h"

namespace {

// The position is the link: the enum's value indexes this array and the array of numbers built
// from it, so a name must stand at its enumerator's place. A name too many does not compile, but
// one too few does and leaves a null pointer at the end. Windows gives the same number to every
// program in the session that registers the same string, so changing a spelling cuts the link to
// whoever else registers the old one.
constexpr std::array<LPCWSTR, static_cast<size_t>(EOrvidaMessage::eCount)> kStaticTablesMessageNames{
    u"CDlgScriptBaseMsg",
    u"CRKInlineEdit_Message",
    u"VXETWDlgExifToolDelMsg",
    u"DlgLoadScreen",
    u"CMBTMStatsDelMsg",
    u"CFilterRLIWndMsg",
    u"CRKChartWndDelegateMsg",
    u"CRKDXCacheManagerMsg",
    u"CRKDXWndMsg",
    u"CRKSlideShowWndMsg",
    u"CRKViewerWndMsg",
    u"CRKViewerWndContainerMsg",
    u"COrvidaCMainFrameRAM",
    u"COrvidaCMainFrameRDB",
    u"CRKOLGeoHTMLWndMsg",
    u"VXAnnoContainerBaseWndMsg",
    u"VXCoachWnd",
    u"CFileWndFindDelegateMsg",
    u"CVXPIPEffectControlWndMsg",
    u"VXPrintPreviewWndMsg",
    u"VXPrintQueueMsg",
    u"VXPropertyEditorDlg::Msg",
    u"CViewPaneCollectionsTreeCtrlMsg",
    u"CVPCTCtrlDelegateMsg",
    u"CDBTreeWndMsg",
    u"CViewPaneGroupTreeCtrlMsg",
    u"CTimelineWndMsg",
    u"CViewPaneTimelineCtrlMsg",
    u"CRKProgressDialogMsg",
    u"Orvida_VXFileGroup_Notify",
    u"VXImageSelectorPopupMsg",
    u"VXImageSelectorWndMsg",
    u"CRKControlBase_Msg",
    u"CRKControlPanelMsg",
    u"CRKControlIconsWndMsg",
    u"CDlgMetabaseTSDelMsg",
    u"CRKThesHierWndFilterBarMsg",
    u"CRKThesHierWndFilterResultWndMsg",
    u"CRKThesHierWndPanelMsg",
    u"CThesMgrWndTreeMsg",
    u"CRKInfoPopupMsg",
    u"VXThumbWndMsg",
    u"CSplitterTrackerWnd_Msg",
    u"CColorDisplayMsg",
    u"CFilterContainerPanelMsg",
    u"CFilterContainerWndDelegateMsg",
    u"CFilterContainerWndMsg",
    u"CRKCollectionTreeCtrlDelegateMsg",
    u"CRKGroupTreeCtrlMsg",
    u"CFPFVFileFormatDelegateMsg",
    u"CFPFVMDValuesDelegateMsg",
    u"CWWBDelegateMsg",
};

using StaticTablesNumbers = std::array<UINT, kStaticTablesMessageNames.size()>;

// Registered at the first call; a function-local static, so that a user's
// static initialiser in another unit finds the numbers already made.
const StaticTablesNumbers& StaticTablesMessageNumbers() {
  // The lambda runs once, even when several threads make the first call together; later calls only
  // read the finished array.
  static const StaticTablesNumbers numbers = [] {
    StaticTablesNumbers made{};
    // Both arrays have the same length by their type, so the number at index i belongs to the name
    // at index i. RegisterWindowMessageW answers 0 when it fails, and that 0 is stored as it is.
    std::transform(kStaticTablesMessageNames.begin(), kStaticTablesMessageNames.end(), made.begin(),
                   [](LPCWSTR name) { return ::RegisterWindowMessageW(name); });
    return made;
  }();
  return numbers;
}

// Every message is registered before main runs.
[[maybe_unused]] const StaticTablesNumbers& kStaticTablesRegistered = StaticTablesMessageNumbers();

// The rows are not in the order of their ids, so an id is no index: id 1 stands at index 6, after
// the operators and brackets. Ids are unique here, but texts are not: 20 and 21 both carry
// "@Collection", and only the id tells them apart.
constexpr SFormulaToken kStaticTablesTokens[] = {
    {0, u"@All", 0, u"\"@All\"", u"tt_all"},
    {9, u"AND", 0, u"AND", u"tt_and"},
    {10, u"OR", 0, u"OR", u"tt_or"},
    {11, u"NOT", 0, u"NOT", u"tt_not"},
    {12, u"(", 0, u"(", u""},
    {13, u")", 0, u")", u""},
    {1, u"@Category", 2, u"\"@Category[????]\"", u"tt_cat"},
    {2, u"@CatNoRecurse", 2, u"\"@CatNoRecurse[????]\"", u"tt_catnr"},
    {3, u"@CatDistinct", 2, u"\"@CatDistinct[????]\"", u"tt_catdist"},
    {14, u"@Unassigned", 2, u"\"@Unassigned\"", u"tt_unassigned"},
    {15, u"@UnCategorized", 2, u"\"@UnCategorized\"", u"tt_uncat"},
    {16, u"@Builder", 2, u"\"@Interactive\"", u"tt_inter"},
    {18, u"@Rating", 3, u"\"@Rating[????]\"", u"tt_rating"},
    {19, u"@Label", 3, u"\"@Label[????]\"", u"tt_label"},
    {20, u"@Collection", 3, u"\"@Collection[????]\"", u"tt_col"},
    {21, u"@Collection", 3, u"\"@Collection[????]\"", u"tt_col"},
    {4, u"@Folder", 1, u"\"@Folder[????]\"", u"tt_folder"},
    {5, u"@RFolder", 1, u"\"@RFolder[????]\"", u"tt_rfolder"},
    {6, u"@FolderRegExp", 1, u"\"@FolderRegExp[????]\"", u"tt_folderregexp"},
    {7, u"@RFolderRegExp", 1, u"\"@RFolderRegExp[????]\"", u"tt_rfolderregexp"},
    {8, u"@FileRegExp", 12, u"\"@FileRegExp[????]\"", u"tt_fileregexp"},
};

// Each row holds a name, an id, then width and height in millimetres and again in inches: A4 is
// 210 by 297 and 8.3 by 11.7. Names may share an id, and the order then matters, because a search
// by id stops at the first: 521 yields "5x8" with 127 by 203, not "13x20" with 130 by 200. Width
// is not always the shorter side, as "33x28" shows.
constexpr SPaperSize kStaticTablesPapers[] = {
    {u"", 0, 0, 0, 0, 0},
    {u"A0", 10, 841, 1189, 33.1f, 46.8f},
    {u"A1", 20, 594, 841, 23.4f, 33.1f},
    {u"A2", 30, 420, 594, 16.5f, 23.4f},
    {u"A3", 40, 297, 420, 11.7f, 16.5f},
    {u"A3+ (Super B)", 41, 330, 483, 13, 19},
    {u"A4", 50, 210, 297, 8.3f, 11.7f},
    {u"A5", 60, 148, 210, 5.8f, 8.3f},
    {u"A6", 70, 105, 148, 4.1f, 5.8f},
    {u"A7", 80, 74, 105, 2.9f, 4.1f},
    {u"A8", 90, 52, 74, 2, 2.9f},
    {u"A9", 100, 37, 52, 1.5f, 2},
    {u"A10", 110, 26, 37, 1, 1.5f},
    {u"Letter", 200, 216, 279, 8.5f, 11},
    {u"8.5x11", 200, 216, 279, 8.5f, 11},
    {u"Ledger", 210, 279, 432, 11, 17},
    {u"9x13", 500, 89, 127, 3.5f, 5},
    // The inch name of 5 by 8 inches, beside its centimetre name "13x20";
    // under 9x13's id and size a template asking for 5x8 would print on
    // a 3.5 by 5 inch sheet.
    {u"5x8", 521, 127, 203, 5, 8},
    {u"10x15", 510, 102, 152, 4, 6},
    {u"13x18", 520, 127, 178, 5, 7},
    {u"5x7", 520, 127, 178, 5, 7},
    {u"13x20", 521, 130, 200, 5, 8},
    {u"15x20", 530, 152, 203, 6, 8},
    {u"6x8", 530, 152, 203, 6, 8},
    {u"15x23", 531, 150, 230, 6, 9},
    {u"6x9", 531, 150, 230, 6, 9},
    {u"18x18", 540, 180, 180, 7, 7},
    {u"7x7", 540, 180, 180, 7, 7},
    {u"18x24", 541, 178, 240, 7, 9.5f},
    {u"20x25", 550, 203, 254, 8, 10},
    {u"8x10", 550, 203, 254, 8, 10},
    {u"20x30", 560, 203, 305, 8, 12},
    {u"8x12", 560, 203, 305, 8, 12},
    {u"21x21", 565, 210, 210, 8.3f, 8.3f},
    {u"24x30", 570, 240, 305, 9.5f, 12},
    {u"28x36", 580, 279, 356, 11, 14},
    {u"30x30", 590, 300, 300, 12, 12},
    {u"12x12", 590, 300, 300, 12, 12},
    {u"33x28", 5910, 330, 280, 13, 11},
    {u"13x11", 5910, 330, 280, 13, 11},
    {u"ANSIC", 220, 432, 559, 17, 22},
    {u"ANSID", 230, 559, 864, 22, 34},
    {u"ANSIE", 240, 864, 1118, 34, 44},
    {u"Legal", 300, 216, 356, 8.5f, 14},
    {u"Junior Legal", 310, 127, 203, 5, 8},
    {u"CD Case Insert", 320, 120, 120, 4.7f, 4.7f},
    {u"BusinessCard UK", 400, 55, 85, 2.2f, 3.3f},
    {u"BusinessCard US", 410, 51, 89, 2, 3.5f},
    {u"BusinessCard Japan", 420, 55, 91, 2.2f, 3.6f},
};

// Row is deduced from a span, so a caller passes FormulaTokens() or PaperSizes(); a bare array
// would not match the parameter. The pointer returned leads into the caller's table and lives as
// long as that table.
template <typename Row, typename Match>
const Row* StaticTablesFirst(std::span<const Row> rows, Match match) {
  const auto found = std::find_if(rows.begin(), rows.end(), match);
  // The end iterator must not be dereferenced, so a search without a match becomes null here.
  return found == rows.end() ? nullptr : &*found;
}

}  // namespace

// A value outside the table, eCount included, makes at() throw std::out_of_range instead of
// reading past the end.
UINT OrvidaRegisteredMessage(EOrvidaMessage message) {
  // Asking the function, not the reference above, keeps this usable from another unit's static
  // initialiser, which may run before that reference is set.
  return StaticTablesMessageNumbers().at(static_cast<size_t>(message));
}

// Reads the constant names alone, so it registers nothing; the range check is the same as for the
// number.
LPCWSTR OrvidaRegisteredMessageName(EOrvidaMessage message) {
  return kStaticTablesMessageNames.at(static_cast<size_t>(message));
}

std::span<const SFormulaToken> FormulaTokens() { return kStaticTablesTokens; }

// Null for an id without a row, such as 17; callers must test the result.
const SFormulaToken* FindFormulaToken(int nItemID) {
  return StaticTablesFirst(FormulaTokens(), [nItemID](const SFormulaToken& row) { return row.nItemID == nItemID; });
}

std::span<const SPaperSize> PaperSizes() { return kStaticTablesPapers; }

// Case does not count: "a4" finds the A4 row. Names that share an id still give their own rows, so
// "13x20" gets its 130 by 200 here.
const SPaperSize* FindPaperSize(LPCWSTR lpszName) {
  if (!lpszName) return nullptr;
  // Built once before the search, so the rows are compared without a new copy each time.
  const CString name(lpszName);
  return StaticTablesFirst(PaperSizes(), [&name](const SPaperSize& row) { return name.CompareNoCase(row.lpszName) == 0; });
}

// Id 200 gives "Letter", never "8.5x11", so going from name to id and back can change the name. Id
// 0 is a row too: it gives a non-null pointer with all sizes zero, which a caller that divides by
// a size must expect.
const SPaperSize* FindPaperSize(int nPaperID) {
  return StaticTablesFirst(PaperSizes(), [nPaperID](const SPaperSize& row) { return row.nPaperID == nPaperID; });
}
