#pragma once
// CPPPrefsPropertyBase: a preference page that is one property grid over
// the page's source containers. The grid (id 1000) takes the place of the
// placeholder static 1004 and grows with the sheet; it edits working
// copies, so nothing reaches the source before Apply or OK. Apply and OK
// copy the working copies onto the source (Commit); Cancel after an Apply
// puts the source back as it was when the page was first shown (Revert);
// a page never shown touches nothing. Both copy values into the source's
// own property objects, which stay valid for whoever else shows them. The
// defaults button (1132) sets every property whose schema has a default
// back to it.
//
// The grid's help height ("appprefs.hh." + layout name, 80 by default,
// used within 20..200), its divider ("appprefs.div." + name, 0.5) and each
// expanded category ("appprefs.cas." + name + "." + caption, true; a
// collapsed one has no key) are kept per user and machine and come back
// with the next sheet.
//
// Ownership: the source containers are the caller's and must outlive the
// page's window; the page owns the copies from its first display to its
// destroy. The GUI thread only. Error rule: as CPPPrefsBase's.
#include <memory>
#include <vector>

#include "base/VXPropertyHandler.h"
#include "src/app/preferences/PPPrefsBase.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"

class VXPropertyContainer;

class CPPPrefsPropertyBase : public CPPPrefsBase {
 public:
  static constexpr UINT kPlaceholderID = 1004;
  static constexpr UINT kGridID = 1000;
  static constexpr UINT kDefaultsButtonID = 1132;
  static constexpr int kHelpHeightDefault = 80;
  static constexpr int kHelpHeightLowest = 20;
  static constexpr int kHelpHeightHighest = 200;
  static constexpr double kDividerDefault = 0.5;
  static constexpr const char16_t* kHelpHeightKey = u"appprefs.hh.";
  static constexpr const char16_t* kDividerKey = u"appprefs.div.";
  static constexpr const char16_t* kCategoryKey = u"appprefs.cas.";

  // With the program's resource manager; tool tips and command updates on.
  CPPPrefsPropertyBase(UINT nTemplateID, const CString& strResManagerID, const CString& strLayoutName,
                       VXPropertyHandler::CContainerArray* pSource, CWnd* pParent = nullptr);
  ~CPPPrefsPropertyBase() override;

  // The grid over the placeholder, with the stored help height and divider.
  virtual void CreateGrid();
  // A backup and a working copy of each source container, in order.
  virtual void CopyContainers();
  // Working copy i onto source container i; pages extend it to store and
  // announce their settings.
  virtual void Commit(bool bClosing);
  // Backup i onto source container i.
  virtual void Revert();
  // Every property with a schema default gets it; the sheet's Apply comes on.
  virtual void ResetToDefaults();
  // Hears every grid notification after the base; its answer is the message's.
  virtual int OnGridNotify(int nCode, CXTPPropertyGridItem* pItem);

  BOOL Apply(bool bClosing) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;

  // The help height, divider and categories into the settings store; and
  // the categories' states back from it.
  void StoreLayout();
  void RestoreCategoryStates();

  VXPropertyXTPGrid& GetGrid() { return m_wndGrid; }
  const CString& GetLayoutName() const { return m_strLayoutName; }
  bool WasApplied() const { return m_bApplied; }

 protected:
  LRESULT OnGridNotifyMessage(WPARAM wParam, LPARAM lParam);
  void OnDefaultsClicked();
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

  CString m_strLayoutName;
  VXPropertyXTPGrid m_wndGrid;
  std::vector<std::unique_ptr<VXPropertyContainer>> m_working;
  std::vector<std::unique_ptr<VXPropertyContainer>> m_backups;
  VXPropertyHandler::CContainerArray* m_pSource;
  bool m_bApplied = false;

 private:
  std::vector<VXPropertyContainer*> WorkingCopies() const;
  void LoadGrid();
  CString CategoryKey(const CString& strCaption) const;
};
