// The metadata-template task on a real catalogue and store with the real
// tool's tags: a template applied through the task and undone through the
// task manager leaves every file as it was, for each edge case of one table
// (no tag items; a file with pin 2 only; versions the relation manager
// finds; files that were and were not pending write-back; more than ten
// files, when the status bar shows the progress); a collection call that
// fails during the undo gives false while the rest is restored; an unknown
// template id and an undo whose transaction cannot begin give false.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TasksTestSupport.h"
#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksMDTemplate.h"
#include "testsupport/FreshProcess.h"
#include "ui/XTPStatusBar.h"
#include "win32/TextConv.h"

namespace {

using SMDTaskItem = VXMDTemplate::SDataItem;
using MDTaskCollections = CRKCollectionManager;

// The program and its frame, and a catalogue of JPEGs (one made, the others
// copies) with the store, relations, settings, collections and templates,
// lent to the application.
struct MDTaskProgram {
  explicit MDTaskProgram(const std::vector<std::u16string>& names) : framed(taskstest::Strings(), taskstest::Messages()) {
    const std::string folder = db.Folder().Posix("files");
    std::filesystem::create_directories(folder);
    for (size_t k = 0; k < names.size(); ++k) {
      const std::string path = folder + "/" + plat::ToUtf8(names[k]);
      if (k == 0)
        wbtest::WriteBackDatabase::MakeJpegAt(path);
      else
        std::filesystem::copy_file(folder + "/" + plat::ToUtf8(names[0]), path);
    }
    db.Load(names);
    CRKEngine5& engine = db.Engine();
    ready = framed.ready && !::testing::Test::HasFatalFailure() && engine.Settings()->Attach(&engine.DB(), u"dbset") &&
            engine.CollectionManager().Create() == 10001u && engine.MDTemplateManager().Open();
    framed.program.App().LendEngineForTesting(&engine);
    ready = ready && framed.program.App().StartTaskManagerForTesting();
    if (ready) Manager().Clear();
  }
  ~MDTaskProgram() { framed.program.App().LendEngineForTesting(nullptr); }
  CRKEngine5& Engine() { return db.Engine(); }
  VXMetabase& Store() { return db.Store(); }
  CRKTaskManager& Manager() { return *framed.program.App().GetTaskManager(); }
  bool ProgressShown() {
    return Frame().GetStatusBar()->FindPane(CMainFrame::kPaneProgress)->IsVisible() != FALSE;
  }
  CMainFrame& Frame() { return framed.frame; }
  // The template kept by the manager; its new id.
  CString AddTemplate(const std::vector<SMDTaskItem>& items) {
    VXMDTemplate tmpl;
    tmpl.Name() = u"Shoot";
    for (const SMDTaskItem& item : items) tmpl.SetItem(item);
    EXPECT_TRUE(Engine().MDTemplateManager().SetTemplate(tmpl, true));
    return tmpl.ID();
  }
  // Name-detected versions (the master "x.nef", its versions "x.jpg") that
  // carry every file state, linked as the relation manager links them.
  void Versions(UINT master, const std::vector<UINT>& versions) {
    SRelationDef def;
    def.Name = u"Versions";
    def.Type = eRelationVersion;
    def.MapType = 10;
    def.MasterPattern = u"\\.nef$";
    def.VersionPattern = u"^(_*{name})[+\\-_]*[0-9|a-z]*\\.(jpg|tif|dng|psd)$";
    def.SearchScope = 4;
    def.Depth = 1;
    def.Flags = SRelationDef::eFlagEnabled;
    def.ReplaceMasks.push_back({u"^_*", u"", 0});
    def.Attributes = CRKRelationManager::ePropagateRating | CRKRelationManager::ePropagateLabel |
                     CRKRelationManager::ePropagatePins | CRKRelationManager::ePropagateFlag;
    def.Rules = {u"Keywords"};
    ASSERT_TRUE(Engine().RelationManager().AddDef(def));
    for (UINT version : versions) {
      CRKSQLite::CStatement statement(&Engine().DB());
      ASSERT_EQ(statement.Prepare(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (?1,?2,?3,20,0)"), 0);
      statement.BindInt(1, master);
      statement.BindInt(2, version);
      statement.BindInt(3, def.Oid);
      ASSERT_EQ(statement.Execute(), 0);
    }
    Engine().RelationManager().Open();
  }

  appevents::Framed framed;
  wbtest::WriteBackDatabase db;
  bool ready = false;
};

SMDTaskItem MDTaskItem(SMDTaskItem::EType type, int number = 0, const char16_t* text = u"") {
  SMDTaskItem item;
  item.Type = type;
  item.Number = number;
  item.Text = text;
  return item;
}

SMDTaskItem MDTaskKeywords(const char16_t* values) {
  SMDTaskItem item;
  item.Type = SMDTaskItem::eTypeTagValue;
  item.TagOid = wbtest::kSubject;
  item.Separator = u";";
  item.Values.emplace_back(CString(), values);
  return item;
}

std::vector<std::u16string> MDTaskNames(UINT count) {
  std::vector<std::u16string> names;
  for (UINT n = 1; n <= count; ++n) names.push_back(u"f" + plat::FromUtf8(std::to_string(n)) + u".jpg");
  return names;
}

// Everything a template can change on a file, as one line: rating, label,
// flag, dot, pins, bookmark, every stored value, the pending write-back.
std::string MDTaskState(MDTaskProgram& program, UINT file) {
  CRKEngine5& engine = program.Engine();
  VXMetabase& store = program.Store();
  MDTaskCollections& collections = engine.CollectionManager();
  // The store counts a file without a rating or label row as rated 0 and
  // labelled empty; its cache must not answer for it here.
  store.ValueCacheRemove(file);
  double rating = 0;
  CString label;
  if (!store.GetRating(file, rating)) rating = 0;
  if (!store.GetLabel(file, label)) label.Empty();
  MDTaskCollections::EType flag = MDTaskCollections::eTypeFlagNone, dot = MDTaskCollections::eTypeDotNone;
  collections.GetFileFlag(file, flag);
  collections.GetFileDot(file, dot);
  bool pin1 = false, pin2 = false, pin3 = false;
  collections.GetFilePins(file, pin1, pin2, pin3);
  std::string line = "rating " + std::to_string(rating) + ", label " + plat::ToUtf8(label.view()) + ", flag " +
                     std::to_string(flag) +
                     ", dot " + std::to_string(dot) + ", pins " + std::to_string(pin1) + std::to_string(pin2) +
                     std::to_string(pin3) + ", bookmark " + std::to_string(collections.GetFileBookmark(file)) +
                     ", pending " + std::to_string((taskstest::PendingBits(engine, file) & 2048u) != 0) + "/" +
                     std::to_string(store.NeedsWriteBackFile(file, nullptr)) + ", values";
  store.ValueCacheRemove(file);
  VXMetabase::CTagValues values(&store);
  if (!store.GetFileValues(file, values, nullptr, nullptr, false)) return line + " unreadable";
  CBitVector tags;
  values.GetTags(tags);
  std::vector<UINT> ids;
  tags.Convert(ids);
  for (UINT tag : ids) {
    // Rating and label stand above, as the store reads them.
    if (tag == wbtest::kRating || tag == wbtest::kLabel) continue;
    std::vector<VXMetabase::STagValue> list;
    values.GetValue(tag, list);
    for (const VXMetabase::STagValue& v : list)
      line += " " + std::to_string(tag) + "=" + plat::ToUtf8(std::u16string(v.value.Value().GetString()));
  }
  return line;
}

std::vector<std::string> MDTaskStates(MDTaskProgram& program, UINT count) {
  std::vector<std::string> states;
  for (UINT file = 1; file <= count; ++file) states.push_back(std::to_string(file) + ": " + MDTaskState(program, file));
  return states;
}

struct MDTaskCase {
  const char* what;
  std::function<void(MDTaskProgram&)> before;  // the files' state before the template
  std::vector<SMDTaskItem> items;
  std::vector<UINT> files;     // given to the task
  std::vector<UINT> affected;  // the files the task records
  bool progress;               // the status bar shows the undo's progress
};

// One catalogue for every case (a program starts once in a process): files
// 1 to 12 "f<n>.jpg", 13 a master "s1.nef" with its versions 14 "s1.jpg"
// and 15 "s1-edit.tif", 16 "other.jpg", 17 to 19 "h<n>.jpg".
constexpr UINT kMDTaskFiles = 19;
std::vector<std::u16string> MDTaskShoot() {
  std::vector<std::u16string> names = MDTaskNames(12);
  for (const char16_t* name : {u"s1.nef", u"s1.jpg", u"s1-edit.tif", u"other.jpg", u"h1.jpg", u"h2.jpg", u"h3.jpg"})
    names.push_back(name);
  return names;
}

}  // namespace

TEST(TaskMDTemplate, UndoGivesEveryAffectedFileItsStateBack) {
  if (!testsupport::InFreshProcess()) return;
  using I = SMDTaskItem;
  MDTaskProgram program(MDTaskShoot());
  ASSERT_TRUE(program.ready);
  program.Versions(13, {14, 15});
  // The template manager gives the versions their share.
  program.Engine().VXPGetProperty(71)->SetInt(1);
  const std::vector<MDTaskCase> cases = {
      {"no tag items: rating, label and the collections only",
       [](MDTaskProgram& p) {
         ASSERT_TRUE(p.Store().SetRating(17, 2));
         ASSERT_TRUE(p.Store().SetLabel(17, u"Blue"));
         ASSERT_TRUE(p.Engine().CollectionManager().SetFlag({18}, MDTaskCollections::eTypeFlagOff, false));
         ASSERT_TRUE(p.Engine().CollectionManager().SetDot({18}, MDTaskCollections::eTypeDotGreen, false));
         ASSERT_TRUE(p.Engine().CollectionManager().SetBookmark({17}, true, false));
       },
       {MDTaskItem(I::eTypeRating, 5), MDTaskItem(I::eTypeLabel, 0, u"Red"), MDTaskItem(I::eTypeFlag, 1),
        MDTaskItem(I::eTypeDotRed, 1), MDTaskItem(I::eTypeBookmark, 0)},
       {17, 18},
       {17, 18},
       false},
      {"a file with pin 2 only gets exactly pin 2 back, one without pins none",
       [](MDTaskProgram& p) {
         ASSERT_TRUE(p.Engine().CollectionManager().SetPin({1}, MDTaskCollections::ePinsGreen, true, false));
       },
       {MDTaskItem(I::eTypePinRed, 1), MDTaskItem(I::eTypePinGreen, 0), MDTaskItem(I::eTypePinBlue, 1)},
       {1, 2},
       {1, 2},
       false},
      {"the versions the relation manager finds are recorded and restored",
       [](MDTaskProgram& p) {
         ASSERT_TRUE(p.Store().SetRating(14, 1));
         ASSERT_TRUE(p.Store().SetKeywords(15, {u"old"}, true, false, nullptr));
         ASSERT_TRUE(p.Engine().CollectionManager().SetPin({15}, MDTaskCollections::ePinsGreen, true, false));
       },
       {MDTaskItem(I::eTypeRating, 4), MDTaskItem(I::eTypePinRed, 1), MDTaskKeywords(u"shoot;studio")},
       {13},
       {13, 14, 15},
       false},
      {"a file pending before stays pending, one that was not is not",
       [](MDTaskProgram& p) { ASSERT_TRUE(p.Store().SetKeywords(3, {u"kept"}, true, false, nullptr)); },
       {MDTaskKeywords(u"new"), MDTaskItem(I::eTypeRating, 3)},
       {3, 4},
       {3, 4},
       false},
      {"more than ten files show the progress",
       [](MDTaskProgram& p) {
         for (UINT file : {1u, 5u, 11u}) ASSERT_TRUE(p.Store().SetKeywords(file, {u"before"}, true, false, nullptr));
       },
       {MDTaskKeywords(u"after")},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       true},
  };
  for (const MDTaskCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.before(program);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const CString id = program.AddTemplate(c.items);
    const std::vector<std::string> before = MDTaskStates(program, kMDTaskFiles);

    auto* task = new CRKTaskMDTemplate;
    ASSERT_TRUE(task->ApplyTemplate(id, c.files));
    EXPECT_TRUE(task->CanUndo());
    EXPECT_EQ(task->AffectedFiles(), c.affected);
    const std::vector<std::string> applied = MDTaskStates(program, kMDTaskFiles);
    for (UINT file : c.affected) EXPECT_NE(applied[file - 1], before[file - 1]) << "the template changed file " << file;
    bool shown = false;
    task->SetTagValuesRestoredHookForTesting([&](UINT) { shown = shown || program.ProgressShown(); });
    program.Manager().Add(task);
    ASSERT_EQ(program.Manager().UndoQueueLength(), 1u);

    EXPECT_TRUE(program.Manager().Undo());
    EXPECT_EQ(MDTaskStates(program, kMDTaskFiles), before);
    EXPECT_EQ(shown, c.progress);
    EXPECT_FALSE(program.ProgressShown());
  }
}

TEST(TaskMDTemplate, ACollectionCallFailingInTheUndoGivesFalseAndTheRestIsRestored) {
  if (!testsupport::InFreshProcess()) return;
  MDTaskProgram program(MDTaskNames(2));
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.Store().SetRating(1, 1));
  ASSERT_TRUE(program.Engine().CollectionManager().SetPin({1}, MDTaskCollections::ePinsBlue, true, false));
  const CString id = program.AddTemplate({MDTaskItem(SMDTaskItem::eTypeRating, 5), MDTaskItem(SMDTaskItem::eTypeDotBlue, 1),
                                          MDTaskItem(SMDTaskItem::eTypePinRed, 1), MDTaskKeywords(u"shoot")});
  const std::vector<std::string> before = MDTaskStates(program, 2);
  auto* task = new CRKTaskMDTemplate;
  ASSERT_TRUE(task->ApplyTemplate(id, {1, 2}));
  program.Manager().Add(task);
  // The colour-dot collections can no longer be stored.
  ASSERT_EQ(program.Engine().DB().Execute(
                u"CREATE TRIGGER mdtask_refuse_dot BEFORE UPDATE ON col WHEN NEW.id BETWEEN 31 AND 34 BEGIN "
                u"SELECT RAISE(ABORT, 'refused'); END; CREATE TRIGGER mdtask_refuse_dot_insert BEFORE INSERT ON col "
                u"WHEN NEW.id BETWEEN 31 AND 34 BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
            0);

  EXPECT_FALSE(program.Manager().Undo());
  EXPECT_EQ(program.Manager().UndoQueueLength(), 0u);
  ASSERT_EQ(program.Engine().DB().Execute(u"DROP TRIGGER mdtask_refuse_dot; DROP TRIGGER mdtask_refuse_dot_insert;"), 0);
  // Everything is back as the engine sees it; the dots only in memory, since
  // their store was refused.
  EXPECT_EQ(MDTaskStates(program, 2), before);
  std::vector<UINT> blue;
  CRKCollectionManager reread(&program.Engine());
  ASSERT_EQ(reread.Open(), 10001u);
  ASSERT_TRUE(reread.GetCollectionOids(MDTaskCollections::eTypeDotBlue, blue));
  EXPECT_EQ(blue, (std::vector<UINT>{1, 2})) << "the stored dots are still the template's";
}

TEST(TaskMDTemplate, AnUnknownTemplateAndAnUndoThatCannotBeginGiveFalse) {
  if (!testsupport::InFreshProcess()) return;
  MDTaskProgram program(MDTaskNames(2));
  ASSERT_TRUE(program.ready);
  const std::vector<std::string> before = MDTaskStates(program, 2);
  {
    auto* task = new CRKTaskMDTemplate;
    EXPECT_FALSE(task->ApplyTemplate(u"NO-SUCH-TEMPLATE", {1, 2}));
    EXPECT_FALSE(task->CanUndo());
    EXPECT_EQ(task->State(), 1);
    delete task;
    EXPECT_EQ(MDTaskStates(program, 2), before);
  }
  const CString id = program.AddTemplate({MDTaskItem(SMDTaskItem::eTypeRating, 5)});
  CRKTaskMDTemplate task;
  ASSERT_TRUE(task.ApplyTemplate(id, {1}));
  const std::vector<std::string> applied = MDTaskStates(program, 2);
  {
    CSQLiteTransaction reading(&program.Engine().DB(), false, u"a reader of the test", __LINE__);
    ASSERT_TRUE(reading.BeginTrans(false, true));
    EXPECT_FALSE(task.Undo());
    reading.Rollback();
  }
  EXPECT_EQ(MDTaskStates(program, 2), applied) << "an undo that could not begin changed nothing";
  EXPECT_TRUE(task.Undo());
  EXPECT_EQ(MDTaskStates(program, 2), before);
}
