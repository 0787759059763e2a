// Property sheets of four template pages on the screen, offscreen: the
// order in which the pages hear OK, Apply, Cancel, a click on a tab and a
// page refusing to be left, against Windows' order as a table of call logs
// (pages never shown hear nothing, the modal sheet's owner is disabled
// while it runs); the Apply button following the pages' SetModified; a
// modeless sheet beside its enabled owner, its pages in the tab's page
// area, chosen by index and by page, and removing the active page showing
// its neighbour; the buttons each header flag gives, a page asking its
// made siblings, help reaching the active page, the title, and Cancel
// giving way to Close.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "qt/CommonWidgetsTesting.h"
#include "qt/ControlWidgetsTesting.h"
#include "qt/GuiProcess.h"
#include "qt/PropertySheetPages.h"
#include "ui/AfxPropSheet.h"
#include "ui/AfxRes.h"

using uiqttest::GuiProcess;

namespace {

constexpr UINT kPropertySheetFirstPage = 7401;

// Four pages with an edit each; the third is the largest.
void PropertySheetRegisterPages() {
  uiqttest::RegisterPropertySheetPages(
      kPropertySheetFirstPage, {{u"Alpha", 150, 90}, {u"Beta", 150, 90}, {u"Gamma", 190, 110}, {u"Delta", 150, 90}},
      WS_CHILD | WS_CAPTION);
}

// Records every callback as "<page letter>.<callback>".
class PropertySheetProbePage : public CPropertyPage {
 public:
  PropertySheetProbePage(int index, std::vector<std::string>* log)
      : CPropertyPage(kPropertySheetFirstPage + static_cast<UINT>(index)), m_name(1, static_cast<char>('A' + index)),
        m_log(log) {}
  bool refuseLeaving = false;

  BOOL OnInitDialog() override {
    Log("init");
    return CPropertyPage::OnInitDialog();
  }
  BOOL OnSetActive() override {
    Log("setactive");
    return CPropertyPage::OnSetActive();
  }
  BOOL OnKillActive() override {
    Log("killactive");
    return refuseLeaving ? FALSE : CPropertyPage::OnKillActive();
  }
  BOOL OnApply() override {
    Log("apply");
    return CPropertyPage::OnApply();
  }
  void OnOK() override { Log("ok"); }
  void OnCancel() override { Log("cancel"); }
  void OnReset() override {
    Log("reset");
    CPropertyPage::OnReset();
  }
  BOOL OnQueryCancel() override {
    Log("querycancel");
    return CPropertyPage::OnQueryCancel();
  }

 private:
  void Log(const char* call) { m_log->push_back(m_name + "." + call); }
  std::string m_name;
  std::vector<std::string>* m_log;
};

struct PropertySheetPages {
  std::vector<std::string> log;
  std::vector<std::unique_ptr<PropertySheetProbePage>> pages;
  PropertySheetPages() {
    for (int i = 0; i < 4; ++i) pages.push_back(std::make_unique<PropertySheetProbePage>(i, &log));
  }
  void AddTo(CPropertySheet& sheet) {
    for (auto& page : pages) sheet.AddPage(page.get());
  }
};

POINT PropertySheetCentre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A click of the pointer on the tab, as the user gives it; the loop running
// the sheet dispatches it.
void PropertySheetClickTab(HWND tabs, int tab) {
  const plat::ui::CommonWidgetForTesting shown = plat::ui::CommonWidgetOfWindowForTesting(tabs);
  ASSERT_LT(static_cast<size_t>(tab), shown.tabRects.size());
  uiqttest::ClickPropertySheetControl(tabs, PropertySheetCentre(shown.tabRects[static_cast<size_t>(tab)]));
}

// One step of a case: a click on a tab, a button, a page refusing or
// letting go, or a look at which page is active (logged "at <letter>", as
// the sheet and the tab bar on the screen both show it).
struct PropertySheetStep {
  enum Kind { ClickTab, Button, Refuse, LetGo, Active } kind;
  int arg = 0;
};

// Runs the steps inside its modal run, one for each message it posts
// itself, so what a step posts (a click's messages) is dispatched before
// the next step; each step follows a "/" in the log.
class PropertySheetScripted : public CPropertySheet {
 public:
  PropertySheetScripted(PropertySheetPages* pages, std::vector<PropertySheetStep> steps, CWnd* owner)
      : CPropertySheet(u"Settings", owner), m_pages(pages), m_steps(std::move(steps)) {}
  bool ownerDisabledWhileRunning = false;

 protected:
  BOOL OnInitDialog() override {
    const BOOL result = CPropertySheet::OnInitDialog();
    PostMessage(WM_APP + 31);
    return result;
  }
  LRESULT OnNextStep(WPARAM, LPARAM) {
    ownerDisabledWhileRunning = m_pParentWnd && !m_pParentWnd->IsWindowEnabled();
    if (m_next == m_steps.size()) {
      // A case that leaves the sheet open ends it here.
      EndDialog(-2);
      return 0;
    }
    m_pages->log.push_back("/");
    Run(m_steps[m_next++]);
    if (ContinueModal()) PostMessage(WM_APP + 31);
    return 0;
  }
  DECLARE_MESSAGE_MAP()

 private:
  void Run(const PropertySheetStep& step) {
    switch (step.kind) {
      case PropertySheetStep::ClickTab: PropertySheetClickTab(GetTabControl()->m_hWnd, step.arg); break;
      case PropertySheetStep::Button: PressButton(step.arg); break;
      case PropertySheetStep::Refuse: m_pages->pages[static_cast<size_t>(step.arg)]->refuseLeaving = true; break;
      case PropertySheetStep::LetGo: m_pages->pages[static_cast<size_t>(step.arg)]->refuseLeaving = false; break;
      case PropertySheetStep::Active: {
        const int shown = plat::ui::CommonWidgetOfWindowForTesting(GetTabControl()->m_hWnd).current;
        std::string at = std::string("at ") + static_cast<char>('A' + GetActiveIndex());
        if (shown != GetActiveIndex()) at += " but the tabs show " + std::to_string(shown);
        m_pages->log.push_back(at);
        break;
      }
    }
  }
  PropertySheetPages* m_pages;
  std::vector<PropertySheetStep> m_steps;
  size_t m_next = 0;
};

std::string PropertySheetJoined(const std::vector<std::string>& log) {
  std::string joined;
  for (const std::string& entry : log) joined += (joined.empty() ? "" : " ") + entry;
  return joined;
}

class PropertySheetOwner : public CWnd {};

// Answers its siblings' question with its own number and logs help.
class PropertySheetSiblingPage : public CPropertyPage {
 public:
  PropertySheetSiblingPage(int index, LRESULT answer, std::vector<std::string>* log)
      : CPropertyPage(kPropertySheetFirstPage + static_cast<UINT>(index)), m_answer(answer), m_log(log) {}

 protected:
  LRESULT OnQuerySiblings(WPARAM wParam, LPARAM) {
    m_log->push_back("asked " + std::to_string(wParam));
    return m_answer;
  }
  void OnHelp() { m_log->push_back("help " + std::to_string(m_answer)); }
  DECLARE_MESSAGE_MAP()

 private:
  LRESULT m_answer;
  std::vector<std::string>* m_log;
};

// The buttons present, from left to right.
std::vector<int> PropertySheetButtons(HWND sheet) {
  std::vector<std::pair<LONG, int>> placed;
  for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP})
    if (HWND button = ::GetDlgItem(sheet, id)) {
      RECT rect{};
      ::GetWindowRect(button, &rect);
      placed.emplace_back(rect.left, id);
    }
  std::sort(placed.begin(), placed.end());
  std::vector<int> ids;
  for (const auto& p : placed) ids.push_back(p.second);
  return ids;
}

}  // namespace

BEGIN_MESSAGE_MAP(PropertySheetSiblingPage, CPropertyPage)
ON_MESSAGE(PSM_QUERYSIBLINGS, OnQuerySiblings)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(PropertySheetScripted, CPropertySheet)
ON_MESSAGE(WM_APP + 31, OnNextStep)
END_MESSAGE_MAP()

TEST_F(GuiProcess, ThePagesHearTheButtonsAndTheTabsInWindowsOrder) {
  if (!StartGuiProcess()) return;
  PropertySheetRegisterPages();
  PropertySheetOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_CAPTION | WS_VISIBLE, CRect(20, 20, 420, 320), nullptr, 0));
  using S = PropertySheetStep;
  const S ok{S::Button, PSBTN_OK}, apply{S::Button, PSBTN_APPLYNOW}, cancel{S::Button, PSBTN_CANCEL};
  struct Case {
    const char* name;
    std::vector<S> steps;
    INT_PTR result;
    const char* log;
  };
  const Case cases[] = {
      {"OK at once", {ok}, IDOK, "A.init A.setactive / A.killactive A.apply A.ok"},
      {"a tab, then OK",
       {{S::ClickTab, 2}, ok},
       IDOK,
       "A.init A.setactive / A.killactive C.init C.setactive / C.killactive A.apply A.ok C.apply C.ok"},
      {"there and back, then Apply and Cancel",
       {{S::ClickTab, 1}, {S::ClickTab, 0}, apply, cancel},
       IDCANCEL,
       "A.init A.setactive / A.killactive B.init B.setactive / B.killactive A.setactive"
       " / A.killactive A.apply A.ok B.apply B.ok A.setactive"
       " / A.querycancel A.reset A.cancel B.reset B.cancel"},
      {"a page that refuses to be left keeps its tab and the sheet",
       {{S::ClickTab, 1}, {S::Refuse, 1}, {S::ClickTab, 3}, {S::Active}, ok, {S::Active}, {S::LetGo, 1}, ok},
       IDOK,
       "A.init A.setactive / A.killactive B.init B.setactive / / B.killactive / at B / B.killactive / at B /"
       " / B.killactive A.apply A.ok B.apply B.ok"},
  };
  for (const Case& c : cases) {
    PropertySheetPages pages;
    PropertySheetScripted sheet(&pages, c.steps, &owner);
    pages.AddTo(sheet);
    EXPECT_EQ(sheet.DoModal(), c.result) << c.name;
    EXPECT_EQ(PropertySheetJoined(pages.log), c.log) << c.name;
    EXPECT_TRUE(sheet.ownerDisabledWhileRunning) << c.name;
    EXPECT_TRUE(owner.IsWindowEnabled()) << c.name;
  }
  owner.DestroyWindow();
}

TEST_F(GuiProcess, TheApplyButtonIsEnabledWhileAnyPageIsModified) {
  if (!StartGuiProcess()) return;
  PropertySheetRegisterPages();
  PropertySheetPages pages;
  CPropertySheet sheet(u"Settings");
  pages.AddTo(sheet);
  ASSERT_TRUE(sheet.Create());
  ASSERT_TRUE(sheet.SetActivePage(1));
  ASSERT_TRUE(sheet.SetActivePage(2));
  const HWND applyButton = ::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW);
  ASSERT_NE(applyButton, nullptr);
  struct Step {
    int page;  // -1: the Apply button pressed
    BOOL modified;
    bool enabled;
  };
  const Step steps[] = {{0, TRUE, true},  {1, TRUE, true},  {0, FALSE, true}, {1, FALSE, false},
                        {2, TRUE, true},  {-1, 0, false},   {1, TRUE, true},  {1, TRUE, true},
                        {1, FALSE, false}};
  EXPECT_FALSE(::IsWindowEnabled(applyButton));
  int n = 0;
  for (const Step& s : steps) {
    if (s.page < 0)
      sheet.PressButton(PSBTN_APPLYNOW);
    else
      pages.pages[static_cast<size_t>(s.page)]->SetModified(s.modified);
    EXPECT_EQ(::IsWindowEnabled(applyButton) != FALSE, s.enabled) << "step " << n;
    EXPECT_EQ(plat::ui::WidgetOfWindowForTesting(applyButton).enabled, s.enabled) << "step " << n;
    ++n;
  }
  // The page never shown was not applied.
  for (const std::string& entry : pages.log) EXPECT_NE(entry.substr(0, 2), "D.") << entry;
  sheet.DestroyWindow();
}

TEST_F(GuiProcess, AModelessSheetShowsItsPagesInThePageAreaBesideItsOwnerAndRemovingTheActivePageShowsItsNeighbour) {
  if (!StartGuiProcess()) return;
  PropertySheetRegisterPages();
  PropertySheetOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_CAPTION | WS_VISIBLE, CRect(20, 20, 420, 320), nullptr, 0));
  PropertySheetPages pages;
  CPropertySheet sheet(u"Settings", &owner, 2);
  pages.AddTo(sheet);
  ASSERT_TRUE(sheet.Create(&owner));
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_TRUE(plat::ui::WidgetOfWindowForTesting(owner.m_hWnd).enabled);
  CTabCtrl* tabs = sheet.GetTabControl();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(plat::ui::CommonWidgetOfWindowForTesting(tabs->m_hWnd).tabs,
            (std::vector<std::u16string>{u"Alpha", u"Beta", u"Gamma", u"Delta"}));
  // The first page shown is the one asked for; the others were never made.
  EXPECT_EQ(sheet.GetActiveIndex(), 2);
  EXPECT_EQ(sheet.GetActivePage(), pages.pages[2].get());
  EXPECT_EQ(pages.pages[0]->m_hWnd, nullptr);
  EXPECT_EQ(pages.pages[2]->GetParent(), &sheet);

  // Every page fills the tab's page area, which holds the largest page.
  const auto pageArea = [&] {
    CRect area;
    tabs->GetClientRect(&area);
    tabs->AdjustRect(FALSE, &area);
    tabs->ClientToScreen(&area);
    return area;
  };
  CDialogTemplate largest;
  ASSERT_TRUE(largest.Load(MAKEINTRESOURCEW(kPropertySheetFirstPage + 2)));
  SIZE largestSize{};
  largest.GetSizeInPixels(&largestSize);
  EXPECT_EQ(pageArea().Size(), CSize(largestSize));

  // By index and by page: the chosen page shows in the area, the one left hides.
  struct Choice {
    int index;
    bool byPage;
  };
  for (const Choice& c : {Choice{0, false}, Choice{3, true}, Choice{1, false}}) {
    CPropertyPage* page = pages.pages[static_cast<size_t>(c.index)].get();
    const int before = sheet.GetActiveIndex();
    ASSERT_TRUE(c.byPage ? sheet.SetActivePage(page) : sheet.SetActivePage(c.index)) << c.index;
    EXPECT_EQ(sheet.GetActiveIndex(), c.index);
    EXPECT_EQ(plat::ui::CommonWidgetOfWindowForTesting(tabs->m_hWnd).current, c.index);
    CRect shown;
    page->GetWindowRect(&shown);
    EXPECT_EQ(shown, pageArea()) << c.index;
    EXPECT_TRUE(plat::ui::WidgetOfWindowForTesting(page->m_hWnd).visible) << c.index;
    EXPECT_FALSE(plat::ui::WidgetOfWindowForTesting(pages.pages[static_cast<size_t>(before)]->m_hWnd).visible);
  }
  EXPECT_FALSE(sheet.SetActivePage(4));

  // Removing the active page shows the next one, or the one before the last.
  struct Removal {
    int active;
    int removed;
    int activeAfter;
    std::vector<std::u16string> tabs;
  };
  const Removal removals[] = {{1, 1, 1, {u"Alpha", u"Gamma", u"Delta"}}, {2, 2, 1, {u"Alpha", u"Gamma"}}};
  CPropertyPage* const activeAfter[] = {pages.pages[2].get(), pages.pages[2].get()};
  for (size_t i = 0; i < 2; ++i) {
    const Removal& r = removals[i];
    ASSERT_TRUE(sheet.SetActivePage(r.active));
    CPropertyPage* removed = sheet.GetPage(r.removed);
    sheet.RemovePage(r.removed);
    EXPECT_EQ(removed->m_hWnd, nullptr) << i;
    EXPECT_EQ(sheet.GetPageCount(), static_cast<int>(r.tabs.size()));
    EXPECT_EQ(sheet.GetActiveIndex(), r.activeAfter) << i;
    EXPECT_EQ(sheet.GetActivePage(), activeAfter[i]) << i;
    EXPECT_EQ(plat::ui::CommonWidgetOfWindowForTesting(tabs->m_hWnd).tabs, r.tabs) << i;
    EXPECT_EQ(plat::ui::CommonWidgetOfWindowForTesting(tabs->m_hWnd).current, r.activeAfter) << i;
    EXPECT_TRUE(plat::ui::WidgetOfWindowForTesting(activeAfter[i]->m_hWnd).visible) << i;
  }

  // The owner stays usable; OK ends the modeless sheet by destroying it.
  EXPECT_TRUE(owner.IsWindowEnabled());
  pages.log.clear();
  sheet.PressButton(PSBTN_OK);
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(PropertySheetJoined(pages.log), "C.killactive A.apply A.ok C.apply C.ok");
  EXPECT_TRUE(owner.IsWindowEnabled());
  owner.DestroyWindow();
}

TEST_F(GuiProcess, TheSheetsButtonsFollowItsFlagsAndThePagesAskTheirSiblingsAndCloseTheWayBack) {
  if (!StartGuiProcess()) return;
  PropertySheetRegisterPages();
  struct Flags {
    DWORD flags;
    std::vector<int> buttons;
  };
  const Flags flagCases[] = {{0, {IDOK, IDCANCEL, ID_APPLY_NOW}},
                             {PSH_NOAPPLYNOW, {IDOK, IDCANCEL}},
                             {PSH_HASHELP, {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP}}};
  for (const Flags& f : flagCases) {
    PropertySheetPages pages;
    CPropertySheet sheet(u"Flags");
    pages.AddTo(sheet);
    sheet.m_psh.dwFlags = f.flags;
    ASSERT_TRUE(sheet.Create());
    EXPECT_EQ(PropertySheetButtons(sheet.m_hWnd), f.buttons) << f.flags;
    sheet.DestroyWindow();
  }

  std::vector<std::string> log;
  PropertySheetSiblingPage first(0, 0, &log), second(1, 7, &log), third(2, 9, &log);
  CPropertySheet sheet(u"Siblings");
  sheet.AddPage(&first);
  sheet.AddPage(&second);
  sheet.AddPage(&third);
  sheet.m_psh.dwFlags = PSH_HASHELP;
  ASSERT_TRUE(sheet.Create());
  // The third page was never made: it is not asked.
  ASSERT_TRUE(sheet.SetActivePage(&second));
  EXPECT_EQ(first.QuerySiblings(42, 0), 7);
  EXPECT_EQ(log, (std::vector<std::string>{"asked 42", "asked 42"}));
  log.clear();
  sheet.PressButton(PSBTN_HELP);
  EXPECT_EQ(log, (std::vector<std::string>{"help 7"}));

  sheet.SetTitle(u"Pictures", PSH_PROPTITLE);
  CString title;
  sheet.GetWindowText(title);
  EXPECT_EQ(std::u16string(title.GetString()), u"Properties for Pictures");

  // After CancelToClose, Cancel is greyed and no longer ends the sheet; OK reads Close.
  second.CancelToClose();
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(sheet.m_hWnd, IDCANCEL)));
  EXPECT_EQ(plat::ui::ControlWidgetOfWindowForTesting(::GetDlgItem(sheet.m_hWnd, IDOK)).text, u"Close");
  sheet.PressButton(PSBTN_CANCEL);
  EXPECT_NE(sheet.m_hWnd, nullptr);
  sheet.PressButton(PSBTN_OK);
  EXPECT_EQ(sheet.m_hWnd, nullptr);
}
