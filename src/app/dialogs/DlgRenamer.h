#pragma once
// CDlgRenamer: the modal batch renamer. The user picks or builds a rename
// preset (a named, ordered list of steps), watches the new name of one
// file as a sample, previews the run for all files and runs it. The naming
// itself is the renamer's (CRenamer, owned here): it loads and stores the
// presets and the counter, sorts the files, builds the names and renames,
// moves or copies on disk and in the catalogue. The dialog edits the
// presets, asks for project codes before a run and drives the renamer with
// a progress window.
//
// Until the step editors, the step selector and the result list come, Add
// step offers the kinds in a plain drop-down list, Edit opens nothing, and
// Preview and Run say their counts in a task dialog.
//
// Rules that always hold:
// - the copy and move steps stay at the end of a preset, the move step
//   first, at most one of it;
// - every change written into a preset sets m_bModified, the choice of a
//   sort definition and the default presets made for an empty list
//   included; the presets are stored on close only then, the counter (as
//   its spins show it) always;
// - no sample runs while a preview or run is under way;
// - a real run ends the dialog with IDOK after its results were shown,
//   also when it ended early (a cancel, a failure among the file
//   operations): its records hold the old paths, so they are never offered
//   to a second run;
// - an empty file list ends DoModal with IDCANCEL before a window is made,
//   and stores nothing.
//
// GUI thread only. Error rule: whatever a preview or run throws is logged
// with the source "DlgRenamer" and the dialog goes on with the records as
// the renamer left them; nothing throws out of the dialog.
#include <memory>
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "src/app/dialogs/Renamer.h"
#include "src/app/markup/MarkupListCtrl.h"
#include "ui/AfxCmn.h"
#include "ui/AfxCtrls.h"
#include "ui/ToolkitControls.h"
#include "win32/WinString.h"

class CRKProgressDialog;

// One kind of rename step: its code, its category (0-7, the card colour)
// and flags (0x01 at most once in a preset, any of 0x1E: it has an editor).
struct SRenamerStepKind {
  int nKind;
  int nCategory;
  DWORD dwFlags;
};

class CDlgRenamer : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1293;
  static constexpr int kIDPresets = 1110, kIDPresetAdd = 1066, kIDPresetDelete = 1067, kIDSort = 1030,
                       kIDSequence = 1008, kIDSequenceSpin = 1036, kIDStep = 1011, kIDStepSpin = 1039,
                       kIDSteps = 1119, kIDStepAdd = 1118, kIDStepEdit = 1048, kIDStepUp = 1049, kIDStepDown = 1050,
                       kIDStepDelete = 1051, kIDSampleSource = 1104, kIDSampleResult = 1105, kIDPreview = 1117;
  static constexpr UINT_PTR kSampleTimer = 1;
  static constexpr UINT kTypingDelay = 500;
  static constexpr DWORD kKindOnce = 0x01, kKindEditable = 0x1E;
  static constexpr const char16_t* kKeyLastPreset = u"dlg.renamer.lastpreset";
  static constexpr const char16_t* kKeyPlacement = u"dlg.renamer.wp";

  // The step kinds in the order the step list offers them.
  static const std::vector<SRenamerStepKind>& StepKinds();
  // Null for a kind the table lacks.
  static const SRenamerStepKind* FindStepKind(int nKind);
  // The card colour of a kind: its category's, #efefef for an unknown kind.
  static COLORREF StepKindColor(int nKind);
  // The steps in their lasting order: the move step (only the last of
  // several) after all others, the copy steps after it, each group in its
  // order.
  static void ReorderSteps(std::vector<CRenamer::SOperation>& steps);

  // The step list: cards of markup; a double-click edits, Insert adds and
  // Delete deletes the selected step.
  class CLB : public CMarkupListCtrl {
   protected:
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()
  };

  // The files in the caller's order (file id and full path each).
  CDlgRenamer(const std::vector<CRenamer::SFileRec>& files, CWnd* pParent);
  ~CDlgRenamer() override;

  BOOL OnInitDialog() override;
  // IDOK after a run, IDCANCEL otherwise; IDCANCEL at once for no files.
  INT_PTR DoModal() override;

  const CRenamer::SPreset& GetCurrentPreset() const { return m_currentPreset; }
  CRenamer& GetRenamer() { return m_renamer; }
  bool IsModified() const { return m_bModified; }
  // The records of the last preview or run.
  const std::vector<CRenamer::SFileRec>& GetFiles() const { return m_files; }

  // The dialog whose modal loop runs now; null when none.
  static CDlgRenamer* OpenForTesting();
  // How often the sample was computed since the dialog opened.
  int SampleRunsForTesting() const { return m_nSampleRuns; }
  // The progress callback throws once the file operations reached this
  // record (from 0); -1: never.
  void ThrowAtFileForTesting(int nIndex) { m_nThrowAtFile = nIndex; }

 protected:
  void OnPresetAdd();
  void OnPresetDelete();
  void OnPresetSelected();
  void OnSortSelected();
  void OnStepAdd();
  void OnStepEdit();
  void OnStepUp();
  void OnStepDown();
  void OnStepDelete();
  void OnPreview();
  void OnOK() override;
  void OnTypingChanged();
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  void OnUpdatePresetDelete(CCmdUI* pCmdUI);
  void OnUpdateStepEdit(CCmdUI* pCmdUI);
  void OnUpdateStepUp(CCmdUI* pCmdUI);
  void OnUpdateStepDown(CCmdUI* pCmdUI);
  void OnUpdateStepDelete(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  // ---- start
  void TakeControls();
  void SetSpins();
  void SetAnchors();
  void MakeDefaultPresets(CString& strSelect);
  void FillSortDefinitions();
  // ---- presets
  void SelectPresetByID(const CString& strID);
  void WriteBackCurrentPreset();
  CString Text(const char16_t* pszKey) const;
  // ---- steps
  int SelectedStep() const;
  const CRenamer::SOperation* SelectedOperation() const;
  // The kind the user picks among those the preset may still take; 0: none.
  int ChooseStepKind();
  bool MayAddKind(int nKind) const;
  void StepsChanged(const CString& strSelectID, int nSelectIndex);
  // The step at nSelect selected (below 0: the one selected now), clamped.
  void RebuildStepList(int nSelect = -1);
  CString StepCard(const CRenamer::SOperation& step) const;
  CString StepParameters(const CRenamer::SOperation& step) const;
  void StartSampleTimer();
  // ---- runs
  // False when a project-code prompt was cancelled: nothing ran.
  bool RunProcedure(bool bPreview, bool bSample);
  // The renamer's counter start and step from the spins.
  void TakeSpins();
  bool AskProjectCodes();
  void RunSample();
  void RunWithProgress(bool bPreview);
  void OpenProgress();
  void CloseProgress();
  static bool ProgressCallback(const CRenamer::SCallbackData* pData);
  bool OnProgress(const CRenamer::SCallbackData& data);
  // The stand-in of the result list: the counts in a task dialog.
  void ShowResults(bool bRun);

  std::vector<CRenamer::SFileRec> m_files;
  std::vector<CRenamer::SFileRec> m_givenFiles;
  CRenamer m_renamer;
  CRenamer::SPreset m_currentPreset;
  std::unique_ptr<CRKProgressDialog> m_progress;
  bool m_bModified = false;
  // The sample runs now (its run has no progress and asks nothing).
  bool m_bSample = false;
  // A preview or run is under way.
  bool m_bRunning = false;
  CString m_strSampleSource;

  CComboBox m_wndPresets;
  CComboBox m_wndSort;
  CSpinButtonCtrl m_wndSequenceSpin;
  CSpinButtonCtrl m_wndStepSpin;
  CLB m_wndSteps;
  CXTPButton m_btnPresetAdd, m_btnPresetDelete, m_btnStepAdd, m_btnStepEdit, m_btnStepUp, m_btnStepDown,
      m_btnStepDelete, m_btnPreview;

  int m_nSampleRuns = 0;
  int m_nThrowAtFile = -1;
};
