// The image export's effect sets from their template on the offscreen
// platform with the program's own texts and real settings stores, the
// name prompt and the file dialogs answered inside the modal loops as a
// user answers them:
// - saving under a name that exists replaces that set's effects, and the
//   list shows the name once; OK stores the list;
// - Cancel after saving and deleting leaves the stored value byte for byte;
// - Load ends the dialog with a copy of the chosen set;
// - an exported set imported twice into a fresh settings store gives the
//   set and a numbered copy, equal to the exported one, also from a
//   read-only file that stays as it was;
// - an export that cannot replace an older file keeps it;
// - the free names an import takes, as a table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "imaging/VXPIPEffect.h"
#include "imaging/VXPIPEffectQueue.h"
#include "sq/VXSettingsStore.h"
#include "src/app/importexport/DlgImpExpBatchEffectPresets.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "src/app/tests/importexport/DialogScript.h"
#include "src/app/tests/dialogs/TextInputTestSupport.h"
#include "src/app/tests/importexport/IETestModule.h"
#include "src/app/tests/importexport/ImageExportTestSupport.h"
#include "testsupport/FileBytes.h"
#include "testsupport/Watchdog.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

using Action = dialogscript::Action;

// A set of the effects with the first `enabled` of them switched on.
VXPIPEffectQueuePtr EffectSetsQueue(const char16_t* name, size_t enabled) {
  auto queue = std::make_shared<VXPIPEffectQueue>();
  queue->Init();
  queue->Name() = name;
  queue->GUID().Format(u"00000000-0000-0000-0000-%012d", static_cast<int>(enabled));
  for (size_t i = 0; i < enabled && i < queue->Effects().size(); ++i) queue->Effects()[i]->Enable(true);
  return queue;
}

std::optional<ietest::Bytes> EffectSetsStoredBytes() {
  CRKMemFile file(false, 65536, 65536);
  if (!VXSettingsStore::Instance()->GetFileU(CDlgImpExpBatchEffectPresets::kPresetsKey, &file)) return std::nullopt;
  return ietest::StoredBytes(file);
}

VXPIPEffectQueueList EffectSetsStored() {
  VXPIPEffectQueueList sets;
  CRKMemFile file(false, 65536, 65536);
  if (VXSettingsStore::Instance()->GetFileU(CDlgImpExpBatchEffectPresets::kPresetsKey, &file))
    VXPIPEffectQueue::Load(&file, sets);
  return sets;
}

void EffectSetsPutStored(const VXPIPEffectQueueList& sets) {
  CRKMemFile file(false, 65536, 65536);
  ASSERT_TRUE(VXPIPEffectQueue::Store(&file, sets));
  file.Rewind();
  ASSERT_TRUE(VXSettingsStore::Instance()->SetFileU(CDlgImpExpBatchEffectPresets::kPresetsKey, &file));
}

class EffectSetsTest : public apptest::SettingsStoreTest {
 public:
  void SetUp() override {
    SettingsStoreTest::SetUp();
    ASSERT_TRUE(imageexporttest::StartGuiWithProgramTexts());
  }

  // The dialog's run with the actions of the shared script (DialogScript.h).
  static INT_PTR Run(CDlgImpExpBatchEffectPresets& dialog, std::vector<Action> actions) {
    return dialogscript::Run(dialog, CDlgImpExpBatchEffectPresets::kIDList, std::move(actions));
  }
  static Action Click(CWnd& dialog, int id) { return dialogscript::Click(dialog, id); }
  static Action Name(const std::u16string& text) { return dialogscript::Name(text); }
  static Action Check(std::function<void()> check) { return dialogscript::Check(std::move(check)); }
  static std::vector<std::string> Listed(CDlgImpExpBatchEffectPresets& dialog) {
    return dialogscript::Listed(dialog, CDlgImpExpBatchEffectPresets::kIDList);
  }
  static void Select(CDlgImpExpBatchEffectPresets& dialog, int index) {
    dialogscript::Select(dialog, CDlgImpExpBatchEffectPresets::kIDList, index);
  }
};

}  // namespace

TEST_F(EffectSetsTest, SavingUnderAnExistingNameReplacesItsEffectsAndListsItOnce) {
  EffectSetsPutStored({EffectSetsQueue(u"Alpha", 1)});
  auto current = EffectSetsQueue(u"Current", 2);
  CDlgImpExpBatchEffectPresets dialog(current, nullptr);
  std::vector<std::string> afterFirst, afterSecond;
  const INT_PTR result = Run(dialog, {Click(dialog, dialog.kIDSave), Name(u"Sky"), Check([&] {
                                        afterFirst = Listed(dialog);
                                        // The page's effects change between the saves.
                                        current->Effects()[2]->Enable(true);
                                        current->GUID() = u"11111111-2222-3333-4444-555555555555";
                                      }),
                                      Click(dialog, dialog.kIDSave), Name(u"Sky"),
                                      Check([&] { afterSecond = Listed(dialog); }), Click(dialog, IDOK)});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(afterFirst, (std::vector<std::string>{"Alpha", "Sky"}));
  EXPECT_EQ(afterSecond, (std::vector<std::string>{"Alpha", "Sky"}));
  EXPECT_FALSE(dialog.IsLoaded());
  const VXPIPEffectQueueList stored = EffectSetsStored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1]->Name(), CString(u"Sky"));
  VXPIPEffectQueue expected = *current;
  expected.Name() = u"Sky";
  EXPECT_TRUE(*stored[1] == expected) << "the second save's effects and GUID under the name";
  EXPECT_TRUE(*stored[0] == *EffectSetsQueue(u"Alpha", 1));
}

TEST_F(EffectSetsTest, CancelAfterSavingAndDeletingLeavesTheStoredValueByteForByte) {
  EffectSetsPutStored({EffectSetsQueue(u"Alpha", 1), EffectSetsQueue(u"Beta", 2)});
  const std::optional<ietest::Bytes> before = EffectSetsStoredBytes();
  ASSERT_TRUE(before);
  CDlgImpExpBatchEffectPresets dialog(EffectSetsQueue(u"Current", 3), nullptr);
  std::vector<std::string> listed;
  EXPECT_EQ(
      Run(dialog, {Click(dialog, dialog.kIDSave), Name(u"Gamma"), Check([&] { Select(dialog, 0); }),
                   Click(dialog, dialog.kIDDelete), Check([&] { listed = Listed(dialog); }), Click(dialog, IDCANCEL)}),
      IDCANCEL);
  EXPECT_EQ(listed, (std::vector<std::string>{"Beta", "Gamma"}));
  EXPECT_EQ(EffectSetsStoredBytes(), before);
}

TEST_F(EffectSetsTest, LoadEndsTheDialogWithACopyOfTheChosenSet) {
  EffectSetsPutStored({EffectSetsQueue(u"Alpha", 1), EffectSetsQueue(u"Beta", 2)});
  CDlgImpExpBatchEffectPresets dialog(EffectSetsQueue(u"Current", 3), nullptr);
  EXPECT_EQ(Run(dialog, {Check([&] { Select(dialog, 1); }), Click(dialog, dialog.kIDLoad)}), IDOK);
  EXPECT_TRUE(dialog.IsLoaded());
  EXPECT_TRUE(*dialog.GetResultEffects() == *EffectSetsQueue(u"Beta", 2));
}

TEST_F(EffectSetsTest, AnExportedSetImportedTwiceIntoAFreshStoreGivesItAndANumberedCopy) {
  const auto sky = EffectSetsQueue(u"Sky", 2);
  EffectSetsPutStored({sky});
  const std::string file = dir_.Posix("sky.effects");
  const CString path = dir_.Win(u"sky.effects").c_str();
  {
    CDlgImpExpBatchEffectPresets dialog(EffectSetsQueue(u"Current", 1), nullptr);
    Run(dialog,
        {Check([&] { EXPECT_TRUE(dialog.ExportPreset(*dialog.GetPresets()[0], path)); }), Click(dialog, IDCANCEL)});
  }
  const std::string exported = testsupport::FileBytes(file);
  ASSERT_FALSE(exported.empty());
  // The file is read only, as on a card or a disc.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);

  Store().Close();
  ASSERT_TRUE(Store().Open(dir_.Win(u"fresh.vxs").c_str(), true, u"settings", true));
  CDlgImpExpBatchEffectPresets dialog(EffectSetsQueue(u"Current", 1), nullptr);
  std::vector<std::string> listed;
  const auto import = Check([&] { EXPECT_TRUE(dialog.ImportPreset(path)); });
  EXPECT_EQ(Run(dialog, {import, import, Check([&] { listed = Listed(dialog); }), Click(dialog, IDOK)}), IDOK);
  EXPECT_EQ(listed, (std::vector<std::string>{"Sky", "Sky1"}));
  const VXPIPEffectQueueList stored = EffectSetsStored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_TRUE(*stored[0] == *sky);
  VXPIPEffectQueue copy = *sky;
  copy.Name() = u"Sky1";
  EXPECT_TRUE(*stored[1] == copy) << "the copy keeps the stored GUID";
  EXPECT_EQ(testsupport::FileBytes(file), exported);
}

TEST_F(EffectSetsTest, AnExportThatCannotReplaceAnOlderFileKeepsIt) {
  // A read-only older export: Linux would let the folder's owner delete it.
  dir_.Write("old.effects", "last week's set");
  ASSERT_EQ(::chmod(dir_.Posix("old.effects").c_str(), 0444), 0);
  const std::vector<std::string> entries = dir_.Entries();
  CDlgImpExpBatchEffectPresets dialog(EffectSetsQueue(u"Current", 1), nullptr);
  bool exported = true;
  Run(dialog, {Check([&] { exported = dialog.ExportPreset(*EffectSetsQueue(u"Sky", 2), dir_.Win(u"old.effects").c_str()); }),
               Click(dialog, IDCANCEL)});
  EXPECT_FALSE(exported);
  EXPECT_EQ(dir_.Read("old.effects"), "last week's set");
  EXPECT_EQ(dir_.Entries(), entries) << "nothing left beside it";
}

TEST(EffectSets, AnImportedNameTakesTheFirstFreeNumberUpTo999) {
  const auto named = [](std::vector<std::u16string> names) {
    VXPIPEffectQueueList sets;
    for (const auto& name : names) {
      auto set = std::make_shared<VXPIPEffectQueue>();
      set->Name() = name.c_str();
      sets.push_back(set);
    }
    return sets;
  };
  std::vector<std::u16string> upTo998{u"Sky"};
  for (int i = 1; i <= 998; ++i) upTo998.push_back(u"Sky" + plat::FromUtf8(std::to_string(i)));
  const struct Case {
    const char* what;
    std::vector<std::u16string> taken;
    std::u16string name, unique;
  } cases[] = {
      {"a free name stays", {u"Sea"}, u"Sky", u"Sky"},
      {"names compare with case", {u"sky"}, u"Sky", u"Sky"},
      {"taken: the first number", {u"Sky"}, u"Sky", u"Sky1"},
      {"a gap is filled", {u"Sky", u"Sky1", u"Sky3"}, u"Sky", u"Sky2"},
      {"every number to 998 taken: 999 unchecked", upTo998, u"Sky", u"Sky999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CDlgImpExpBatchEffectPresets::UniqueName(named(c.taken), c.name.c_str()), CString(c.unique.c_str()));
  }
}
