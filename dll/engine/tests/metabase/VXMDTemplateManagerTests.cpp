// The template list: its settings value read by a fresh start, changes by
// name and id with their events, template files exported and imported, an
// export that fails half-way, and the engine's pieces around it (the
// import's template ids, categories by full name).
#include <gtest/gtest.h>

#include <iterator>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "dll/base/tests/StreamTestSupport.h"
#include "dll/engine/tests/support/RecordStreamTestSupport.h"
#include "dll/engine/tests/support/MDTemplateTestSupport.h"

namespace {

using namespace mdtemplatetest;

TEST(VXMDTemplateManager, TheListIsStoredAndReadBackInNameOrder) {
  TemplateDatabase db;
  VXMDTemplateManager& manager = db.Manager();
  EXPECT_TRUE(manager.Templates().empty());
  // Equal names keep their stored order; the rest go by collation.
  VXMDTemplate b1 = Named(u"b", u"B1");
  b1.SetItem(TagItem(db.Tags().title, 0, {Lang(u"", u"t")}));
  manager.Templates() = {b1, Named(u"b", u"B2"), Named(u"c", u"C1"), Named(u"a", u"A1")};
  ASSERT_TRUE(manager.Store(true));
  EXPECT_EQ(db.TakeChangeEvents(), 1u);
  ASSERT_TRUE(manager.Store(false));
  EXPECT_EQ(db.TakeChangeEvents(), 0u);

  // The value: version 1, the count, then each template's stream.
  CRKMemFile stored(false, 8192, 4096);
  ASSERT_TRUE(db.Engine().Settings()->GetFileU(u"mdtemplates", &stored));
  recordtest::StoredBytes head;
  head.W(1).D(4).W(3).S(u"B1");
  const streamtest::Bytes bytes = streamtest::Contents(stored);
  ASSERT_GE(bytes.size(), head.b.size());
  EXPECT_EQ(streamtest::Hex(streamtest::Bytes(bytes.begin(), bytes.begin() + head.b.size())),
            streamtest::Hex(head.b));

  VXMDTemplateManager fresh(&db.Engine());
  ASSERT_TRUE(fresh.Open());
  EXPECT_EQ(NamesOf(fresh.Templates()), (std::vector<std::string>{"a", "b", "b", "c"}));
  auto second = std::next(fresh.Templates().begin());
  EXPECT_EQ(second->ID(), CString(u"B1"));
  ASSERT_EQ(second->Data().size(), 1u);
  EXPECT_EQ(second->Data()[0].TagOid, db.Tags().title);
  EXPECT_EQ(std::next(second)->ID(), CString(u"B2"));
  EXPECT_TRUE(fresh.Close());
  EXPECT_TRUE(fresh.Templates().empty());

  // Without a stored value the list is empty.
  ASSERT_TRUE(db.Engine().Settings()->DeleteU(u"mdtemplates"));
  ASSERT_TRUE(fresh.Open());
  EXPECT_TRUE(fresh.Templates().empty());
}

TEST(VXMDTemplateManager, SetTemplateReplacesByNameOrAddsWithAFreshId) {
  TemplateDatabase db;
  VXMDTemplateManager& manager = db.Manager();
  VXMDTemplate m = Named(u"m", u"ID-M");
  ASSERT_TRUE(manager.SetTemplate(m, false));
  VXMDTemplate z = Named(u"z");
  ASSERT_TRUE(manager.SetTemplate(z, true));
  // The caller's template received the id: a GUID's text, upper case, no braces.
  ASSERT_EQ(z.ID().GetLength(), 36);
  EXPECT_EQ(z.ID(), CString(z.ID()).MakeUpper());
  EXPECT_EQ(z.ID().Find(u'{'), -1);
  VXMDTemplate a = Named(u"a");
  ASSERT_TRUE(manager.SetTemplate(a, false));
  EXPECT_NE(a.ID(), z.ID());
  EXPECT_EQ(NamesOf(manager.Templates()), (std::vector<std::string>{"a", "m", "z"}));
  EXPECT_EQ(db.TakeChangeEvents(), 3u);

  // The same name replaces everything, the id included, also an empty one.
  VXMDTemplate again = Named(u"m");
  again.Desc() = u"new";
  ASSERT_TRUE(manager.SetTemplate(again, false));
  EXPECT_TRUE(again.ID().IsEmpty());
  EXPECT_FALSE(manager.HasTemplate(u"ID-M"));
  EXPECT_TRUE(manager.HasTemplate(u""));
  VXMDTemplate copy;
  ASSERT_TRUE(manager.GetTemplate(CString(), copy));
  EXPECT_EQ(copy.Desc(), CString(u"new"));
  // Ids compare with case.
  EXPECT_FALSE(manager.HasTemplate(CString(a.ID()).MakeLower()));
  VXMDTemplateManager::CTemplates::iterator position;
  ASSERT_TRUE(manager.GetTemplate(a.ID(), position));
  EXPECT_EQ(position->Name(), CString(u"a"));
  EXPECT_FALSE(manager.GetTemplate(u"none", position));
  EXPECT_TRUE(position == manager.Templates().end());
  EXPECT_EQ(manager.Templates().size(), 3u);

  // Only what was stored (z with store true) survives a fresh start.
  VXMDTemplateManager fresh(&db.Engine());
  ASSERT_TRUE(fresh.Open());
  EXPECT_EQ(NamesOf(fresh.Templates()), (std::vector<std::string>{"m", "z"}));
}

TEST(VXMDTemplateManager, RemovalsByNameAndIdRaiseTheirEventAlsoWhenNothingIsThere) {
  TemplateDatabase db;
  VXMDTemplateManager& manager = db.Manager();
  VXMDTemplate one = Named(u"one", u"1");
  VXMDTemplate two = Named(u"two", u"2");
  VXMDTemplate three = Named(u"three", u"3");
  for (VXMDTemplate* tmpl : {&one, &two, &three}) ASSERT_TRUE(manager.SetTemplate(*tmpl, true));
  db.TakeChangeEvents();

  EXPECT_FALSE(manager.RemoveTemplateByName(u"ONE", true));
  EXPECT_FALSE(manager.RemoveTemplateByID(u"9", true));
  EXPECT_EQ(db.TakeChangeEvents(), 2u);
  EXPECT_TRUE(manager.RemoveTemplateByName(u"one", true));
  EXPECT_TRUE(manager.RemoveTemplateByID(u"3", false));
  EXPECT_EQ(db.TakeChangeEvents(), 2u);
  EXPECT_EQ(NamesOf(manager.Templates()), (std::vector<std::string>{"two"}));

  VXMDTemplateManager fresh(&db.Engine());
  ASSERT_TRUE(fresh.Open());
  EXPECT_EQ(NamesOf(fresh.Templates()), (std::vector<std::string>{"three", "two"}));
}

TEST(VXMDTemplateManager, ExportAndImportGiveFreshIdsEachTime) {
  TemplateDatabase db;
  VXMDTemplateManager& manager = db.Manager();
  VXMDTemplate b = Named(u"b", u"IDB");
  b.SetItem(TagItem(db.Tags().keywords, 0, {Lang(u"", u"k1;k2")}));
  VXMDTemplateManager::CTemplates list{b, Named(u"a", u"IDA")};
  const std::u16string path = db.Folder().Win(u"set.mdt");
  ASSERT_TRUE(manager.Store(CString(path.c_str()), list));

  // Unscrambled: the magic text, version 1, the count.
  recordtest::StoredBytes head;
  head.S(u"MDTMPL").W(1).D(2).W(3).S(u"IDB");
  const std::string bytes = db.Folder().Read("set.mdt");
  EXPECT_EQ(bytes.substr(0, head.b.size()), std::string(head.b.begin(), head.b.end()));

  VXMDTemplateManager::CTemplates first{Named(u"stale")};
  VXMDTemplateManager::CTemplates second;
  ASSERT_TRUE(manager.Load(CString(path.c_str()), first));
  ASSERT_TRUE(manager.Load(CString(path.c_str()), second));
  // In file order, not sorted; the manager's own list is not touched.
  EXPECT_EQ(NamesOf(first), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(manager.Templates().empty());
  std::vector<CString> ids;
  for (const auto* got : {&first, &second})
    for (const VXMDTemplate& tmpl : *got) ids.push_back(tmpl.ID());
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(ids[i].GetLength(), 36);
    for (size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]);
  }
  ASSERT_EQ(first.front().Data().size(), 1u);
  EXPECT_EQ(first.front().Data()[0].Values[0].Value(), CString(u"k1;k2"));

  // Not a template file, and no file at all: false with an empty list.
  recordtest::StoredBytes wrong;
  wrong.S(u"MDTMPX").W(1).D(0);
  db.Folder().Write("other.mdt", std::string(wrong.b.begin(), wrong.b.end()));
  db.Folder().Write("short.mdt", "MD");
  for (const char16_t* name : {u"other.mdt", u"short.mdt", u"missing.mdt"}) {
    VXMDTemplateManager::CTemplates got{Named(u"stale")};
    EXPECT_FALSE(manager.Load(CString(db.Folder().Win(name).c_str()), got)) << metabasetest::Utf8(name);
    EXPECT_TRUE(got.empty());
  }
}

// An export that fails half-way leaves the file it was to replace as it was,
// and nothing beside it.
TEST(VXMDTemplateManager, AFailedExportLeavesTheOldFile) {
  TemplateDatabase db;
  VXMDTemplateManager& manager = db.Manager();
  const std::u16string path = db.Folder().Win(u"keep.mdt");
  VXMDTemplateManager::CTemplates old{Named(u"old")};
  ASSERT_TRUE(manager.Store(CString(path.c_str()), old));
  const std::string before = db.Folder().Read("keep.mdt");

  manager.SetExportHookForTesting([](UINT written) {
    if (written == 1) RKTHROW(RKERR_FILE_DISKFULL, 0);
  });
  VXMDTemplateManager::CTemplates longer{Named(u"new1"), Named(u"new2")};
  EXPECT_FALSE(manager.Store(CString(path.c_str()), longer));
  EXPECT_EQ(db.Folder().Read("keep.mdt"), before);
  std::vector<std::string> others;
  for (const std::string& name : db.Folder().Entries())
    if (name.rfind("catalog.db", 0) != 0) others.push_back(name);
  EXPECT_EQ(others, std::vector<std::string>{"keep.mdt"});

  // A complete export replaces it.
  manager.SetExportHookForTesting(nullptr);
  ASSERT_TRUE(manager.Store(CString(path.c_str()), longer));
  VXMDTemplateManager::CTemplates got;
  ASSERT_TRUE(manager.Load(CString(path.c_str()), got));
  EXPECT_EQ(NamesOf(got), (std::vector<std::string>{"new1", "new2"}));
}

TEST(VXMDTemplateManager, TheEngineKeepsImportTemplatesAndFindsCategoriesByFullName) {
  TemplateDatabase db;
  CRKEngine5& engine = db.Engine();
  EXPECT_TRUE(engine.GetImportTemplateNew().IsEmpty());
  engine.SetImportTemplateNew(u"N");
  engine.SetImportTemplateUpdate(u"U");
  engine.SetImportTemplateNewRO(u"NR");
  engine.SetImportTemplateUpdateRO(u"UR");
  EXPECT_EQ(engine.GetImportTemplateNew(), CString(u"N"));
  EXPECT_EQ(engine.GetImportTemplateUpdate(), CString(u"U"));
  EXPECT_EQ(engine.GetImportTemplateNewRO(), CString(u"NR"));
  EXPECT_EQ(engine.GetImportTemplateUpdateRO(), CString(u"UR"));

  const UINT top = db.AddGroup(u"Top");
  const UINT sub = db.AddGroup(u"Sub", top);
  EXPECT_EQ(engine.GetGroup(CString(u"Top")), top);
  EXPECT_EQ(engine.GetGroup(CString(u"Top|Sub")), sub);
  EXPECT_EQ(engine.GetGroup(CString(u"Sub")), 0u);
  EXPECT_EQ(engine.GetGroup(CString(u"top|sub")), 0u);
}

}  // namespace
