#pragma once
// CPSPrefs: the program's preference sheet, the one door to every
// preference. Its pages stand in a fixed table of 18 slots: the index a
// caller passes and the one "dlg.prefs.lastpage" keeps is a slot's index,
// whatever slots before it are empty. Slots 0 to 2 are there always, 3 to
// 17 only while a writable database is open; a slot whose page is not
// built stays empty, and an index of an empty slot counts as one out of
// range (the first page shows). The slots: 0 the application, 1 the ID
// plate, 2 the variables; 3 the database, 4 indexing, 5 file formats, 6
// geo, 7 and 8 metadata, 9 metadata templates, 10 the cache manager, 11
// relations, 12 sort, 13 the file window, 14 its info tip, 15 background,
// 16 the slide show, 17 attributes.
//
// It opens at the stored last page unless the caller named one; it keeps
// its placement ("psheets.base.wp." + "dlg.prefs.layout"); after OK with a
// page's refresh-after-OK flag it redraws the command bars, sends event 3
// once and redraws the main window; whenever a page set the reload flag and
// a database is still open it posts event 5, after Cancel too, because a
// page may have stored a change with Apply that still needs the reload.
//
// Ownership: the sheet owns its pages and deletes them with itself. The GUI
// thread only. Error rule: nothing throws; DoModal answers as the toolkit's.
#include <array>
#include <functional>
#include <memory>

#include "src/app/controls/RKPropertySheetBase.h"
#include "ui/XTPPropertySheet.h"

class CPPPrefsBase;

class CPSPrefs : public CRKPropertySheetBase {
 public:
  static constexpr int kPageCount = 18;
  // Slots 0 .. kAlwaysPresent - 1 need no database.
  static constexpr int kAlwaysPresent = 3;
  static constexpr const char16_t* kLastPageKey = u"dlg.prefs.lastpage";
  static constexpr const char16_t* kLayoutKey = u"dlg.prefs.layout";
  // The page area in dialog units.
  static constexpr int kPageWidthDlu = 420, kPageHeightDlu = 240;

  // The navigator: after the user's choice, the Apply button by the page.
  class CNav : public CXTPPropertyPageTabNavigator {
   public:
    void OnPageSelected(CXTPPropertyPage* pPage) override;
    // The selected tab's colour, else the first tab's, else the button face.
    COLORREF GetPageBackColor() override;
  };

  // Makes the page of a slot for the sheet; null leaves the slot empty.
  using PageMaker = std::function<CPPPrefsBase*(int nIndex, CPSPrefs* pSheet)>;
  // While it lives, the sheets make their pages with the test's maker.
  class PageMakerForTesting {
   public:
    explicit PageMakerForTesting(PageMaker maker);
    ~PageMakerForTesting();
    PageMakerForTesting(const PageMakerForTesting&) = delete;
    PageMakerForTesting& operator=(const PageMakerForTesting&) = delete;
  };

  // bKeepInitialPage: the caller's page shows, not the stored last one.
  CPSPrefs(LPCWSTR pszCaption, CWnd* pParentWnd, int nInitialPage, bool bKeepInitialPage);
  ~CPSPrefs() override;

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;

  // Event 3 now, the command bars redrawn and the main window repainted:
  // for pages that applied while the sheet stays open.
  static void NotifySettingsChanged();

  // The page of a slot; null for an empty slot.
  CPPPrefsBase* GetPrefsPage(int nIndex) const;
  // The slot of a page of the sheet (its position among the pages); -1 for none.
  int GetPrefsIndex(const CPropertyPage* pPage) const;

  // Set by pages during a run.
  bool m_bRefreshAfterOK = false;
  bool m_bReloadDatabase = false;

 protected:
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void CreateNavigator();
  void CreatePages();
  void ChooseFirstPage();
  void TellAfterOK();
  void TellReload();

  std::array<std::unique_ptr<CPPPrefsBase>, kPageCount> m_pages;
  bool m_bKeepInitialPage;
  int m_nInitialPage;
};
