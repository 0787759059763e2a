#pragma once
// CDlgNewDB: the modal dialog that asks for what the engine needs to create
// a new, empty database: its file, the edge length of the thumbnails it
// stores and an optional password. It creates nothing: the main frame's
// new-database command runs it and, after IDOK, hands GetFileName,
// GetPassword and GetThumbnailSize to the engine's create.
//
// What always holds:
// - An existing file is named only after the user answered Yes to the
//   question about it; any other answer keeps the dialog open.
// - OK needs a file with a name of its own before the extension (a folder
//   alone is no file) and, when a password is typed, the same password
//   typed again (case counts), so a typo never locks the user out.
// - Paths are shown and typed in their POSIX form (ShownPath, TypedPath); a
//   name typed without a folder lies in the folder the dialog opened in. The
//   results are Windows paths, the file always ending in the database
//   extension.
// - The last size and folder are remembered per user and machine on OK;
//   Cancel stores nothing. Before a first OK the dialog opens in the
//   documents folder, without one in the home folder.
//
// CDlgNewDBThumbPreviewWnd: the companion window "show me" opens over the
// dialog: a dark square of the chosen thumbnail size that says what one
// thumbnail and a thousand of them take. The dialog owns it; a click or
// Escape closes its window and the next show-me opens it again.
//
// GUI thread only. Error rule: nothing throws; a template that cannot be
// made ends DoModal with -1; settings that cannot be read give their
// defaults; a missing resource text shows the resource manager's mark.
#include <memory>
#include <optional>

#include "src/app/controls/RKDialogBase.h"
#include "src/app/markup/MarkupStatic.h"
#include "ui/AfxCtrls.h"
#include "ui/ToolkitControls.h"
#include "win32/WinString.h"

class CCmdUI;

class CDlgNewDBThumbPreviewWnd : public CWnd {
 public:
  static constexpr int kInitialSize = 300, kInitialKB = 25;
  // The window's fill, its frame lightened and darkened from it by kFrameShade.
  static constexpr COLORREF kBackground = COLORREF(0x202020);
  static constexpr LONG kFrameShade = 32;

  // Opens the window, owned by the dialog, as a square of the size + 100
  // centred over the dialog's window (no corner left of or above the
  // screen's origin); false when it cannot be made.
  bool Open(CWnd* pDialog, int nSize);
  // The thumbnail edge and the KB one thumbnail takes; the window keeps its
  // top-left corner and becomes a square of the size + 50.
  void SetThumbSize(int nSize, int nKB);
  int GetThumbSize() const { return m_nSize; }
  int GetThumbKB() const { return m_nKB; }
  // The text the window draws now.
  CString TextForTesting() const { return BuildText(); }

 protected:
  void OnPaint();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()

 private:
  CString BuildText() const;

  int m_nSize = kInitialSize;
  int m_nKB = kInitialKB;
};

class CDlgNewDB : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 131;
  static constexpr int kIDHeader = 1002, kIDFile = 1003, kIDPassword = 1005, kIDPasswordAgain = 1006,
                       kIDPasswordInfo = 1007, kIDSize = 1013, kIDThumbInfo = 1015, kIDShowMe = 1016;
  // The header's picture, the explanations' (100: none) and the show-me icon.
  static constexpr LONG kHeaderImage = 101, kThumbInfoImage = 100, kPasswordInfoImage = 120;
  static constexpr int kShowMeImage = 159, kShowMeTheme = 7;
  static constexpr int kDefaultSize = 300;
  static constexpr const char16_t* kKeyLastSize = u"dialogs.newdb.lastsize";
  static constexpr const char16_t* kKeyLastFolder = u"dialogs.newdb.lastfolder";

  // The sizes offered, in order, with the KB one stored thumbnail takes.
  struct SThumbSize {
    int size;
    int kb;
  };
  static constexpr SThumbSize kThumbSizes[] = {{160, 8},  {200, 10},  {250, 15},  {300, 25},
                                               {350, 30}, {400, 40},  {450, 50},  {500, 60},
                                               {600, 90}, {800, 150}, {1000, 180}, {1200, 220}};
  // The row of the size; null for a size the table does not hold.
  static const SThumbSize* FindThumbSize(int nSize);

  CDlgNewDB();
  ~CDlgNewDB() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  const CString& GetFileName() const { return m_strFileName; }
  const CString& GetPassword() const { return m_strPassword; }
  int GetThumbnailSize() const { return m_nThumbnailSize; }
  // The dialog while it is open, else null; its preview window, null
  // before the first show-me.
  static CDlgNewDB* OpenForTesting() { return s_pOpen; }
  CDlgNewDBThumbPreviewWnd* PreviewForTesting() { return m_pPreview.get(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnDestroy();
  void OnShowMe();
  void OnHelpButton();
  void OnTextChanged();
  void OnUpdatePasswordAgain(CCmdUI* pCmdUI);
  void OnUpdateOK(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void SetUpFileEdit();
  void SetUpMarkups();
  void SetUpShowMe();
  void FillSizes();
  CString ControlText(int nID) const;
  bool PasswordsAgree() const;
  // The Windows path of the typed name with the database extension (see
  // the rules above); nothing for a name that names no file.
  std::optional<CString> TypedFileName() const;
  // Whether the user agrees to the file being named: it does not exist, or Yes.
  bool MayReplace(const CString& strFileName);
  // A refusal of OK: a beep and the focus in the control.
  void Refuse(int nID);
  int SelectedSize() const;

  CString m_strFileName;
  CString m_strPassword;
  int m_nThumbnailSize = kDefaultSize;
  // The folder the dialog opened in, in folder form (Windows).
  CString m_strLastFolder;
  CMarkupStatic m_wndHeader, m_wndThumbInfo, m_wndPasswordInfo;
  CXTPBrowseEdit m_wndFile;
  CXTPButton m_btnShowMe;
  CComboBox m_wndSize;
  HICON m_hShowMeIcon = nullptr;
  std::unique_ptr<CDlgNewDBThumbPreviewWnd> m_pPreview;
  static CDlgNewDB* s_pOpen;
};
