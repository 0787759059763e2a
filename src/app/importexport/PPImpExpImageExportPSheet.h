#pragma once
// CPPImpExpImageExportPSheet: the modal sheet in which the image export
// module lets the user edit its presets before a run: eleven pages behind a
// list navigator, the first choosing the preset being edited (the current
// preset), the others editing one group of its options each.
//
// Collecting (ApplyPages) writes every page that has a window into a copy
// of the preset, and, when all agree, stores the copy through the manager
// and copies its options into the preset; pages never shown keep the
// preset's values.
//
// Closing with OK collects the pages into the current preset and stores
// it, and DoModal then stores the same options as the module's unnamed
// preset (the last used settings); GetResultName names the preset to run.
// Closing with Cancel collects and stores nothing: what the user throws
// away stays thrown away, and what was stored before (a preset left for
// another, the preset manager) stays as it was.
//
// The sheet keeps its placement ("psheets.base.wp.dlg.impexp.imageexporter")
// and the index of the page shown last ("dlg.impexp.batch.lastpage"); it
// always opens on the first page.
//
// GUI thread only. Error rule: nothing throws; without a current preset
// nothing is collected and the result name stays empty.
#include <array>
#include <memory>
#include <vector>

#include "src/app/controls/RKPropertySheetBase.h"
#include "src/app/importexport/RKIEImageExport.h"
#include "win32/WinString.h"

class CPPImpExpImageExportBase;
class CPPImpExpImageExportPresets;
class CRKIEManager;
class VXResManager;

class CPPImpExpImageExportPSheet : public CRKPropertySheetBase {
 public:
  using SMyPreset = CRKIEImageExport::SMyPreset;
  static constexpr int kPageCount = 11;
  enum EPage : int {
    ePagePresets = 0,
    ePageDims = 1,
    ePageFormat = 2,
    ePageOutput = 3,
    ePageCanvas = 4,
    ePageBorders = 5,
    ePageText = 6,
    ePageImgOverlays = 7,
    ePageEffects = 8,
    ePageMD = 9,
    ePagePreview = 10,
  };
  static constexpr const char16_t* kPlacementKey = u"dlg.impexp.imageexporter";
  static constexpr const char16_t* kLastPageKey = u"dlg.impexp.batch.lastpage";
  static constexpr int kListTheme = 7;
  static constexpr int kListWidth = 200;

  // The manager stores the presets; source and file ids are the caller's
  // and outlive the sheet (either may be null).
  CPPImpExpImageExportPSheet(CRKIEManager* pManager, const SExecutionContext* pSource,
                             const std::vector<UINT>* pFileIds, CWnd* pParentWnd);
  ~CPPImpExpImageExportPSheet() override;

  // Runs the sheet; after IDOK the options went into the unnamed preset too.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  // Commands go on as a plain dialog's; the pages' own reach them directly.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  SMyPreset* GetCurrentPreset() const;
  const std::vector<UINT>* GetSourceFiles() const { return m_pFileIds; }
  const SExecutionContext* GetSource() const { return m_pSource; }
  CRKIEManager* GetManager() const { return m_pManager; }
  VXResManager* GetResManager() const;
  CPPImpExpImageExportBase* GetExportPage(int nIndex) const;

  // The current preset changed: the caption, then every page with a window reloads.
  void OnPresetChanged();
  // Every page with a window into a copy of the preset; see above.
  bool ApplyPages(SMyPreset* pPreset, bool bStore);
  void NotifyUnitChange(float fOldResolution, int nOldUnit, int nOldResolutionUnit, int nNewUnit,
                        int nNewResolutionUnit, float fNewResolution);

  // After DoModal: the preset to run (empty: the unnamed one) and the
  // options stored as the unnamed preset (null after Cancel).
  const CString& GetResultName() const { return m_strResultName; }
  const SMyPreset* GetResultPreset() const { return m_pResultPreset.get(); }

  // The sheet's caption for a preset of the name.
  static CString MakeCaption(const CString& strPresetName);

 protected:
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CRKIEManager* m_pManager;
  const SExecutionContext* m_pSource;
  const std::vector<UINT>* m_pFileIds;
  std::array<std::unique_ptr<CPPImpExpImageExportBase>, kPageCount> m_pages;
  std::unique_ptr<SMyPreset> m_pResultPreset;
  CString m_strResultName;
};
