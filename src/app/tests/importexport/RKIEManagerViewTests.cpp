// The import/export panel's items as the manager keeps them, over a real
// settings store, with the application's events heard at the main frame: a
// fresh installation's one item per module in name order; items stored and
// loaded again with their ids, in the stored layout; the items of a module
// that is gone dropped on load and from the next store; a module's preset
// items set from names and from an empty list; looking an item up by id.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "src/app/application/AppEvent.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "src/app/tests/importexport/IETestModule.h"
#include "win32/TextConv.h"

namespace {

// A third module id beside the two from ietest. The tests compare it only with itself, so any text
// works that differs from those two.
constexpr const char16_t* kViewArchive = u"3B0D5E71-6A2C-4F98-B1E4-27C9D80A5F16";

// Each test builds a manager with Started(), changes it, then checks three things: the items in
// memory (Items), the bytes in the store (StoredView) and the events heard (heard_). A second
// Started() reads back what the first manager stored.
class IEViewTest : public apptest::SettingsStoreTest {
 public:
  void SetUp() override {
    SettingsStoreTest::SetUp();
    app_.m_pMainWnd = &frame_;
    COrvidaApp::s_bMainFrameCreated = true;
    frame_.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eIDPlate,
                                         [this](const SAppEvent& e) { heard_.push_back(e.m_nType); });
  }
  // Undoes SetUp in reverse. The listener captures this fixture, and the application's window
  // pointer and the static flag would otherwise outlast frame_ and reach the next test.
  void TearDown() override {
    frame_.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eIDPlate, nullptr);
    app_.m_pMainWnd = nullptr;
    COrvidaApp::s_bMainFrameCreated = false;
    SettingsStoreTest::TearDown();
  }

  // A manager as the program starts one, over the modules listed now.
  std::unique_ptr<CRKIEManager> Started() {
    auto manager = std::make_unique<CRKIEManager>();
    manager->Load();
    return manager;
  }
  // "name" for a module's own item, "name/preset" for a preset's.
  static std::vector<std::string> Items(const CRKIEManager& manager) {
    // The manager's order is kept, so comparing the result checks the order too.
    std::vector<std::string> items;
    for (const auto& item : manager.GetViewItems()) {
      std::string text = plat::ToUtf8(item.moduleName.GetString());
      if (!item.preset.IsEmpty()) text += "/" + plat::ToUtf8(item.preset.GetString());
      items.push_back(text);
    }
    return items;
  }
  // Empty bytes stand for a key that was never stored, which is how a test sees that nothing was
  // written.
  static ietest::Bytes StoredView() {
    CRKMemFile file(false, 4096, 4096);
    if (!Store().GetFileU(CRKIEManager::kViewKey, &file)) return {};
    return ietest::StoredBytes(file);
  }

  CMainFrame frame_;
  std::vector<int> heard_;
  struct Listed {
    const char16_t* id;
    const char16_t* name;
  };
  std::vector<Listed> modules_{
      {ietest::kModuleId, u"Web folder"}, {ietest::kOtherModuleId, u"Contact sheet"}, {kViewArchive, u"Archive"}};
  // The lambda reads modules_ when it is called, so a test that edits the list changes what the
  // next manager gets. It must stay declared after modules_: members are destroyed in reverse, and
  // the hook goes before the list it reads.
  CRKIEManager::ModulesForTesting factory_{[this] {
    std::vector<std::unique_ptr<CRKImportExport>> made;
    for (const Listed& module : modules_) made.push_back(std::make_unique<ietest::Module>(module.id, module.name));
    return made;
  }};
};

// True for 36 characters grouped 8-4-4-4-12, with dashes at 8, 13, 18 and 23. Only upper-case hex
// digits pass; a lower-case id is refused.
bool IEViewTestsIsGuidText(const CString& text) {
  if (text.GetLength() != 36) return false;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != u'-' : !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return false;
  }
  return true;
}

}  // namespace

TEST_F(IEViewTest, AFreshInstallationListsOneItemPerModuleByName) {
  auto manager = Started();
  // modules_ lists these names in the opposite order, so the match can only come from sorting.
  EXPECT_EQ(Items(*manager), (std::vector<std::string>{"Archive", "Contact sheet", "Web folder"}));
  for (const auto& item : manager->GetViewItems()) {
    EXPECT_TRUE(IEViewTestsIsGuidText(item.id)) << plat::ToUtf8(item.id.GetString());
    EXPECT_EQ(item.reserved, 0u);
    EXPECT_EQ(item.rank, 0u);
  }
  EXPECT_EQ(heard_, std::vector<int>{}) << "loading stores nothing";
  EXPECT_TRUE(StoredView().empty());
}

TEST_F(IEViewTest, StoredItemsComeBackWithTheirIdsInTheStoredLayout) {
  auto manager = Started();
  // Names given out of alphabetical order, to tell the given order from the sorted one.
  ASSERT_TRUE(manager->SetModulePresetItems(ietest::kModuleId, {u"Club", u"Archive copy"}));
  EXPECT_EQ(heard_, std::vector<int>{eAppEventImpExpViewStored});
  EXPECT_EQ(Items(*manager), (std::vector<std::string>{"Archive", "Contact sheet", "Web folder", "Web folder/Club",
                                                       "Web folder/Archive copy"}));
  // The stored form is a word, the item count, then per item a word, three texts and a zero. The
  // count is 5: three modules' own items and two presets. The module's name is not among the
  // texts, so a load has to take it from the module.
  ietest::Writer expected;
  expected.Word(0x0501).Dword(5);
  for (const auto& item : manager->GetViewItems())
    expected.Word(0x0501)
        .Text(item.id.GetString())
        .Text(item.module.GetString())
        .Text(item.preset.GetString())
        .Dword(0);
  EXPECT_EQ(StoredView(), expected.bytes);

  // A copy, because the manager that owns the list is destroyed next.
  const std::vector<CRKIEManager::SViewItem> before = manager->GetViewItems();
  manager.reset();
  auto again = Started();
  // Loading sorts the presets by name: "Archive copy" now precedes "Club", although they were set
  // and stored the other way round.
  EXPECT_EQ(Items(*again), (std::vector<std::string>{"Archive", "Contact sheet", "Web folder",
                                                     "Web folder/Archive copy", "Web folder/Club"}));
  // Matched by id, not by position, since the sorting moved items.
  for (const auto& item : before) {
    CRKIEManager::SViewItem found;
    ASSERT_TRUE(again->FindViewItem(item.id, found)) << plat::ToUtf8(item.moduleName.GetString());
    EXPECT_EQ(found.module, item.module);
    EXPECT_EQ(found.preset, item.preset);
  }
  CRKIEManager::SViewItem none;
  EXPECT_FALSE(again->FindViewItem(u"no such item", none));
}

TEST_F(IEViewTest, AGoneModulesItemsAreDroppedOnLoadAndFromTheNextStore) {
  auto manager = Started();
  ASSERT_TRUE(manager->SetModulePresetItems(ietest::kOtherModuleId, {u"Sheet 1"}));
  ASSERT_TRUE(manager->SetModulePresetItems(ietest::kModuleId, {u"Club"}));
  manager.reset();
  // The script behind the contact sheet module was deleted.
  modules_.erase(modules_.begin() + 1);
  auto again = Started();
  // Both its own item and its preset "Sheet 1" are gone.
  EXPECT_EQ(Items(*again), (std::vector<std::string>{"Archive", "Web folder", "Web folder/Club"}));
  ASSERT_TRUE(again->StoreView());
  const ietest::Bytes stored = StoredView();
  const std::u16string other(ietest::kOtherModuleId);
  // The id is searched for as raw UTF-16, two bytes per unit.
  const auto* units = reinterpret_cast<const BYTE*>(other.data());
  EXPECT_EQ(std::search(stored.begin(), stored.end(), units, units + other.size() * 2), stored.end())
      << "the gone module's items are not stored again";
  // Guards the indexing below. The count follows the leading two-byte word, low byte first: 03 00
  // 00 00 gives 3, the five items stored before less the two dropped.
  ASSERT_GE(stored.size(), 6u);
  EXPECT_EQ(stored[2] | stored[3] << 8 | stored[4] << 16 | stored[5] << 24, 3) << "items stored";
}

TEST_F(IEViewTest, AModulesPresetItemsAreSetFromNamesAndClearedByAnEmptyList) {
  // One manager serves all the cases, so each row starts from the list the previous row left;
  // reordering rows changes the expected items.
  auto manager = Started();
  struct Case {
    const char* what;
    const char16_t* module;
    std::vector<CString> names;
    bool answer;
    std::vector<std::string> items;
    std::vector<int> events;
  };
  // New preset items go to the end of the whole list, not behind their module's own item:
  // "Archive/Yearly" comes last although "Archive" is first.
  const Case cases[] = {
      {"names in the given order after the module's own item",
       ietest::kModuleId,
       {u"b", u"a"},
       true,
       {"Archive", "Contact sheet", "Web folder", "Web folder/b", "Web folder/a"},
       {eAppEventImpExpViewStored}},
      {"new names replace the module's preset items",
       ietest::kModuleId,
       {u"c"},
       true,
       {"Archive", "Contact sheet", "Web folder", "Web folder/c"},
       {eAppEventImpExpViewStored}},
      {"another module's items join, the first module's stay",
       kViewArchive,
       {u"Yearly"},
       true,
       {"Archive", "Contact sheet", "Web folder", "Web folder/c", "Archive/Yearly"},
       {eAppEventImpExpViewStored}},
      {"an empty list leaves only the module's own item",
       ietest::kModuleId,
       {},
       true,
       {"Archive", "Contact sheet", "Web folder", "Archive/Yearly"},
       {eAppEventImpExpViewStored}},
      {"an unknown module changes nothing and stores nothing",
       u"no such module",
       {u"x"},
       false,
       {"Archive", "Contact sheet", "Web folder", "Archive/Yearly"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Leaves only this call's events to compare; a refused call must leave the list empty.
    heard_.clear();
    EXPECT_EQ(manager->SetModulePresetItems(c.module, c.names), c.answer);
    EXPECT_EQ(Items(*manager), c.items);
    EXPECT_EQ(heard_, c.events);
  }
}
