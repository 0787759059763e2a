#pragma once
// CFPFVFileSize: the file size filter form (template 231,
// "VXRMDLG_FILTERPANEL_FILESIZE") and CFCPFileSize, its panel (panel id
// 1000, key "FS"), bound to the file size filter (CRKQueryFileSize, filter
// id 400) of the container's query: a lower and an upper bound in bytes,
// each 0 for none. The form writes the range mode only and keeps the
// tolerance of the other mode.
//
// User-interface thread only. Error rule: a bound that does not parse
// beeps and becomes 999 (the edit shows it); nothing throws.
#include "src/app/filterpanel/FilterContainerFormPanel.h"
#include "src/app/filterpanel/FilterContainerFormView.h"
#include "ui/AfxWin.h"

class CFPFVFileSize : public CFilterContainerFormView {
 public:
  static constexpr UINT kTemplateId = 231;
  static constexpr ULONGLONG kUnparsedBound = 999;
  enum EControl : int { eFrom = 1001, eTo = 1002 };

  explicit CFPFVFileSize(CFilterContainerPanel* panel);
  ~CFPFVFileSize() override;

  void LoadFromQuery() override;
  void ApplyToQuery() override;

  CEdit& FromEdit() { return m_from; }
  CEdit& ToEdit() { return m_to; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnEditChange();
  DECLARE_MESSAGE_MAP()

 private:
  ULONGLONG ReadBound(CEdit& edit);

  CEdit m_from;
  CEdit m_to;
  // On until the form is set up and first loaded, and while it writes its
  // edits itself.
  bool m_loading = true;
};

class CFCPFileSize : public CFilterContainerFormPanel {
 public:
  static constexpr int kPanelId = 1000;
  static constexpr int kFilterId = 400;

  explicit CFCPFileSize(CFilterContainerBase* container);

  CFPFVFileSize* GetFileSizeForm() const;

 protected:
  CFilterContainerFormView* NewForm() override;
};
