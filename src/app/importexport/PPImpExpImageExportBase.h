#pragma once
// CPPImpExpImageExportBase: the base of the eleven pages of the image export
// sheet (PPImpExpImageExportPSheet.h). A page reads the sheet's current
// preset in LoadFromPreset and writes its controls into the preset it is
// handed in SaveToPreset (the sheet hands a copy, see ApplyPages). The
// page's enabling rules are update handlers, run before every message.
//
// Lengths are stored in the preset's unit (1 pixels, 10 centimetres, 20
// inches, 30 millimetres) and shown as whole numbers in pixels, with two
// decimals otherwise.
//
// Numbers are read strictly: a text that is no number in whole ("1O0",
// "", "12 cm") or out of range leaves the option as it is; the edit shows
// the stored value again and the page beeps, so a typo never turns into 0
// and then into a lower bound.
//
// The pages that take a file name (canvas, borders, image overlays) share
// the split button 1315: its click browses for an image file (45079), the
// insert-variable command (45077) opens the variable browser. A page with
// a second text of variables (the QR text) opens the browser for it too.
//
// GUI thread only. Error rule: nothing throws out of a page.
#include "src/app/importexport/RKIEImageExport.h"
#include "src/app/preferences/RKPropertyPageBase.h"
#include "ui/AfxCtrls.h"
#include "ui/ToolkitControls.h"
#include "win32/WinString.h"

class CPPImpExpImageExportPSheet;

class CPPImpExpImageExportBase : public CRKPropertyPageBase {
 public:
  using SMyPreset = CRKIEImageExport::SMyPreset;
  enum EUnit : int { eUnitPixels = 1, eUnitCentimeters = 10, eUnitInches = 20, eUnitMillimeters = 30 };
  enum : UINT {
    kIDBrowse = 1315,
    kCmdInsertVariable = 45077,
    kCmdBrowseFile = 45079,
  };
  static constexpr LONG kBrowseBitmap = 10;
  static constexpr DWORD kVariableContext = 3;
  static constexpr int kToolTipMarginsSetting = 2200;
  static constexpr const char16_t* kBaseDialogId = u"VXRMDLG_IMPEXP_BATCH_PPBASE";
  static constexpr const char16_t* kVarBrowserKey = u"dlg.varbrowser";

  CPPImpExpImageExportBase(UINT nTemplateID, VXResManager* pResManager, const CString& strResManagerID,
                           CPPImpExpImageExportPSheet* pSheet);
  ~CPPImpExpImageExportBase() override;

  // Subclasses call it first in theirs.
  BOOL OnInitDialog() override;

  // The controls from the sheet's current preset (nothing without one).
  virtual void LoadFromPreset() = 0;
  // The controls into the preset; false stops the sheet's collection.
  virtual bool SaveToPreset(SMyPreset* pPreset) = 0;
  virtual void OnUnitChange(float fOldResolution, int nOldUnit, int nOldResolutionUnit, int nNewUnit,
                            int nNewResolutionUnit, float fNewResolution);
  // The unit's name of the list "SHORTUNITS" or "UNITS"; empty for a unit
  // the list lacks.
  virtual CString GetUnitName(int nUnit, bool bShort);

  static void SetWindowInt(CWnd* pWnd, int nValue);
  static void SetWindowDouble(CWnd* pWnd, double dValue);
  // False, the value untouched, for a text that is not a number in whole
  // or lies out of the type's range.
  static bool GetWindowInt(CWnd* pEdit, int& nValue);
  static bool GetWindowDouble(CWnd* pEdit, double& dValue);

  CPPImpExpImageExportPSheet* GetSheet() const { return m_pSheet; }
  SMyPreset* GetCurrentPreset() const;
  // The current preset's unit; pixels without one.
  int GetCurrentUnit() const;

 protected:
  CWnd* Item(int nID) const;
  bool IsChecked(int nID) const;
  void SetChecked(int nID, bool bChecked);
  // The selected item's value; -1 without a selection.
  int SelectedValue(int nID) const;
  int SelectedIndex(int nID) const;
  void SelectValue(int nID, DWORD dwValue);
  CString ItemText(int nID) const;
  void SetItemText(int nID, const CString& text);
  // The length in the unit's form.
  void ShowLength(int nID, double dValue, int nUnit);
  // A number of the edit into the value; a text that does not convert
  // shows the value again, beeps and answers false.
  bool ReadDouble(int nID, double& dValue, bool bWhole);
  bool ReadFloat(int nID, float& fValue, bool bWhole);
  bool ReadInt(int nID, int& nValue);
  // A length in the unit; bCutPixels cuts a length in pixels to a whole one.
  bool ReadLength(int nID, float& fValue, int nUnit, bool bCutPixels);
  // The unit and resolution the page's length fields were filled in. A
  // change of unit answered Yes converts the preset's lengths, not the
  // fields of pages filled before: such a page fills itself again when it is
  // shown and leaves the preset's lengths alone when it is collected
  // unshown (it saved them on leaving).
  void RememberShownUnit(const SMyPreset& preset);
  bool ShowsUnitOf(const SMyPreset& preset) const;
  // A file name as shown (POSIX) and as stored.
  void ShowFileName(int nID, const CString& strStored);
  CString ReadFileName(int nID) const;
  // The text entry of the page's dialog data; empty when it has none.
  CString PageText(const CString& strID) const;
  // Selects the two alignment combos from the stored value.
  void SelectAlignment(int nHorizontalID, int nVerticalID, DWORD dwAlign);
  DWORD ReadAlignment(int nHorizontalID, int nVerticalID, DWORD dwAlign) const;

  // ---- the file name and its variables (canvas, borders, image overlays)
  // The split button 1315 with its bitmap; the edit the commands fill.
  void SetUpBrowseButton(int nEditID, const CString& strFolderKey);
  void OnBrowseFile();
  void OnInsertVariable();
  // The variable browser over the export's first file; the variable
  // chosen replaces the edit's selection.
  void InsertVariableInto(int nEditID);
  // The split button's icon (null until SetUpBrowseButton made it).
  HICON GetBrowseIcon() const { return m_hBrowseIcon; }
  // ----

  DECLARE_MESSAGE_MAP()

 private:
  int m_nShownUnit = eUnitPixels, m_nShownPerCm = 0;
  float m_fShownResolution = 0;
  CPPImpExpImageExportPSheet* m_pSheet;
  CXTPButton m_btnBrowse;
  HICON m_hBrowseIcon = nullptr;
  int m_nFileEditID = 0;
  CString m_strFolderKey;
};
