// The property page base and the preference pages' bases in a sheet of the
// program's on the offscreen platform, under a main frame whose folder
// tree's place records the context announcements: the application
// context's stack is as deep after the sheet as before it, however the
// sheet is used and closed, and each page announces its help context (0
// without one); the page's look (the paint manager's font or none, the
// caption, the tool-tip colours of the settings), its help command and
// the sheet's Apply button through SetSheetModified; a grid page over two
// containers commits on OK and Apply, puts the source back on Cancel
// after an Apply, leaves it alone when never shown and resets to the
// schemas' defaults; the grid takes the placeholder's place and grows with
// the sheet; its help height, divider and categories come back in the
// next sheet; its update handlers rule its controls at every message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "base/VXPropertySchema.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/controls/RKPropertySheetBase.h"
#include "src/app/preferences/PPPrefsBase.h"
#include "src/app/preferences/PPPrefsPropertyBase.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxPropSheet.h"
#include "ui/AfxRes.h"
#include "ui/DialogTemplate.h"
#include "ui/WidgetTesting.h"
#include "win32/Resource.h"
#include "win32/TextConv.h"

namespace {

// Each page class below is built on this one template, so PrefsRegisterTemplate has to run before
// a sheet creates a page; the PrefsRig constructor sees to that. Two pages differ only in the
// record id they are given.
constexpr UINT kPrefsPageTemplate = 31711;
constexpr UINT kPrefsLabelID = 1500;
// The contexts above this base value, + 1 and + 2, are pushed by the rig. The three stay distinct
// so that a test can tell which level of the stack it has come back to.
constexpr int kPrefsFrameContext = 0xF100100;
const char16_t* const kPrefsPageA = u"VXRMDLG_TEST_PREFS_A";
const char16_t* const kPrefsPageB = u"VXRMDLG_TEST_PREFS_B";
// No dialog record is added under this id, which is what makes a page built with it announce
// context 0.
const char16_t* const kPrefsPageNone = u"VXRMDLG_TEST_PREFS_UNKNOWN";

std::string PrefsUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

// A page of a placeholder (the grid's place), the defaults button and a
// label, in a font of its own.
void PrefsRegisterTemplate() {
  using plat::ui::DialogName;
  // The font named here is what the page's controls are expected to keep, while the page window
  // itself takes the paint manager's font. The look test compares the label's font handle with the
  // paint manager's to tell the two apart.
  plat::ui::DialogTemplate page(WS_CHILD | DS_CONTROL, 0, 0, 220, 150, u"Page");
  page.Font(9, u"DejaVu Sans");
  page.Control(DialogName::Ordinal(plat::ui::kDialogStaticAtom), DialogName::Text(u""),
               CPPPrefsPropertyBase::kPlaceholderID, 5, 5, 210, 110, WS_VISIBLE | SS_LEFT);
  page.Control(DialogName::Ordinal(plat::ui::kDialogButtonAtom), DialogName::Text(u"Defaults"),
               CPPPrefsPropertyBase::kDefaultsButtonID, 5, 125, 60, 14, WS_VISIBLE | BS_PUSHBUTTON);
  page.Control(DialogName::Ordinal(plat::ui::kDialogStaticAtom), DialogName::Text(u"Label"), kPrefsLabelID, 70, 125,
               60, 14, WS_VISIBLE | SS_LEFT);
  plat::RegisterResource(nullptr, kPrefsPageTemplate, RT_DIALOG, page.Bytes());
}

// For the id VXRMDLG_TEST_PREFS_A the record carries the help id HIDD_VXRMDLG_TEST_PREFS_A, from
// which HelpOf later gets its number. Both texts go into the XML unescaped, so they must not
// contain markup characters or quotes.
std::string PrefsDialogRecord(const char* id, const char* caption) {
  return std::string("<dialog resid=\"") + id + "\" helpid=\"HIDD_" + id + "\"><caption xml:lang=\"x-default\">" +
         caption + "</caption></dialog>";
}

// A preference page that records what it was told to apply.
class PrefsPlainPage : public CPPPrefsBase {
 public:
  explicit PrefsPlainPage(const CString& id) : CPPPrefsBase(kPrefsPageTemplate, CRKResManager::Instance(), id) {}
  // The base's Apply is not called; the argument is only noted, true when OK closes the sheet and
  // false for the Apply button. TRUE lets the sheet carry on, so a refused Apply is not covered
  // here.
  BOOL Apply(bool bClosing) override {
    applied.push_back(bClosing);
    return TRUE;
  }
  COLORREF TipBack() const { return m_wndToolTip.GetTipBkColor(); }
  COLORREF TipText() const { return m_wndToolTip.GetTipTextColor(); }
  std::vector<bool> applied;
};

// The sheet is opened with Create instead of being run modally, so the call returns while the
// sheet is up and the test can switch pages and press buttons itself.
class PrefsSheet : public CRKPropertySheetBase {
 public:
  PrefsSheet() : CRKPropertySheetBase(u"Preferences") {}
  bool Open(CWnd* parent) { return Create(parent) != FALSE; }
  bool ApplyEnabled() const {
    HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW);
    return apply && ::IsWindowEnabled(apply);
  }
};

// The program with the test's page records and its main frame; the
// frame's own views are gone, so that only the pages set contexts, and
// the frame has pushed two of its own, as its panes do.
struct PrefsRig {
  PrefsRig()
      : framed({}, {}, [](testsupport::ResourceFile& file) {
          // The records are appended to the section's existing text, so the program's own dialogs
          // stay available beside the three test records.
          file.Set("dialog_table", file.Section("dialog_table") + PrefsDialogRecord("VXRMDLG_TEST_PREFS_A", "First") +
                                       PrefsDialogRecord("VXRMDLG_TEST_PREFS_B", "Second") +
                                       PrefsDialogRecord("VXRMDLG_TEST_PREFS_GRID", "Grid"));
        }) {
    PrefsRegisterTemplate();
    ready = framed.ready;
    if (!ready) return;
    if (CWnd* view = framed.frame.GetActiveView()) view->DestroyWindow();
    // The listener keeps a pointer to this rig, so a rig must stay where it was constructed. Only
    // the parameter of context changes is kept, in the order of the announcements, and that order
    // is what the tests compare.
    framed.frame.SetAppEventListenerForTesting(appevents::Place::eFolderTree, [this](const SAppEvent& e) {
      if (e.m_nType == eAppEventContextChanged) announced.push_back(e.m_nParam);
    });
    // After these three calls the base + 2 is current, with base + 1 and the base below it. The
    // first test pops twice at its end and must get exactly those two back in that order.
    Context().SetContext(kPrefsFrameContext);
    Context().PushContext(kPrefsFrameContext + 1);
    Context().PushContext(kPrefsFrameContext + 2);
    // The frame's own three calls may have been announced too; they are dropped so that a test's
    // record begins with its first page.
    announced.clear();
  }
  COrvidaAppContext& Context() { return framed.program.App().AppContext(); }
  int HelpOf(const char16_t* id) {
    VXRMDialogData data;
    CRKResManager::Instance()->DialogLoad(id, data);
    return static_cast<int>(data.HelpID());
  }

  appevents::Framed framed;
  std::vector<int> announced;
  bool ready = false;
};

// Settings in two containers: "General" (a name with a default, a count
// without one, ten items to scroll by) and "Extra" (a note with a default).
struct PrefsSettings : VXPropertyHandler {
  // The second argument of AddTemplate is the property's id and the third its container: 0 becomes
  // "General" and 1 becomes "Extra". Count and the items get no default, which the reset case
  // relies on.
  PrefsSettings() {
    const auto name = AddTemplate(VXPropertySchema::TypeString, 1, 0, u"Name", 0, 0, u"", u"");
    AddTemplate(VXPropertySchema::TypeInteger, 2, 0, u"Count", 0, 0, u"", u"");
    // The ids run from 10 to 19, clear of 1 to 3 used by the named settings. The rows make the
    // grid long enough for the reset case to scroll it to top index 3.
    for (int i = 0; i < 10; ++i) {
      CString caption;
      caption.Format(u"Item %d", i);
      AddTemplate(VXPropertySchema::TypeInteger, 10 + i, 0, caption.GetString(), 0, 0, u"", u"");
    }
    const auto note = AddTemplate(VXPropertySchema::TypeString, 3, 1, u"Note", 0, 0, u"", u"");
    PrefsDefault(name, u"Anon");
    PrefsDefault(note, u"Plain");
    // The container names are more than captions: the grid shows them as its categories, and they
    // end the store keys for the open categories, such as appprefs.cas.test.General. Renaming one
    // means changing those keys in the tests.
    VXPGetPropertyContainer(0)->Name() = u"General";
    VXPGetPropertyContainer(1)->Name() = u"Extra";
    VXPGetProperty(1)->SetString(u"Alpha");
    VXPGetProperty(2)->SetInt(7);
    VXPGetProperty(3)->SetString(u"Red");
  }
  // The default is made by giving the value to a throwaway property of the same schema and passing
  // on that property's data, so it has the form the schema's own properties use.
  static void PrefsDefault(const std::shared_ptr<VXPropertySchema>& schema, const char16_t* value) {
    VXProperty sample(schema);
    sample.SetString(value);
    schema->SetDefault(sample.Data());
  }
  // A fresh object gives "Name=Alpha Count=7 Note=Red". The ten items are left out, so a change to
  // one of them would not show in this text.
  std::string State() {
    return "Name=" + PrefsUtf8(VXPGetProperty(1)->GetString()) + " Count=" + std::to_string(VXPGetProperty(2)->GetInt()) +
           " Note=" + PrefsUtf8(VXPGetProperty(3)->GetString());
  }
};

// The page edits working copies of the containers it is given and writes to the source only on a
// commit. The u"test" passed to the base is the part of the store keys that belongs to this page,
// as in appprefs.hh.test.
class PrefsGridPage : public CPPPrefsPropertyBase {
 public:
  explicit PrefsGridPage(VXPropertyHandler::CContainerArray* source)
      : CPPPrefsPropertyBase(kPrefsPageTemplate, u"VXRMDLG_TEST_PREFS_GRID", u"test", source) {}
  bool UsesApply() const override { return true; }
  // The code is noted before the base handles it, and the base's answer is returned unchanged, so
  // recording does not alter how the page reacts to the grid.
  int OnGridNotify(int nCode, CXTPPropertyGridItem* pItem) override {
    codes.push_back(nCode);
    return CPPPrefsPropertyBase::OnGridNotify(nCode, pItem);
  }
  // The row's editor opened, the text typed and committed as Enter does.
  bool Edit(int id, const char16_t* text) {
    // Rows are found by property id, 1 for Name, 2 for Count and 3 for Note. The row has to be
    // selected before its editor is opened, because EditSelectedItem works on the selection; false
    // means that there was no such row or no editor.
    VXPropertyXTPGridItem* row = m_wndGrid.FindItemByID(id);
    if (!row) return false;
    row->Select();
    if (!m_wndGrid.EditSelectedItem()) return false;
    m_wndGrid.GetInplaceEdit()->SetWindowText(text);
    m_wndGrid.EndEditItem(TRUE);
    return true;
  }
  // The grid's categories top to bottom, "+" expanded and "-" collapsed.
  std::vector<std::string> Categories() {
    std::vector<std::string> shown;
    CXTPPropertyGridView& view = m_wndGrid.GetGridView();
    for (int i = 0; i < view.GetCount(); ++i)
      if (CXTPPropertyGridItem* row = view.GetItem(i); row && row->IsCategory())
        shown.push_back(PrefsUtf8(row->GetCaption()) + (row->IsExpanded() ? "+" : "-"));
    return shown;
  }
  CXTPPropertyGridItem* Category(const char16_t* caption) { return m_wndGrid.FindItem(caption); }
  // This reads the page's copies and not the source, so it shows edits that are not yet applied.
  // The value goes through the grid's own text conversion, so the integer 9 reads "9"; "?" means
  // that no copy has the id.
  std::string Working(int id) {
    for (const auto& copy : m_working)
      if (const VXProperty* property = copy->GetProperty(id)) return PrefsUtf8(VXPropertyXTPGrid::ValueText(*property));
    return "?";
  }
  std::vector<int> codes;
};

// A grid page whose defaults button is enabled by its update handler.
class PrefsRuledPage : public PrefsGridPage {
 public:
  using PrefsGridPage::PrefsGridPage;
  bool allowDefaults = true;

 protected:
  // The button's state comes from this flag alone and is set only when the framework runs the
  // update handlers, so changing allowDefaults has no effect by itself.
  void OnUpdateDefaults(CCmdUI* pCmdUI) { pCmdUI->Enable(allowDefaults); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PrefsRuledPage, PrefsGridPage)
ON_UPDATE_COMMAND_UI(CPPPrefsPropertyBase::kDefaultsButtonID, OnUpdateDefaults)
END_MESSAGE_MAP()

bool PrefsStored(const char16_t* key) { return VXSettingsStore::Instance()->HasUM(key); }

}  // namespace

TEST(PPPrefsBase, EveryWayOfUsingAndClosingASheetLeavesTheContextStackAsItWas) {
  if (!testsupport::InFreshProcess()) return;
  PrefsRig rig;
  ASSERT_TRUE(rig.ready);
  // The two contexts must differ from each other and from 0, the value for a page without help;
  // otherwise the expected sequences below could not tell one page from another.
  const int a = rig.HelpOf(kPrefsPageA), b = rig.HelpOf(kPrefsPageB);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  ASSERT_NE(a, b);
  struct Case {
    const char* what;
    std::vector<const char16_t*> pages;
    std::function<void(PrefsSheet&)> use;
    std::vector<int> announced;
  };
  auto switchTwenty = [](PrefsSheet& sheet) {
    // One minus the active index swaps 0 and 1, so this works only for a sheet of exactly two
    // pages.
    for (int i = 0; i < 20; ++i) sheet.SetActivePage(1 - sheet.GetActiveIndex());
  };
  // The list has 21 entries: a from opening the sheet, then b for i = 0, a for i = 1 and so on. As
  // i = 19 is odd, it ends on a, the first page.
  std::vector<int> twenty{a};
  for (int i = 0; i < 20; ++i) twenty.push_back(i % 2 == 0 ? b : a);
  const std::vector<const char16_t*> two{kPrefsPageA, kPrefsPageB};
  const std::vector<const char16_t*> five{kPrefsPageA, kPrefsPageB, kPrefsPageA, kPrefsPageB, kPrefsPageA};
  const Case cases[] = {
      {"two pages switched 20 times, then OK", two,
       [&](PrefsSheet& sheet) {
         switchTwenty(sheet);
         sheet.PressButton(PSBTN_OK);
       },
       twenty},
      {"two pages switched 20 times, then Cancel", two,
       [&](PrefsSheet& sheet) {
         switchTwenty(sheet);
         sheet.PressButton(PSBTN_CANCEL);
       },
       twenty},
      {"OK with the first page never left", two, [](PrefsSheet& sheet) { sheet.PressButton(PSBTN_OK); }, {a}},
      {"Cancel with the first page never left", two, [](PrefsSheet& sheet) { sheet.PressButton(PSBTN_CANCEL); }, {a}},
      {"closed with the first page never left", two, [](PrefsSheet& sheet) { sheet.DestroyWindow(); }, {a}},
      {"Apply, which lets the page go and shows it again, then OK", two,
       [](PrefsSheet& sheet) {
         // Apply takes the page's context away and sets it again, so a is expected twice although
         // the user never left the page. The OK that follows adds no third entry.
         sheet.PressButton(PSBTN_APPLYNOW);
         sheet.PressButton(PSBTN_OK);
       },
       {a, a}},
      {"five pages visited, then closed", five,
       [](PrefsSheet& sheet) {
         // The loop starts at 1 because opening the sheet has already shown page 0. The pages
         // repeat two ids but are five separate objects, hence a, b, a, b, a.
         for (int i = 1; i < 5; ++i) sheet.SetActivePage(i);
         sheet.DestroyWindow();
       },
       {a, b, a, b, a}},
      {"a page without a help context", {kPrefsPageNone}, [](PrefsSheet& sheet) { sheet.DestroyWindow(); }, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Depth and context are taken anew for each case, so a case that leaves the stack unbalanced
    // fails on its own and does not shift the expectations of the next ones.
    const size_t depth = rig.Context().GetStackDepth();
    const int before = rig.Context().GetContext();
    rig.announced.clear();
    // AddPage gets plain pointers, so the pages are declared before the sheet: locals are
    // destroyed in reverse order, and the sheet goes while its pages still exist.
    std::vector<std::unique_ptr<PrefsPlainPage>> pages;
    PrefsSheet sheet;
    for (const char16_t* id : c.pages) {
      pages.push_back(std::make_unique<PrefsPlainPage>(id));
      sheet.AddPage(pages.back().get());
    }
    ASSERT_TRUE(sheet.Open(&rig.framed.frame));
    // While the first page is shown its help context is the current one.
    EXPECT_EQ(rig.Context().GetContext(), c.announced.front());
    // Exactly one level more than before: a shown page adds a single context, and switching pages
    // must replace it instead of piling up.
    EXPECT_EQ(rig.Context().GetStackDepth(), depth + 1);
    c.use(sheet);
    if (sheet.GetSafeHwnd()) sheet.DestroyWindow();
    EXPECT_EQ(rig.Context().GetStackDepth(), depth);
    EXPECT_EQ(rig.Context().GetContext(), before);
    // The match is exact, so the return to the frame's context on closing must not be announced:
    // for {a} a second entry would fail the case even with the stack in order.
    EXPECT_EQ(rig.announced, c.announced);
  }
  // The frame's own contexts are still there to come back.
  EXPECT_EQ(rig.Context().PopContext(), kPrefsFrameContext + 1);
  EXPECT_EQ(rig.Context().PopContext(), kPrefsFrameContext);
}

TEST(PPPrefsBase, OKAndApplyTellThePageWhetherTheSheetCloses) {
  if (!testsupport::InFreshProcess()) return;
  PrefsRig rig;
  ASSERT_TRUE(rig.ready);
  // The last two pages share a record and differ only in that one of them is never activated, so
  // an empty list for it is due to not being shown.
  PrefsPlainPage first(kPrefsPageA), second(kPrefsPageB), unseen(kPrefsPageB);
  PrefsSheet sheet;
  sheet.AddPage(&first);
  sheet.AddPage(&second);
  sheet.AddPage(&unseen);
  ASSERT_TRUE(sheet.Open(&rig.framed.frame));
  // This shows the second page before Apply is pressed. Without it that page would be in the same
  // state as the unseen one and would not be told to apply.
  sheet.SetActivePage(1);
  sheet.PressButton(PSBTN_APPLYNOW);
  sheet.PressButton(PSBTN_OK);
  EXPECT_EQ(first.applied, std::vector<bool>({false, true}));
  EXPECT_EQ(second.applied, std::vector<bool>({false, true}));
  EXPECT_TRUE(unseen.applied.empty());
  // Outside a notification the page applies as for the Apply button.
  EXPECT_EQ(first.OnApply(), TRUE);
  EXPECT_EQ(first.applied.back(), false);
}

TEST(PPPrefsBase, APageTakesItsLookHelpAndChangeNoticeFromTheProgram) {
  if (!testsupport::InFreshProcess()) return;
  PrefsRig rig;
  ASSERT_TRUE(rig.ready);
  CAppSettings* settings = rig.framed.program.App().GetAppSettings();
  // Both colours are set before the page is made and differ from each other, so a page that
  // swapped background and text would be caught.
  settings->VXPGetProperty(CAppSettings::ePrefToolTipBackground)->SetColor(0x123456);
  settings->VXPGetProperty(CAppSettings::ePrefToolTipText)->SetColor(0x654321);
  struct Case {
    const char* what;
    bool fontMissing;
  };
  for (const Case& c : {Case{"with the paint manager's font", false}, Case{"without a font of kind 0", true}}) {
    SCOPED_TRACE(c.what);
    // The pointer is declared outside the condition so that the missing font lasts for the whole
    // pass; it ends with the pass. GetFont is asked only afterwards and is then expected to give
    // null, as is the page's WM_GETFONT.
    std::unique_ptr<CRKPaintManager::FontMissingForTesting> missing;
    if (c.fontMissing) missing = std::make_unique<CRKPaintManager::FontMissingForTesting>(CRKPaintManager::FontNormal);
    CFont* normal = CRKPaintManager::Instance().GetFont(CRKPaintManager::FontNormal);
    PrefsPlainPage page(kPrefsPageA);
    PrefsSheet sheet;
    sheet.AddPage(&page);
    page.SetSheetModified();  // no window yet: nothing happens
    ASSERT_TRUE(sheet.Open(&rig.framed.frame));
    // A disabled button here also shows that the SetSheetModified call made before the window
    // existed was not remembered and replayed on opening.
    EXPECT_FALSE(sheet.ApplyEnabled());
    const auto pageFont = reinterpret_cast<HFONT>(page.SendMessage(WM_GETFONT));
    EXPECT_EQ(pageFont, normal ? static_cast<HFONT>(normal->m_hObject) : nullptr);
    // The controls keep the template's font either way.
    const auto labelFont = reinterpret_cast<HFONT>(::SendMessageW(::GetDlgItem(page.m_hWnd, kPrefsLabelID), WM_GETFONT, 0, 0));
    EXPECT_NE(labelFont, nullptr);
    if (normal) {
      EXPECT_NE(labelFont, static_cast<HFONT>(normal->m_hObject));
    }
    CString caption;
    page.GetWindowText(caption);
    EXPECT_EQ(PrefsUtf8(caption), "First");
    EXPECT_EQ(page.TipBack(), COLORREF(0x123456));
    EXPECT_EQ(page.TipText(), COLORREF(0x654321));
    page.SetSheetModified();
    EXPECT_TRUE(sheet.ApplyEnabled());
    // F1 or the help button: the help opens at the page's context.
    page.SendMessage(WM_COMMAND, ID_HELP);
    const std::string log = rig.framed.program.LogText();
    // The log keeps growing over both passes, so the search runs from the end to find this pass's
    // request. std::stoi stops at the first character after the number, so the rest of the log
    // does no harm.
    const size_t last = log.rfind("Help request: topic ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(std::stoi(log.substr(last + std::strlen("Help request: topic "))), rig.HelpOf(kPrefsPageA));
    sheet.DestroyWindow();
  }
}

TEST(PPPrefsPropertyBase, TheSourceChangesOnlyThroughApplyAndOKAndCancelPutsItBack) {
  if (!testsupport::InFreshProcess()) return;
  PrefsRig rig;
  ASSERT_TRUE(rig.ready);
  struct Case {
    const char* what;
    bool shown;
    std::function<void(PrefsSheet&, PrefsGridPage&, PrefsSettings&)> act;
    int closeWith;
    std::string source;
    // This and applyEnabled are compared before the closing button is pressed, while source is
    // compared after it. After an Apply the two part: the button goes off, but the page still
    // counts as modified.
    bool modified;
    bool applyEnabled;
  };
  const Case cases[] = {
      {"edited, then OK", true, [](PrefsSheet&, PrefsGridPage& page, PrefsSettings&) { EXPECT_TRUE(page.Edit(1, u"Bob")); },
       PSBTN_OK, "Name=Bob Count=7 Note=Red", true, true},
      {"edited, applied, then cancelled", true,
       [](PrefsSheet& sheet, PrefsGridPage& page, PrefsSettings& settings) {
         EXPECT_TRUE(page.Edit(1, u"Bob"));
         sheet.PressButton(PSBTN_APPLYNOW);
         EXPECT_EQ(settings.State(), "Name=Bob Count=7 Note=Red");
       },
       PSBTN_CANCEL, "Name=Alpha Count=7 Note=Red", true, false},
      {"applied twice with edits between, then cancelled", true,
       [](PrefsSheet& sheet, PrefsGridPage& page, PrefsSettings& settings) {
         // Two commits before Cancel check which state comes back: it must be the one from opening
         // the sheet, Alpha and Red, and not the one after the first Apply, Bob and Red.
         EXPECT_TRUE(page.Edit(1, u"Bob"));
         sheet.PressButton(PSBTN_APPLYNOW);
         EXPECT_TRUE(page.Edit(3, u"Blue"));
         sheet.PressButton(PSBTN_APPLYNOW);
         EXPECT_EQ(settings.State(), "Name=Bob Count=7 Note=Blue");
       },
       PSBTN_CANCEL, "Name=Alpha Count=7 Note=Red", true, false},
      {"edited and cancelled without Apply", true,
       [](PrefsSheet&, PrefsGridPage& page, PrefsSettings&) { EXPECT_TRUE(page.Edit(2, u"9")); }, PSBTN_CANCEL,
       "Name=Alpha Count=7 Note=Red", true, true},
      {"never shown, then OK", false, [](PrefsSheet&, PrefsGridPage&, PrefsSettings&) {}, PSBTN_OK,
       "Name=Alpha Count=7 Note=Red", false, false},
      {"edited, reset to the defaults, then OK", true,
       [](PrefsSheet&, PrefsGridPage& page, PrefsSettings& settings) {
         // All three values are changed first so that the reset has something to undo: Name goes
         // back to Anon and Note to Plain, while Count has no default and keeps the 9 typed here.
         EXPECT_TRUE(page.Edit(1, u"Bob"));
         EXPECT_TRUE(page.Edit(2, u"9"));
         EXPECT_TRUE(page.Edit(3, u"Blue"));
         CXTPPropertyGridView& view = page.GetGrid().GetGridView();
         view.SetTopIndex(3);
         // An ASSERT in a lambda leaves only the lambda. If this one fails, the rest of the act is
         // skipped but the case below still closes the sheet and compares the source.
         ASSERT_EQ(view.GetTopIndex(), 3);
         page.SendMessage(WM_COMMAND, MAKEWPARAM(CPPPrefsPropertyBase::kDefaultsButtonID, BN_CLICKED),
                          reinterpret_cast<LPARAM>(::GetDlgItem(page.m_hWnd, CPPPrefsPropertyBase::kDefaultsButtonID)));
         // The working copies have the defaults; what has none keeps its value.
         EXPECT_EQ(page.Working(1), "Anon");
         EXPECT_EQ(page.Working(2), "9");
         EXPECT_EQ(page.Working(3), "Plain");
         EXPECT_EQ(page.GetGrid().FindItemByID(1)->GetValue(), CString(u"Anon"));
         EXPECT_EQ(view.GetTopIndex(), 3);
         EXPECT_EQ(page.Categories(), std::vector<std::string>({"General+", "Extra+"}));
         EXPECT_EQ(settings.State(), "Name=Alpha Count=7 Note=Red");
       },
       PSBTN_OK, "Name=Anon Count=9 Note=Plain", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both categories open, so that every row can be edited.
    VXSettingsStore::Instance()->SetBoolUM(u"appprefs.cas.test.General", true);
    VXSettingsStore::Instance()->SetBoolUM(u"appprefs.cas.test.Extra", true);
    PrefsSettings settings;
    // Another window's hold on a source property (a pane's grid row).
    const VXProperty* heldName = settings.VXPGetProperty(1);
    // Added first only when the grid page is to stay unseen: the sheet then opens on this page,
    // and the grid page takes part in OK without ever having been shown.
    PrefsPlainPage other(kPrefsPageA);
    PrefsGridPage page(&settings.VXPGetPropertyContainers());
    PrefsSheet sheet;
    if (!c.shown) sheet.AddPage(&other);
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Open(&rig.framed.frame));
    EXPECT_FALSE(page.IsModified());
    c.act(sheet, page, settings);
    EXPECT_EQ(page.IsModified(), c.modified);
    EXPECT_EQ(sheet.ApplyEnabled(), c.applyEnabled);
    // A change reaches the page's hook as the grid's code 3.
    EXPECT_EQ(std::count(page.codes.begin(), page.codes.end(), XTP_PGN_ITEMVALUE_CHANGED) > 0, c.modified);
    sheet.PressButton(c.closeWith);
    EXPECT_FALSE(sheet.GetSafeHwnd());
    EXPECT_EQ(settings.State(), c.source);
    // Commit and Cancel must write values into the existing property objects. Were they replaced,
    // the pointer held since before the sheet would no longer be the container's property.
    EXPECT_EQ(settings.VXPGetProperty(1), heldName);
    // Cutting at the first space turns "Name=Bob Count=7 Note=Red" into "Name=Bob", which works as
    // long as no expected name contains a space.
    EXPECT_EQ("Name=" + PrefsUtf8(heldName->GetString()), c.source.substr(0, c.source.find(' ')));
  }
}

TEST(PPPrefsPropertyBase, TheGridsLayoutComesBackInTheNextSheet) {
  if (!testsupport::InFreshProcess()) return;
  PrefsRig rig;
  ASSERT_TRUE(rig.ready);
  VXSettingsStore* store = VXSettingsStore::Instance();
  PrefsSettings settings;
  // Opens a sheet of the grid page, lets the test look and act, and closes it.
  auto withPage = [&](const std::function<void(PrefsGridPage&)>& act) {
    // Page and sheet are new on every call, so a layout that comes back in a later call must have
    // passed through the settings store.
    PrefsGridPage page(&settings.VXPGetPropertyContainers());
    PrefsSheet sheet;
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Open(&rig.framed.frame));
    act(page);
    sheet.PressButton(PSBTN_OK);
  };
  struct Case {
    const char* what;
    bool stored;
    int value;
    int shown;
  };
  // The expected heights show the limits: a stored 5 is raised to 20, a stored 500 is cut to 200,
  // and 80 is used when nothing is stored.
  const Case heights[] = {{"a stored 5", true, 5, 20}, {"a stored 500", true, 500, 200}, {"none stored", false, 0, 80}};
  for (const Case& c : heights) {
    SCOPED_TRACE(c.what);
    if (c.stored)
      ASSERT_TRUE(store->SetInt32UM(u"appprefs.hh.test", c.value));
    else
      store->DeleteUM(u"appprefs.hh.test");
    withPage([&](PrefsGridPage& page) {
      EXPECT_EQ(page.GetGrid().GetHelpHeight(), c.shown);
      EXPECT_TRUE(page.GetGrid().IsHelpVisible());
    });
    // Closing writes the height actually shown, so an out-of-range 5 is replaced by 20 in the
    // store.
    EXPECT_EQ(store->GetInt32UM(u"appprefs.hh.test", 0), c.shown);
  }

  // Without a key a category starts collapsed, so both are removed to begin from a known state.
  store->DeleteUM(u"appprefs.cas.test.General");
  store->DeleteUM(u"appprefs.cas.test.Extra");
  withPage([](PrefsGridPage& page) {
    EXPECT_EQ(page.Categories(), std::vector<std::string>({"General-", "Extra-"}));
    page.Category(u"General")->Expand();
    page.Category(u"Extra")->Expand();
    page.GetGrid().SetViewDivider(0.3);
  });
  EXPECT_TRUE(PrefsStored(u"appprefs.cas.test.General"));
  EXPECT_TRUE(PrefsStored(u"appprefs.cas.test.Extra"));
  withPage([](PrefsGridPage& page) {
    EXPECT_EQ(page.Categories(), std::vector<std::string>({"General+", "Extra+"}));
    EXPECT_DOUBLE_EQ(page.GetGrid().GetViewDivider(), 0.3);
    page.Category(u"Extra")->Collapse();
  });
  EXPECT_TRUE(PrefsStored(u"appprefs.cas.test.General"));
  // A collapsed category is marked by the absence of its key, not by a stored false, which is why
  // the check asks only whether the key exists.
  EXPECT_FALSE(PrefsStored(u"appprefs.cas.test.Extra"));
  withPage([](PrefsGridPage& page) {
    EXPECT_EQ(page.Categories(), std::vector<std::string>({"General+", "Extra-"}));
    EXPECT_DOUBLE_EQ(page.GetGrid().GetViewDivider(), 0.3);
  });
}

TEST(PPPrefsPropertyBase, TheGridTakesThePlaceholdersPlaceAndGrowsWithTheSheet) {
  if (!testsupport::InFreshProcess()) return;
  PrefsRig rig;
  ASSERT_TRUE(rig.ready);
  PrefsSettings settings;
  PrefsGridPage page(&settings.VXPGetPropertyContainers());
  PrefsSheet sheet;
  sheet.SetResizable();
  sheet.AddPage(&page);
  ASSERT_TRUE(sheet.Open(&rig.framed.frame));
  auto inPage = [&](HWND child) {
    CRect rect;
    ::GetWindowRect(child, &rect);
    // Positions are converted to the page's client area, so they can be compared before and after
    // the sheet is resized.
    page.ScreenToClient(&rect);
    return rect;
  };
  const CRect placeholder = inPage(::GetDlgItem(page.m_hWnd, CPPPrefsPropertyBase::kPlaceholderID));
  const CRect grid = inPage(page.GetGrid().m_hWnd);
  EXPECT_EQ(grid, placeholder);
  // What the user sees there is the grid, not the placeholder: a point of
  // its help pane shows in the page as in the grid's own picture.
  int gridWidth = 0, gridHeight = 0, pageWidth = 0, pageHeight = 0;
  const std::vector<uint32_t> gridPixels =
      plat::ui::GrabWidgetForTesting(page.GetGrid().m_hWnd, rig.framed.folder.Posix("grid.png"), &gridWidth, &gridHeight);
  const std::vector<uint32_t> pagePixels =
      plat::ui::GrabWidgetForTesting(page.m_hWnd, rig.framed.folder.Posix("page.png"), &pageWidth, &pageHeight);
  // The picture's size must match the grid's rectangle, since the indexes below are computed as y
  // times width plus x and would otherwise hit a wrong pixel.
  ASSERT_EQ(CSize(gridWidth, gridHeight), grid.Size());
  ASSERT_FALSE(pagePixels.empty());
  // Eight pixels in from the bottom right corner lies in the help pane, which sits under the rows.
  const CPoint helpPane(gridWidth - 8, gridHeight - 8);
  const uint32_t inGrid = gridPixels[static_cast<size_t>(helpPane.y * gridWidth + helpPane.x)];
  // The same point in the page's picture is shifted by the grid's position, and the row length is
  // now the page's width, not the grid's.
  const uint32_t inPageAtGrid =
      pagePixels[static_cast<size_t>((grid.top + helpPane.y) * pageWidth + grid.left + helpPane.x)];
  EXPECT_EQ(inPageAtGrid, inGrid);
  // Only the top left corner of this rectangle is used, two pixels right of the grid. If the page
  // had the grid's colour there, the equality above would prove nothing.
  CRect outsideGrid(grid.right + 2, grid.top, grid.right + 3, grid.top + 1);
  EXPECT_NE(pagePixels[static_cast<size_t>(outsideGrid.top * pageWidth + outsideGrid.left)], inGrid)
      << "the page around the grid has a colour of its own";
  EXPECT_EQ(page.GetGrid().GetDlgCtrlID(), static_cast<int>(CPPPrefsPropertyBase::kGridID));
  CRect outer;
  sheet.GetWindowRect(&outer);
  ::SetWindowPos(sheet.m_hWnd, nullptr, 0, 0, outer.Width() + 100, outer.Height() + 60, SWP_NOMOVE | SWP_NOZORDER);
  const CRect grown = inPage(page.GetGrid().m_hWnd);
  EXPECT_EQ(grown.TopLeft(), grid.TopLeft());
  // The whole growth of the sheet, 100 by 60, must go to the grid while its top left corner stays
  // put.
  EXPECT_EQ(grown.Width(), grid.Width() + 100);
  EXPECT_EQ(grown.Height(), grid.Height() + 60);
  sheet.DestroyWindow();
}

TEST(PPPrefsPropertyBase, AGridPagesEnableRulesRunAtEveryMessageItTranslates) {
  if (!testsupport::InFreshProcess()) return;
  PrefsRig rig;
  ASSERT_TRUE(rig.ready);
  PrefsSettings settings;
  PrefsRuledPage page(&settings.VXPGetPropertyContainers());
  EXPECT_TRUE(page.m_bToolTips);
  PrefsSheet sheet;
  sheet.AddPage(&page);
  ASSERT_TRUE(sheet.Open(&rig.framed.frame));
  HWND defaults = ::GetDlgItem(page.m_hWnd, CPPPrefsPropertyBase::kDefaultsButtonID);
  ASSERT_NE(defaults, nullptr);
  // The sequence goes through both changes, off to on and on to off, so a handler that ran only
  // once could not pass.
  for (bool allow : {false, true, false}) {
    SCOPED_TRACE(allow);
    page.allowDefaults = allow;
    // A plain mouse move to the button is enough to trigger the update. The message is passed to
    // the page directly, so the check does not depend on a running message loop.
    MSG msg{defaults, WM_MOUSEMOVE, 0, 0, 0, {}};
    page.PreTranslateMessage(&msg);
    EXPECT_EQ(::IsWindowEnabled(defaults) != FALSE, allow);
  }
  sheet.DestroyWindow();
}

