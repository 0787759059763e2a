#pragma once
// CDlgGroupDataPreview: the modal preview of a data-driven definition's
// categories. A worker (CDlgGroupDataPreviewDelegate) runs the engine's
// grouper over the calling dialog's levels while the bar (1245) moves;
// then the tree (1001) shows the computed categories under an empty root,
// each as "name (files)", coloured by its depth, and the text (1005) the
// number of categories. The button (IDCANCEL) reads "btn_cancel" while the
// worker runs and "btn_close" afterwards. Nothing is written.
//
// Threads: the cancel flag is an atomic the window thread sets and the
// grouper's continue callback reads; the worker's result stays the
// worker's until it has ended, then the dialog takes it over (moved,
// never shared). Cancelling or closing waits for the worker before the
// window goes; the worker releases its thread's database connection.
//
// GUI thread only (the delegate's Invoke runs on its own). Error rule: a
// failed or cancelled run shows an empty tree and zero categories; an
// exception on the worker is logged and counts as a failure.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "base/VXDelegate.h"
#include "engine/catalog/VXDataGrouper.h"
#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCmn.h"
#include "ui/AfxCtrls.h"
#include "ui/XTPTreeCtrl.h"

class CDlgGroupDataPreview;
class CRKEngine5;

class CDlgGroupDataPreviewDelegate : public VXDelegate {
 public:
  // The levels are the caller's and stay unchanged during a run; the
  // engine is the one open when the dialog started the run.
  CDlgGroupDataPreviewDelegate(HWND hDialog, CRKEngine5* pEngine, const std::vector<VXDataGrouper::SLevel>* pLevels);
  ~CDlgGroupDataPreviewDelegate() override;

  DWORD Invoke() override;
  // Any thread: the grouper stops at its next check.
  void Cancel();
  bool IsCancelled() const { return m_bCancel.load(); }
  // Before a run, on the window thread.
  void ResetCancel() { m_bCancel.store(false); }
  // The tree of the last run once the worker ended (null for none).
  std::unique_ptr<VXDataGrouperGroup> TakeResult();

 private:
  static bool ContinueCallback(VXDataGrouper::ECallbackMsg msg, ULONG_PTR userValue, UINT a, LONG b);

  const HWND m_hDialog;
  CRKEngine5* const m_pEngine;
  const std::vector<VXDataGrouper::SLevel>* m_pLevels;
  std::atomic<bool> m_bCancel{false};
  std::mutex m_lock;                    // guards m_pGrouper
  VXDataGrouper* m_pGrouper = nullptr;  // the run's, while it runs
  std::unique_ptr<VXDataGrouperGroup> m_pResult;
};

class CDlgGroupDataPreview : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1272;
  static constexpr int kIDTree = 1001, kIDText = 1005, kIDProgress = 1245;
  static constexpr UINT kMsgWorkerDone = WM_APP + 1;
  static constexpr const char16_t* kSettingsName = u"dlg.groupdata.preview";
  // Text colours of the tree's items by depth (1: below the root); deeper
  // ones take the tree's default colour.
  static constexpr int kColoredDepths = 9;
  static COLORREF DepthColor(int nDepth);

  CDlgGroupDataPreview(const std::vector<VXDataGrouper::SLevel>* pLevels, CWnd* pParent);
  ~CDlgGroupDataPreview() override;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override;

  bool IsRunning() const { return m_bRunning; }
  CXTPTreeCtrl& GetTree() { return m_tree; }
  const VXDataGrouperGroup* GetResult() const { return m_pResult.get(); }
  int GetInsertedCount() const { return m_nInserted; }
  CDlgGroupDataPreviewDelegate* GetWorker() const { return m_pWorker.get(); }
  // The preview whose modal run is going on, or null.
  static CDlgGroupDataPreview* RunningForTesting();
  // Fills the tree from a result made elsewhere.
  void FillTreeForTesting(std::unique_ptr<VXDataGrouperGroup> result);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnDestroy();
  LRESULT OnWorkerDone(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void StartWorker();
  void StopWorker();
  void FillTree();
  void AddGroup(const VXDataGrouperGroup& group, HTREEITEM hParent);
  CString DialogText(const char16_t* pszKey, const CString& strFallback) const;
  void SetButtonText(const char16_t* pszKey, const CString& strFallback);

  const std::vector<VXDataGrouper::SLevel>* m_pLevels;
  bool m_bRunning = false;
  std::unique_ptr<CDlgGroupDataPreviewDelegate> m_pWorker;
  std::unique_ptr<VXDataGrouperGroup> m_pResult;
  CXTPTreeCtrl m_tree;
  CProgressCtrl m_progress;
  int m_nInserted = 0;
  int m_nDepth = 0;
};
