#pragma once
// CRKResManager: the main program's one resource manager, the library's
// VXResManager with what the program's windows need of it: resource
// messages shown as the program's task dialogs with placeholder values,
// engine error codes as the runtime-error message, the formatting words of
// the base library taken from the resource file after each load, the tree
// strip of bitmap 6 in two sizes, and the modal flag that tells the main
// frame's timers and the progress dialog that a message or a modal dialog
// is up.
//
// Instance may be called from any thread (its construction is the
// compiler's thread-safe initialisation of a function-local static); every
// other call runs on the user-interface thread. The object lives until the
// process ends.
//
// Error rule: failures are logged in the manager's log and answered with
// the call's failure value (false, or 2 for a message that is not shown);
// no call throws.
#include <map>
#include <memory>
#include <vector>

#include "resources/VXResManager.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CWnd;
class CXTPCommandBar;
class CXTPCommandBars;
class CXTPControls;
class CXTPImageManager;
class CXTPTaskDialog;
class VXPIP;

// The values a caller gives one showing of a resource message.
class CRKTaskDialogParams {
 public:
  // flags: the message's verification check box shows only with this bit.
  static constexpr DWORD kVerification = 1;
  // flags: this block's expanded information and footer replace the message's.
  static constexpr DWORD kExpandedInfo = 2;
  static constexpr DWORD kFooter = 4;

  // Escaped for markup unless raw: a file name must show as it is, not as
  // markup. A key already set keeps its first value.
  void SetParam(const CString& key, const CString& value, bool raw = false);
  // The number in the user's default locale without decimals.
  void SetParamInt(const CString& key, __int64 value);
  void SetParamUInt(const CString& key, unsigned __int64 value);
  // As SetParamUInt, enclosed as "[%s]".
  void SetParamUIntBracketed(const CString& key, unsigned __int64 value);
  bool HasParam(const CString& key) const { return m_params.count(key) != 0; }
  // The text with each placeholder of the block that stands in it replaced
  // by its value, in one pass over the text: an inserted value is never
  // scanned again, so a value holding another key stays as it is. A text
  // shown without markup takes the values SetParam escaped as they were
  // given, so "Tom & Jerry" does not show as "Tom &amp; Jerry".
  CString Substitute(const CString& text, bool markup = true) const;

  DWORD m_dwFlags = 0;
  CString m_strExpandedInfo;
  CString m_strFooter;
  // Key = the placeholder with its braces ("{0}", "{err}").
  std::map<CString, CString> m_params;
  // The values of m_params that SetParam escaped, as they were given.
  std::map<CString, CString> m_plainParams;
  // In: -1 keeps the message's default, 0 or 1 sets the box. Out: 1 when
  // the box was left checked, else 0.
  int m_nVerificationState = -1;
};

class CRKResManager : public VXResManager {
 public:
  // The buttons of ShowTaskDialog and TaskDialog, a bit set; the answers
  // are the Windows dialog ids (IDOK 1, IDCANCEL 2, IDRETRY 4, IDYES 6,
  // IDNO 7, IDCLOSE 8) or a command link's id of the message (1001 ...).
  static constexpr UINT kButtonOK = 1, kButtonCancel = 2, kButtonYes = 4, kButtonNo = 8, kButtonRetry = 16,
                        kButtonClose = 32;
  // Engine codes that are no error to show.
  static constexpr DWORD kErrorSuccess = 10001, kErrorSilent = 10010;

  // The name callers of the message arguments know the block by.
  using SMsgArgs = CRKTaskDialogParams;

  static CRKResManager* Instance();
  ~CRKResManager() override;
  CRKResManager(const CRKResManager&) = delete;
  CRKResManager& operator=(const CRKResManager&) = delete;

  // The library's load, then the formatting words and the tree strip.
  bool Load(const CString& strFile, CString& strError, bool bKeepBitmaps) override;

  // A resource message in the caller's dialog: the chosen button's id; 2
  // when the message is unknown (nothing shown), the dialog is null or the
  // run fails. The modal flag is set for the whole run.
  int TaskDialog(const CString& strID, UINT nButtons, CXTPTaskDialog* pDialog, CRKTaskDialogParams* pParams,
                 bool bRelativePosition, bool bAlternative, int nWidth);
  // TaskDialog on a program task dialog of the parent (the thread's main
  // window when null), neither relative nor with the alternative texts.
  int ShowTaskDialog(const CString& strID, CWnd* pParent, UINT nButtons, CRKTaskDialogParams* pParams = nullptr,
                     int nWidth = 0);
  // "VXR_MSG_ERR_RUNTIME" with OK for an engine error code; 1 without a
  // dialog for 10001 and 10010.
  int ShowErrorMessage(DWORD nCode, CRKTaskDialogParams* pParams = nullptr, CWnd* pParent = nullptr);
  // "VXR_ERRMSG_<code - 10000>", else "VXR_ERRMSG_GENERIC", else a plain
  // English text with the code.
  CString GetErrorMessage(DWORD nCode) const;

  // Markup names pictures by number: 100 is an empty picture, the sets of
  // bitmaps 48, 50, 51, 49 and 52 follow under 101-206 in the kit's global
  // image manager. A set whose bitmap is missing is logged and left out;
  // false only when the registration itself fails.
  bool RegisterMarkupBitmaps();
  // One markup picture cut from its strip: 102-111, 113-147 and 149-182;
  // false for any other id (the first id of each set included).
  bool GetStripImage(int nID, VXPIP& image) const;

  // The first count pictures of the bitmap under the command ids in the
  // image manager: normal, disabled and checked grey when asked, hot and
  // pressed in colour. False for an unknown bitmap or one narrower than
  // count pictures.
  bool AddImageStrip(CXTPImageManager* pImages, LONG nBitmapID, bool bGrey, const UINT* pIDs, int nCount) const;

  // ---- the command bars (RKResManagerCommandBars.cpp)
  // Every resource command with a picture gets its icon in three sizes
  // (its strip at 50, 75 and 100 %) in the kit's global image manager, and
  // the 50 % one in the command bars' own, grey when asked (hot in
  // colour). nMenuSize is the menu icon size the user chose: above 16 the
  // bars use large icons of that size and pop-ups stay at 16. Commands of
  // one strip share one load and scaling. False when the walk failed.
  bool RegisterIcons(CXTPCommandBars* pCommandBars, bool bGrey, int nMenuSize = 16);
  // One colour label's swatch: its colour, or none (a grey frame).
  struct SLabelSwatch {
    COLORREF color = COLORREF(0);
    bool hasColor = false;
  };
  static constexpr UINT kFirstLabelCommand = 45552, kLastLabelCommand = 45581;
  // The swatches of the open database's label definitions (none without a
  // database) under commands 45552-45581.
  bool RegisterLabelBitmaps();
  // The swatches 16 and 32 pixels wide for the first 30 labels, in order,
  // under commands 45552-45581; the icons of those commands go first.
  bool RegisterLabelBitmaps(const std::vector<SLabelSwatch>& labels);
  // The command help of the resources as tool tip and status text of
  // every control of every bar, into the pop-ups at any depth.
  void UpdateToolTips(CXTPCommandBars* pCommandBars);
  void SetControlHelp(CXTPControls* pControls);
  // The bar's buttons from the menu's commands in menu order, without the
  // script placeholder; a missing menu is logged and leaves the bar empty.
  // True in every case.
  bool LoadToolBar(LONG nMenuID, CXTPCommandBar* pBar);
  // The bar's controls from the menu (the controls it had go), without the
  // script placeholder. True in every case; failures are logged.
  bool LoadMenuBar(LONG nMenuID, CXTPCommandBar* pBar);
  // The menu's hot keys become the command bars' accelerators; a menu
  // without hot keys changes nothing and is no failure.
  bool RegisterAccelerators(CXTPCommandBars* pCommandBars, LONG nMenuID);
  // ----

  // Every command the resource menus mark as hideable is hidden in the
  // command bars: menus show it only when expanded in full. The recursive
  // step walks one node depth-first.
  bool RegisterHideableCommands(CXTPCommandBars* pCommandBars);
  void RegisterHideableCommand(CXTPCommandBars* pCommandBars, const VXRMMenuItemBase* pNode);

  // A context menu of the resources through the command bars (the given
  // ones; the main frame's once it has them), at the screen point, owned
  // by the owner, without the commands to remove and without the script
  // placeholder 45233, where the script items of the context key go once
  // the script manager exists. True when the command bars report the menu
  // tracked; false without a main window, command bars or the menu.
  using VXResManager::TrackPopupMenu;
  bool TrackPopupMenu(LONG nMenuID, CXTPCommandBars* pCommandBars, const std::vector<LONG>* pRemove, UINT nFlags,
                      CWnd* pOwner, DWORD nScriptContext, int x, int y);
  // Right-button tracking, nothing removed, the main window as owner.
  bool TrackPopupMenu(LONG nMenuID, int x, int y, CXTPCommandBars* pCommandBars, DWORD nScriptContext);
  static constexpr LONG kScriptPlaceholder = 45233;

  // A message is at least 500 logical pixels wide at the desktop's density.
  static int ScaledTaskDialogWidth(int nRequested, int nPixelsPerInch);

  bool IsModal() const { return m_bModal; }
  void SetModal(bool bModal) { m_bModal = bModal; }
  // Index 0 the half-size strip, 1 the full one (bitmap 6 as loaded).
  VXPIP* TreeStrip(bool bLarge) const { return m_treeStrips[bLarge ? 1 : 0].get(); }

 private:
  CRKResManager();
  void LoadFormattingTerms();
  void LoadTreeStrip();
  void LogMenuError(const char16_t* format, LONG nMenuID);
  bool SetUpTaskDialog(CXTPTaskDialog& dialog, const VXRMMessageTable::SMessage& message, UINT nButtons,
                       const CRKTaskDialogParams* pParams, bool bRelativePosition, bool bAlternative, int nWidth);
  int RunTaskDialog(const CString& strID, UINT nButtons, CXTPTaskDialog& dialog, CRKTaskDialogParams* pParams,
                    bool bRelativePosition, bool bAlternative, int nWidth);

  std::unique_ptr<VXPIP> m_treeStrips[2];
  bool m_bModal = false;
};
