#pragma once
// CRKControlKeywords: the tag row of the keywords section, bound to the
// metadata store's keywords tag, hosting the keywords window
// (CRKControlKeywordsWnd) below its label. It loads the window's list from
// the chosen files, writes the list's additions and removals into the
// container's display values, and gives the list to templates and takes
// it from them.
//
// Writing a repeatable tag gives each changed entry its verb: a keyword to
// set (0x800) or to remove (0x1000); entries left alone are not written,
// so that the files keep their own keywords. A tag of one value takes the
// first entry, unless that is a synonym.
//
// User-interface thread only. Error rule: StoreValue answers false when
// the row was not changed and true when it wrote; nothing throws.
#include <memory>

#include "src/app/mdpanel/RKMBControl.h"

class CRKControlKeywordsWnd;

class CRKControlKeywords : public CRKMBControl {
 public:
  static constexpr int kControlID = 1;
  // The template item of the keywords.
  static constexpr int kTemplateKeywords = 50;

  explicit CRKControlKeywords(CRKControlPanel* pPanel, int nControlID = kControlID);
  ~CRKControlKeywords() override;

  CRKControlKeywordsWnd* GetWnd() const { return m_pWnd.get(); }
  // Makes the window as a child of the panel once the panel has one.
  bool CreateWnd();

  // ---- overrides, in slot order
  void OnAppEvent(const SAppEvent& event) override;
  void Layout() override;
  CSize GetLineSize() override;
  void LoadValue() override;
  bool StoreValue() override;
  bool ToTemplate(VXMDTemplate* pTemplate) override;
  bool FromTemplate(VXMDTemplate* pTemplate) override;
  void DrawBackground(CDC* pDC) override;
  bool BeginEdit() override;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 private:
  std::unique_ptr<CRKControlKeywordsWnd> m_pWnd;
};
