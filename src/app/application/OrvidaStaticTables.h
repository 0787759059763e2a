#pragma once
// The main program's objects that exist before main runs: the registered
// window messages through which its windows and workers talk, the tokens
// of the category formula editor and the paper sizes of print templates.
//
// Every message of the table is registered once, by a static initialiser
// of OrvidaStaticTables.cpp, under its exact name; a class takes its
// number from OrvidaRegisteredMessage, never registers the name again.
// The numbers are the same in every window and thread of the process and
// stay valid for the whole run.
//
// The tables are read-only arrays, iterated from the first row to the
// last; the look-ups answer the first matching row or null. Any thread may
// read them.
#include <span>

#include "win32/WinTypes.h"

// The program's registered messages, in the order of their table.
enum class EOrvidaMessage : int {
  eCDlgScriptBaseMsg,
  eCRKInlineEditMessage,
  eVXETWDlgExifToolDelMsg,
  eDlgLoadScreen,
  eCMBTMStatsDelMsg,
  eCFilterRLIWndMsg,
  eCRKChartWndDelegateMsg,
  eCRKDXCacheManagerMsg,
  eCRKDXWndMsg,
  eCRKSlideShowWndMsg,
  eCRKViewerWndMsg,
  eCRKViewerWndContainerMsg,
  eCOrvidaCMainFrameRAM,
  eCOrvidaCMainFrameRDB,
  eCRKOLGeoHTMLWndMsg,
  eVXAnnoContainerBaseWndMsg,
  eVXCoachWnd,
  eCFileWndFindDelegateMsg,
  eCVXPIPEffectControlWndMsg,
  eVXPrintPreviewWndMsg,
  eVXPrintQueueMsg,
  eVXPropertyEditorDlgMsg,
  eCViewPaneCollectionsTreeCtrlMsg,
  eCVPCTCtrlDelegateMsg,
  eCDBTreeWndMsg,
  eCViewPaneGroupTreeCtrlMsg,
  eCTimelineWndMsg,
  eCViewPaneTimelineCtrlMsg,
  eCRKProgressDialogMsg,
  eOrvidaVXFileGroupNotify,
  eVXImageSelectorPopupMsg,
  eVXImageSelectorWndMsg,
  eCRKControlBaseMsg,
  eCRKControlPanelMsg,
  eCRKControlIconsWndMsg,
  eCDlgMetabaseTSDelMsg,
  eCRKThesHierWndFilterBarMsg,
  eCRKThesHierWndFilterResultWndMsg,
  eCRKThesHierWndPanelMsg,
  eCThesMgrWndTreeMsg,
  eCRKInfoPopupMsg,
  eVXThumbWndMsg,
  eCSplitterTrackerWndMsg,
  eCColorDisplayMsg,
  eCFilterContainerPanelMsg,
  eCFilterContainerWndDelegateMsg,
  eCFilterContainerWndMsg,
  eCRKCollectionTreeCtrlDelegateMsg,
  eCRKGroupTreeCtrlMsg,
  eCFPFVFileFormatDelegateMsg,
  eCFPFVMDValuesDelegateMsg,
  eCWWBDelegateMsg,
  eCount
};

// The number the message was registered with.
UINT OrvidaRegisteredMessage(EOrvidaMessage message);
// The name it was registered under.
LPCWSTR OrvidaRegisteredMessageName(EOrvidaMessage message);

// One link item of the formula editor's token panel: a click inserts the
// insertion text (quotes included; "[????]" is the argument to type).
struct SFormulaToken {
  int nItemID;
  LPCWSTR lpszCaption;
  int nImage;
  LPCWSTR lpszInsert;
  // Empty: the item has no tool tip.
  LPCWSTR lpszToolTipKey;
};
std::span<const SFormulaToken> FormulaTokens();
// The row of the clicked item's id.
const SFormulaToken* FindFormulaToken(int nItemID);

// A paper size of the print templates; several names share an id (a size
// named in centimetres and in inches).
struct SPaperSize {
  LPCWSTR lpszName;
  int nPaperID;
  float fWidthMM, fHeightMM;
  float fWidthInch, fHeightInch;
};
std::span<const SPaperSize> PaperSizes();
// The first row of the name, compared without regard to case.
const SPaperSize* FindPaperSize(LPCWSTR lpszName);
// The first row of the id.
const SPaperSize* FindPaperSize(int nPaperID);
