// The thesaurus manager's imports that reach the database, over a real
// catalogue of JPEGs whose keyword values the test stores:
// - the import from the database: a first value with 15 path separators
//   comes in without a question, a later one with 16 asks (and No leaves it
//   out), one with 12 does not ask, one with 10 never; one undo step; an
//   entry without tags changes nothing but marks the window modified;
// - the category import through a category file the test writes: the
//   question's Cancel does nothing; button 1001 adds the categories and
//   gives no file a keyword; with the files, the lines with three fields or
//   an unknown folder are skipped and the others get their keywords in one
//   transaction; a cancel while those are written rolls the transaction
//   back and leaves no keyword of the file in the copy and no step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/tests/mdpanel/ThesMgrTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

using thesmgrtest::Utf8;

// A keyword path of that many separators, its levels named after the count.
CString ThesDBPath(int separators) {
  CString path;
  for (int level = 0; level <= separators; ++level) {
    CString part;
    part.Format(u"%sL%d_%d", level ? u"|" : u"", separators, level);
    path += part;
  }
  return path;
}

struct ThesDBRig {
  explicit ThesDBRig(size_t fileCount) : framed({}, thesmgrtest::Messages(), thesmgrtest::AddProperties) {
    std::vector<std::u16string> names;
    for (size_t k = 0; k < fileCount; ++k) names.push_back(u"f" + std::u16string(1, static_cast<char16_t>(u'0' + k)) + u".jpg");
    db.Load(names);
    ready = framed.ready && !::testing::Test::HasFatalFailure() && framed.program.App().StartTaskManagerForTesting() &&
            host.CreateEx(0, nullptr, u"thesaurus manager test", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 800, 800),
                          nullptr, 0);
    framed.program.App().LendEngineForTesting(&db.Engine());
  }
  ~ThesDBRig() {
    wnd.reset();
    if (host.GetSafeHwnd()) host.DestroyWindow();
    framed.program.App().LendEngineForTesting(nullptr);
  }
  // The window over a copy with the keyword entry (bound to the keyword
  // tag) and an entry bound to no tag.
  bool Open() {
    wnd = std::make_unique<CThesMgrWnd>(&db.Engine(), VXThesaurus::VIRTUAL_KEYWORDS, u"en");
    VXThesaurus& copy = wnd->Working();
    copy.SetLangID(u"en");
    VXThesaurus::STEntry keywords;
    keywords.ID = VXThesaurus::VIRTUAL_KEYWORDS;
    keywords.MDKeys.push_back(db.Store().GetTagOid(mbslot::kHierarchicalKeywords));
    keywords.Names.emplace_back(u"en", u"Keywords");
    VXThesaurus::STEntry untagged;
    untagged.ID = u"UNTAGGED";
    untagged.Names.emplace_back(u"en", u"Untagged");
    return copy.AddEntry(keywords) == VXThesaurus::Ok && copy.AddEntry(untagged) == VXThesaurus::Ok &&
           wnd->Create(CRect(0, 0, 780, 780), &host) != FALSE;
  }
  bool Has(const CString& path) {
    VXThesaurus::SElement* element = nullptr;
    return wnd->Working().GetElemFromPath(VXThesaurus::VIRTUAL_KEYWORDS, path, element, u"|", true, true);
  }
  // The file's keywords as the store reads them.
  std::vector<std::string> Keywords(UINT fileId) {
    VXMetabase::CTagValues values(&db.Store());
    const UINT tag = db.Store().GetTagOid(mbslot::kHierarchicalKeywords);
    const std::vector<UINT> tags{tag};
    std::vector<VXMetabase::STagValue> found;
    std::vector<std::string> out;
    if (db.Store().GetFileValues(fileId, values, nullptr, &tags, true) && values.GetValue(tag, found))
      for (const VXMetabase::STagValue& value : found) out.push_back(Utf8(value.value.Value()));
    std::sort(out.begin(), out.end());
    return out;
  }

  appevents::Framed framed;
  wbtest::WriteBackDatabase db;
  CWnd host;
  std::unique_ptr<CThesMgrWnd> wnd;
  bool ready = false;
};

}  // namespace

TEST(ThesMgrWndDBImport, TheFirstDeepValueComesInAndOnlyADeeperOneBeyondTenLevelsAsks) {
  if (!testsupport::InFreshProcess()) return;
  // The values by frequency: 15 separators on four files, 16 on three, 12 on two, 10 on one.
  const std::vector<int> separators = {15, 15, 15, 15, 16, 16, 16, 12, 12, 10};
  ThesDBRig rig(separators.size());
  ASSERT_TRUE(rig.ready);
  for (size_t k = 0; k < separators.size(); ++k)
    ASSERT_TRUE(rig.db.Store().SetKeywords(static_cast<UINT>(k + 1), {ThesDBPath(separators[k])}, false, false, u"en"));
  ASSERT_TRUE(rig.Open());
  const std::vector<BYTE> before = thesmgrtest::Bytes(rig.wnd->Working());
  {
    thesmgrtest::Answers answers({IDNO});
    rig.wnd->SendMessage(WM_COMMAND, CThesMgrWnd::eCmdImportDB, 0);
    EXPECT_EQ(answers.asked, std::vector<std::string>{"VXR_MSG_THESAURUS_LEVEL_LIMIT_EXCEEDED"}) << "16 asks, once";
  }
  for (const auto& [count, added] : std::vector<std::pair<int, bool>>{{15, true}, {16, false}, {12, true}, {10, true}})
    EXPECT_EQ(rig.Has(ThesDBPath(count)), added) << count << " separators";
  EXPECT_TRUE(rig.wnd->IsModified());
  ASSERT_EQ(rig.wnd->SnapshotsOnStackForTesting(), 1u);
  EXPECT_EQ(rig.wnd->GetProgressDialog(), nullptr) << "the progress dialog closed";
  rig.wnd->SendMessage(WM_COMMAND, CThesMgrWnd::eCmdUndo, 0);
  EXPECT_TRUE(thesmgrtest::Bytes(rig.wnd->Working()) == before) << "one step undoes the import";

  // An entry without tags: nothing changes, the window is marked modified.
  ASSERT_FALSE(rig.wnd->IsModified());
  const std::vector<CString>& lines = rig.wnd->GetEntryList();
  const auto untagged = std::find(lines.begin(), lines.end(), CString(u"Untagged"));
  ASSERT_NE(untagged, lines.end());
  rig.wnd->OnEntryChosen(static_cast<int>(untagged - lines.begin()));
  rig.wnd->SendMessage(WM_COMMAND, CThesMgrWnd::eCmdImportDB, 0);
  EXPECT_TRUE(thesmgrtest::Bytes(rig.wnd->Working()) == before);
  EXPECT_EQ(rig.wnd->SnapshotsOnStackForTesting(), 0u);
  EXPECT_TRUE(rig.wnd->IsModified());
}

TEST(ThesMgrWndDBImport, CategoriesBecomeKeywordsAndTheirFilesGetThemInOneTransaction) {
  if (!testsupport::InFreshProcess()) return;
  ThesDBRig rig(3);
  ASSERT_TRUE(rig.ready);
  const std::u16string folder = rig.db.Folder().Win(u"files");
  const auto file = [&](const char* name) { return plat::ToUtf8(folder) + "\\" + name; };
  // Part 1 the categories; part 2 the files of two of them: a line of
  // three fields and one in a folder the catalogue lacks among them.
  rig.framed.folder.Write("cats.rkcs", "Events.Party;;;;;;;;;;\r\nEvents.Wedding;;;;;;;;;;\r\nPlaces;;;;;;;;;;\r\n"
                                       "[Events.Party]\r\n" +
                                           file("f0.jpg") + "|0x10||0\r\n" + file("f1.jpg") + "|0x11|\r\n" +
                                           plat::ToUtf8(rig.framed.folder.Win(u"nowhere")) + "\\f2.jpg|0x12||0\r\n"
                                           "[Places]\r\n" +
                                           file("f2.jpg") + "|0x13||0\r\n");
  const CString path(rig.framed.folder.Win(u"cats.rkcs").c_str());
  const std::vector<std::string> none;
  const struct Case {
    const char* name;
    int button;
    // The write phase is cancelled.
    bool cancel;
    bool added;
    std::vector<std::vector<std::string>> keywords;  // of files 1 to 3
  } cases[] = {
      {"the question cancelled", IDCANCEL, false, false, {none, none, none}},
      {"the keywords only", 1001, false, true, {none, none, none}},
      {"cancelled while the files are written", 1002, true, false, {none, none, none}},
      {"the keywords and the files", 1002, false, true, {{"Events|Party"}, none, {"Places"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(rig.Open());
    const std::vector<BYTE> before = thesmgrtest::Bytes(rig.wnd->Working());
    // The checks of the keywords' phase (three), of the files' (two packs),
    // then the first of the writes.
    int checks = 0;
    rig.wnd->SetProgressHookForTesting([&](CRKProgressDialog* progress) {
      if (++checks == 6 && c.cancel && progress) progress->m_bCancelled = true;
    });
    {
      thesmgrtest::Answers answers({c.button});
      rig.wnd->ImportFile(path);
      thesmgrtest::Rig::Drain();
      EXPECT_EQ(answers.asked, std::vector<std::string>{"VXR_MSG_THESAURUS_IMPORTCATS"});
    }
    for (const char16_t* keyword : {u"Events|Party", u"Events|Wedding", u"Places"})
      EXPECT_EQ(rig.Has(keyword), c.added) << Utf8(keyword);
    EXPECT_EQ(rig.wnd->SnapshotsOnStackForTesting(), c.added ? 1u : 0u);
    EXPECT_EQ(rig.wnd->IsModified(), c.added);
    if (!c.added) EXPECT_TRUE(thesmgrtest::Bytes(rig.wnd->Working()) == before);
    EXPECT_EQ(rig.wnd->GetProgressDialog(), nullptr);
    for (UINT id = 1; id <= 3; ++id) EXPECT_EQ(rig.Keywords(id), c.keywords[id - 1]) << "file " << id;
  }
}

