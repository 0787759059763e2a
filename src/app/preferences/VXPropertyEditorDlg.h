#pragma once
// VXPropertyEditorDlg: the resizable modal editor of a caller's property
// containers in a property grid (VXPropertyXTPGrid). The dialog edits
// working copies of the containers, made as it opens; OK writes them back
// into the caller's containers (an in-place edit still open is committed
// first), Cancel leaves those as they were. Apply and Defaults (each shown
// when the caller asks for it) tell the owner window - the dialog's owner,
// or its parent when it has none - with the registered message
// "VXPropertyEditorDlg::Msg": wParam kCodeApply or kCodeDefaults, lParam
// the address of an SNotify record valid during the call. An owner reads
// the working copies through the record's dialog.
//
// The dialog keeps, per user under the settings name the caller gives,
// the help pane's height ("propedtdlg.hh."), the divider ("propedtdlg.div."),
// which group headings are open ("propedtdlg.cas." name "." heading) and
// its placement ("propedtdlg.wp.", the 44-byte placement record).
//
// GUI thread only. Error rule: a template that cannot be made ends DoModal
// with -1, the caller's containers untouched; a missing or wrongly sized
// placement is ignored; nothing throws.
#include <memory>
#include <vector>

#include "base/VXPropertyHandler.h"
#include "src/app/controls/RKDialogBase.h"

class VXPIP;
class VXPropertyXTPGrid;

class VXPropertyEditorDlg : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 612;
  static constexpr int kIDGrid = 1000;
  static constexpr int kIDPlaceholder = 1004;
  static constexpr int kIDApply = 4;
  static constexpr int kIDDefaults = 1008;
  static constexpr WPARAM kCodeApply = 0;
  static constexpr WPARAM kCodeDefaults = 1;
  static constexpr int kDefaultHelpHeight = 80;
  static constexpr int kMinHelpHeight = 20;
  static constexpr int kMaxHelpHeight = 200;
  static constexpr int kMinSize = 300;
  static constexpr const char16_t* kHelpHeightPrefix = u"propedtdlg.hh.";
  static constexpr const char16_t* kDividerPrefix = u"propedtdlg.div.";
  static constexpr const char16_t* kHeadingPrefix = u"propedtdlg.cas.";
  static constexpr const char16_t* kPlacementPrefix = u"propedtdlg.wp.";

  // What every notice carries.
  struct SNotify {
    VXPropertyEditorDlg* pDialog = nullptr;
    LPARAM userValue = 0;
  };

  // The caller's list of containers (not a copy) must outlive the dialog:
  // OK reads it again, since an owner's Apply may have replaced the
  // containers in it. The image strip, when given, is copied into the grid
  // as the dialog opens.
  VXPropertyEditorDlg(const CString& strSettingsName, const CString& strCaption,
                      const VXPropertyHandler::CContainerArray& sources, bool bShowApply, bool bShowDefaults,
                      CWnd* pParent, LPARAM userValue = 0, const VXPIP* pImageStrip = nullptr);
  VXPropertyEditorDlg(const CString&, const CString&, VXPropertyHandler::CContainerArray&&, bool, bool, CWnd*,
                      LPARAM = 0, const VXPIP* = nullptr) = delete;
  ~VXPropertyEditorDlg() override;

  static UINT NotifyMessage();
  // The heading's key: prefix, settings name, "." and the heading's caption.
  static CString HeadingKey(const CString& strSettingsName, const CString& strCaption);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void LoadWindowPlacement() override;
  void StoreWindowPlacement() override;

  VXPropertyXTPGrid* GetGrid() const { return m_pGrid.get(); }
  // The working copies, one per source container in the same order.
  const VXPropertyHandler::CContainerArray& GetEditedContainers() const { return m_edited; }
  LPARAM GetUserValue() const { return m_userValue; }

  void OnApply();
  void OnDefaults();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT NotifyOwner(WPARAM code);
  void PlaceButtons();
  void RestoreHeadings();
  void StoreLayout();
  std::vector<VXPropertyContainer*> EditedList() const;

  CString m_strSettingsName;
  CString m_strCaption;
  const VXPropertyHandler::CContainerArray* m_pSources;  // the caller's list
  std::vector<std::unique_ptr<VXPropertyContainer>> m_copies;
  VXPropertyHandler::CContainerArray m_edited;
  bool m_bShowApply;
  bool m_bShowDefaults;
  LPARAM m_userValue;
  const VXPIP* m_pImageStrip;
  std::unique_ptr<VXPropertyXTPGrid> m_pGrid;
};
