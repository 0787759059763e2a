#pragma once
// CViewPaneFileWndContainerRelations: what the versions pane and the stacks
// pane share around their relations strip (CRelationsThumbWnd, control id
// 1000), each in its own mode: the strip made as a visible child with the
// pane's forced options and empty text, sized to the pane, given the focus
// and told of application events; its options stored with the workspace
// and when the pane goes; its current file shown in the database view's
// preview pane as a chosen file; the strip emptied; the title with the
// number of files of the set. Which files the strip shows is the panes'
// own (ViewPaneFileWndContainerVersions.h, ViewPaneFileWndContainerStacks.h).
//
// GUI thread only. Error rule: without a strip window, a container or a
// preview pane these steps do nothing; nothing here fails.
#include <memory>
#include <vector>

#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"
#include "win32/WinString.h"

class CRelationsThumbWnd;

class CViewPaneFileWndContainerRelations : public CViewPaneFileWndContainerBase {
 public:
  static constexpr UINT kIDStrip = 1000;
  // A strip option the pane sets whatever the strip stored.
  struct SStripOption {
    int nProperty;
    bool bOn;
  };

  ~CViewPaneFileWndContainerRelations() override;

  CRelationsThumbWnd* GetStrip() const { return m_pStrip.get(); }
  // The pane's caption followed by the count in parentheses for two files
  // or more, the count in the user's number format.
  static CString TitleFor(const CString& strTitle, size_t nFiles);

  void StoreLayout() override;
  // Settings changed: an immediate full redraw.
  void Reload() override;
  int OnAppEvent(const SAppEvent& event) override;

 protected:
  // The strip's mode, the resource ids of the pane's caption and of its
  // empty text, the options forced on creation.
  CViewPaneFileWndContainerRelations(UINT nPaneID, UINT nMode, const char16_t* pszTitleID,
                                     const char16_t* pszEmptyTextID, std::vector<SStripOption> options);

  UINT HostedControlID() const override { return 0; }
  void CreateHosted() override;
  // The container's focused file, 0 without a container.
  UINT FocusedFileId() const;
  // The strip shows the files, captions relative to the reference file.
  void ShowSet(const std::vector<UINT>& fileIds, UINT nReferenceFile);
  // No items, no reference, laid out again from the start.
  void EmptyStrip();
  // The strip's empty text from a resource id.
  void SetEmptyText(const char16_t* pszTextID);
  void SetTitle(const CString& strTitle);
  CString PlainTitle() const;
  static CString ResourceString(const char16_t* pszID);

  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnDestroy();
  // "VXThumbWndMsg" from the strip: wParam 0, a new current item.
  LRESULT OnThumbWndMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<CRelationsThumbWnd> m_pStrip;
  const char16_t* const m_pszTitleID;
  const char16_t* const m_pszEmptyTextID;
  const std::vector<SStripOption> m_options;
};
