// The conversion run's stages, failures, aborts and repeated runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "src/dbconverter/tests/ConverterRunFixture.h"

using namespace convertertest;
namespace fs = std::filesystem;

// Drives whole conversions through the ConverterRun fixture and checks what they report, write to
// the protocol and leave in the target. Tests write a source, call Convert, and then look at the
// run object, the collected reports and lines, and the reopened target. A successful run is
// checked down to single files and bookmarks; failed, throwing and aborted runs must leave the
// source unchanged and an empty target empty. Several tests reuse one run object and one target
// name, so they depend on state being reset between runs. The last test needs no database and
// checks how a time span is split.
TEST_F(ConverterRun, ATreeOfFoldersAndFilesOnAndOffDiskConvertsWithItsBookmarks) {
  // Three nested folders on disk take 40 files each. Files 121 to 200 go into folder 4, which is
  // off disk, and account for the 80 in the off-line warning.
  const std::vector<std::pair<UINT, std::string>> levels = {{1, "pics"}, {2, "pics/a"}, {3, "pics/a/b"}};
  WriteSource([&](Orvida4DatabaseWriter& w) {
    WriteTree(w);
    for (UINT id = 1; id <= 200; ++id) {
      // Integer division picks the level: file 40 gives index 0 and file 41 index 1. File 121
      // would give index 3, past the end, so the limit of 120 is tested first.
      const UINT folder = id <= 120 ? levels[(id - 1) / 40].first : 4;
      const std::string name = "img" + std::to_string(id) + ".jpg";
      if (id <= 120) m_dir.Write(levels[(id - 1) / 40].second + "/" + name, "\xFF\xD8\xFF\xE0 jpeg " + name);
      w.AddFile(OldFile(id, folder, std::u16string(name.begin(), name.end())));
    }
    // Files 500 and 501 do not exist. All five bookmarks count as loaded, but only three can
    // arrive in the target.
    w.AddSettings({5, 130, 150, 500, 501});
  });

  Convert();

  EXPECT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  EXPECT_FALSE(m_run->IsAborted());
  // The callback returns 1 to let a long operation go on; after an abort it returns 0.
  EXPECT_EQ(CDBConverter::ProgressCallback(nullptr, reinterpret_cast<DWORD_PTR>(m_run.get())), 1);
  EXPECT_TRUE(m_run->Errors().empty()) << Protocol();
  // The files of the folder off disk.
  EXPECT_EQ(Texts(m_run->Warnings()), std::vector<std::string>{OfflineWarning(80)}) << Protocol();
  EXPECT_EQ(m_run->Counts().files, 200u);
  EXPECT_EQ(m_run->Counts().folders, 5u);
  ASSERT_EQ(m_run->FolderMap().size(), 5u);
  ASSERT_EQ(m_run->FileMap().size(), 200u);
  ExpectSourceUnchanged();

  // The file loop's positions, then the closing and the end.
  const auto reports = Reports();
  // The file loop is found by its unit count of 200, and the position reports directly behind it
  // are taken up to the first report of another kind.
  const auto units = std::find(reports.begin(), reports.end(), RunReport{CDBConverter::eReportUnits, 200});
  ASSERT_NE(units, reports.end());
  std::vector<RunReport> fileLoop(units + 1, std::find_if(units + 1, reports.end(), [](const RunReport& r) {
                                    return r.first != CDBConverter::eReportPosition;
                                  }));
  // The position 0 of the new unit count, then every 50th file from the first, then the whole.
  EXPECT_EQ(fileLoop, (std::vector<RunReport>{{6, 0}, {6, 0}, {6, 50}, {6, 100}, {6, 150}, {6, 200}}));
  // Guards the step back by three from the end in the next check.
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(std::vector<RunReport>(reports.end() - 3, reports.end()),
            (std::vector<RunReport>{{4, 15}, {4, 16}, {1, 0}}));
  std::vector<RunReport> steps;
  for (const auto& r : reports)
    if (r.first == CDBConverter::eReportStep) steps.push_back(r);
  // The step numbers must rise in this order, and this run reports no step 9.
  EXPECT_EQ(steps, (std::vector<RunReport>{{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}, {4, 8}, {4, 10},
                                           {4, 11}, {4, 12}, {4, 13}, {4, 14}, {4, 15}, {4, 16}}));
  EXPECT_EQ(reports.front(), (RunReport{0, 0}));

  for (const char* line :
       {"--- Conversion started.", "-- Loading Settings", "5 bookmarks loaded.", "-- Processing files and folders.",
        "\t200 files.", "\t5 folders.", "- Importing files.", "- Mapping folder thumbnails.", "- Importing bookmarks.",
        "Target database closed.", "Source database closed.", "--- Conversion completed."})
    EXPECT_TRUE(HasLine(line)) << line << "\n" << Protocol();
  EXPECT_TRUE(HasLine("Source database: " + plat::ToUtf8(Source()))) << Protocol();
  EXPECT_TRUE(HasLine("\t" + plat::ToUtf8(m_dir.Win(u"pics\\a\\b\\")))) << Protocol();
  // Searching backwards from position 0 can only match at the start, so this counts the lines that
  // begin with the prefix. A timed step added to or removed from the run changes the 11.
  EXPECT_EQ(std::count_if(m_lines.begin(), m_lines.end(),
                          [](const std::string& l) { return l.rfind("--  Duration: 00:", 0) == 0; }),
            11)
      << Protocol();
  // Only the warnings' summary follows the runtime line.
  const auto runtime = std::find_if(m_lines.begin(), m_lines.end(),
                                    [](const std::string& l) { return l.rfind("Runtime: 00:00:", 0) == 0; });
  ASSERT_NE(runtime, m_lines.end()) << Protocol();
  std::vector<std::string> after;
  // Blank lines are skipped, so the spacing of the summary is not fixed by the test.
  for (auto line = runtime + 1; line != m_lines.end(); ++line)
    if (!line->empty()) after.push_back(*line);
  EXPECT_EQ(after, (std::vector<std::string>{"1 warning(s):", "\t" + OfflineWarning(80)})) << Protocol();

  OpenTarget();
  // The tree: each level under the one above, the off-line folder at the top.
  const auto& folders = m_run->FolderMap();
  CRKFolder5 folder;
  // Pairs of old folder and old parent, with 0 for a folder at the top. The parent has to be
  // translated through the folder map before it is compared.
  for (const auto& [old, parent] : std::vector<std::pair<UINT, UINT>>{{1, 0}, {2, 1}, {3, 2}, {4, 0}, {5, 0}}) {
    SCOPED_TRACE(old);
    ASSERT_EQ(m_engine->GetFolder(folders.at(old), &folder), kOk);
    EXPECT_EQ(folder.ParentFolder(), parent == 0 ? 0u : folders.at(parent));
    EXPECT_EQ(CString(folder.URI().WindowsPath().c_str()).Right(1), u"\\");
    // Its own last update as a local date, whether files, children and a
    // thumbnail were added to it or not: a converted folder is not newly scanned.
    EXPECT_EQ(folder.LastUpdate(), COleDateTime(static_cast<__time64_t>(1500000000)).m_dt);
  }
  ASSERT_EQ(m_engine->GetFolder(folders.at(5), &folder), kOk);
  EXPECT_EQ(RunUtf8(folder.FriendlyName()), "empty");
  ASSERT_EQ(m_engine->GetFolder(folders.at(1), &folder), kOk);
  // A folder's thumbnail is a file id, so it must be the new id of old file 7. A folder without
  // one has 0.
  EXPECT_EQ(folder.Thumbnail(), m_run->FileMap().at(7));
  // Counts the folder's own 40 files, not the 80 in the levels below it.
  EXPECT_EQ(folder.Files().size(), 40u);
  ASSERT_EQ(m_engine->GetFolder(folders.at(5), &folder), kOk);
  EXPECT_EQ(folder.Thumbnail(), 0u);

  std::vector<GUID> guids;
  for (const auto& [old, id] : m_run->FileMap()) {
    SCOPED_TRACE(old);
    CRKCatFile5 file;
    ASSERT_EQ(m_engine->GetFile(id, &file), kOk);
    const auto& data = file.Properties();
    EXPECT_EQ(data.Width, 640u);
    // Size and checksum differ from file to file, so values that landed on the wrong file show up:
    // old file 3 must have size 1003 and checksum 21.
    EXPECT_EQ(data.Size, 1000u + old);
    EXPECT_EQ(data.CRC, 7u * old);
    EXPECT_EQ(data.Bpp, 24u);
    EXPECT_NE(data.Format, 0u);
    EXPECT_FALSE(data.Ltid == GUID_NULL);
    guids.push_back(data.Ltid);
    // A file on disk takes its date from the disk, in UTC. One that is off disk keeps the date
    // stored in the source, as a local date, and must not be left pending.
    if (old <= 120) {
      VXFSFile info;
      ASSERT_TRUE(VXFileSystem::GetFileInformationStatic(CString(m_dir.Win(u"pics").c_str()) +
                                                             (old <= 40   ? u""
                                                              : old <= 80 ? u"\\a"
                                                                          : u"\\a\\b") +
                                                             u"\\img" + CString(std::to_string(old).c_str()) + u".jpg",
                                                         info));
      // The dates are in days, so the tolerance of 1e-9 is about 86 microseconds.
      EXPECT_NEAR(data.LastUpdated, info.UTCLastModified().m_dt, 1e-9);
    } else {
      EXPECT_EQ(data.LastUpdated, COleDateTime(static_cast<__time64_t>(1400000000 + old)).m_dt);
      EXPECT_FALSE(m_engine->IsFilePending(id, false));
    }
  }
  // GUIDs have no order of their own. Comparing their bytes gives one that is good enough to bring
  // equal ids side by side, which the search for neighbours needs to prove them unique.
  std::sort(guids.begin(), guids.end(), [](const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof a) < 0; });
  EXPECT_EQ(std::adjacent_find(guids.begin(), guids.end(), [](const GUID& a, const GUID& b) { return a == b; }),
            guids.end());

  std::vector<UINT> bookmarked;
  // The bookmarks are read from collection 2. Both lists are sorted before the comparison, since
  // the order of the ids is not part of the check.
  CRKCollection* bookmarks = m_engine->CollectionManager().GetCollection(2, false);
  ASSERT_NE(bookmarks, nullptr);
  bookmarks->GetOids(bookmarked);
  std::sort(bookmarked.begin(), bookmarked.end());
  std::vector<UINT> expected = {m_run->FileMap().at(5), m_run->FileMap().at(130), m_run->FileMap().at(150)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(bookmarked, expected);
}

namespace {
// One way to make a run fail, with what it must leave behind. Error texts are compared in number
// and order, while the protocol lines only have to be present.
struct RunFailureCase {
  const char* name;
  // Prepares the source, the target and the cache folder of the case.
  std::function<void(ConverterRun&, std::u16string& cacheFolder)> prepare;
  std::vector<std::string> errors;  // a text ending in "*" is a prefix
  std::vector<std::string> lines;   // protocol lines the case writes
  // Tells whether the run got as far as opening the source, and so whether the line about closing
  // it must appear or must be absent.
  bool sourceOpened;
};
}  // namespace

// Each failing stage: its protocol lines, its error texts and the report of
// them, the source as it was, both databases closed and nothing committed.
TEST_F(ConverterRun, EachFailingStageStopsTheRunWithItsTexts) {
  // The markup is part of the text and appears unchanged in both the error list and the protocol.
  const std::string noTarget =
      "Error: Target database file not found or accessible.<LineBreak/><Bold>Note:</Bold> You have to create the "
      "target database in Orvida 5 first!";
  // The flags at the end of the cases show the order of the work: a bad cache folder or source
  // stops the run before the source is open, while a bad target is noticed after that. Texts are
  // compared letter by letter, "Attribtues" included.
  std::vector<RunFailureCase> cases = {
      {"cache folder without 10",
       [](ConverterRun& t, std::u16string& cache) {
         t.WriteSmallSource();
         // Creates sub-folder 11 but not 10, so the folder exists and still has the wrong
         // structure.
         fs::create_directories(t.m_dir.Posix("oldcache/11"));
         cache = t.m_dir.Win(u"oldcache");
       },
       {"Cache folder does not exist or has the wrong sub-folder structure."},
       {"Error: Cache folder does not exist or has the wrong sub-folder structure."},
       false},
      {"missing source",
       [](ConverterRun& t, std::u16string&) { t.m_sourceName = u"missing.rkd4"; },
       {"Error: Source database file not found or accessible."},
       {"Error: Source database file not found or accessible."},
       false},
      {"source that is not SQLite",
       [](ConverterRun& t, std::u16string&) {
         t.m_sourceName = u"text.rkd4";
         t.m_dir.Write("text.rkd4", std::string(4096, 'x'));
         // The file is written by hand here, so its bytes have to be recorded by hand too for the
         // comparison after the run.
         t.m_sourceBytes = t.m_dir.Read("text.rkd4");
       },
       {"Failed to open source database [*"},
       {},
       false},
      {"missing target",
       [](ConverterRun& t, std::u16string&) {
         t.WriteSmallSource();
         t.m_target = t.m_dir.Win(u"none.rkd5");
       },
       {noTarget},
       {noTarget},
       true},
      {"target with folders and attribute sets",
       [](ConverterRun& t, std::u16string&) {
         t.WriteSmallSource();
         t.OpenTarget();
         fs::create_directories(t.m_dir.Posix("there"));
         UINT folder = 0;
         ASSERT_EQ(t.m_engine->AddFolder(CString(t.m_dir.Win(u"there").c_str()), folder), ConverterRun::kOk);
         // The folder and the attribute set give one error each, so the run must check both before
         // it stops. The engine is closed afterwards to leave the target to the run.
         ASSERT_TRUE(t.m_engine->SimpleDB().DomainCreate(u"Stock", 0, u"", 0));
         t.m_engine->Close(nullptr, 0);
       },
       {"Target database already contains folders and files. It must be empty.",
        "Target database contains Attributes. It must be empty."},
       {"Error: Target database is not empty.", "Error: Target database contains Attribtues."},
       true},
      {"settings object missing",
       [](ConverterRun& t, std::u16string&) {
         // A folder but no settings: the databases open normally and the run stops at loading the
         // settings. Both closing lines must still be written.
         t.WriteSource([&](Orvida4DatabaseWriter& w) { w.AddFolder(t.OldFolder(1, u"small", 0, {})); });
       },
       {"Error while loadding settings and bookmarks."},
       {"Error: Cannot load settings.", "Target database closed.", "Source database closed."},
       true},
  };
  // A table of a later step that the source lacks stops the run at that step.
  const struct {
    const char* name;
    const char16_t* drop;
    const char* error;
    const char* stepError;
    const char* line;
  } missingTables[] = {
      {"thumbnail table missing", u"DROP TABLE b4trkt3", "Failed to load thumbnails: [*",
       "Error while converting thumbnails.", "-- Converting thumbnails."},
      {"transform table missing", u"DROP TABLE b4trkc11", "Failed to load file transforms: [*",
       "Error while converting file transformations.", "-- Converting file transforms."},
      {"category table missing", u"DROP TABLE b4trkc4", "Failed to load categories: [*",
       "Error while converting categories.", "-- Converting categories."},
  };
  // Builds a case from each table entry. The lambda copies the pointer to the SQL text, which is a
  // literal and outlives the loop. The first error is a prefix, because the text in brackets comes
  // from the database.
  for (const auto& m : missingTables)
    cases.push_back({m.name,
                     [drop = m.drop](ConverterRun& t, std::u16string&) {
                       t.WriteSource([&](Orvida4DatabaseWriter& w) {
                         w.AddFolder(t.OldFolder(1, u"small", 0, {}));
                         w.AddSettings({});
                         // The table is dropped last, with folder and settings in place, so the
                         // run passes the earlier steps and fails at the one that reads it.
                         w.Sql(drop);
                       });
                     },
                     {m.error, m.stepError},
                     {m.line, "Target database closed.", "Source database closed."},
                     true});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each case, since the missing target case points it at a file that does not
    // exist.
    m_target = m_dir.Win(u"new.rkd5");
    std::u16string cache;
    c.prepare(*this, cache);
    // Cuts the test folder and the backslash off the path, leaving new.rkd5. It has to be read
    // before the run, so that it describes the state the case prepared.
    const bool hadTarget = fs::exists(m_dir.Posix(plat::ToUtf8(m_target.substr(m_dir.Win().size() + 1))));
    Convert(cache);
    EXPECT_TRUE(m_run->IsFailed());
    const auto errors = Texts(m_run->Errors());
    // The loop below indexes both lists together, so a different length ends the test here.
    ASSERT_EQ(errors.size(), c.errors.size()) << Protocol();
    for (size_t i = 0; i < errors.size(); ++i) {
      const std::string& want = c.errors[i];
      // With a trailing star only the part before it has to match, at the start of the error.
      // Looking at the last character requires that no expected text is empty.
      if (want.back() == '*')
        EXPECT_EQ(errors[i].rfind(want.substr(0, want.size() - 1), 0), 0u) << errors[i];
      else
        EXPECT_EQ(errors[i], want);
    }
    for (const auto& line : c.lines) EXPECT_TRUE(HasLine(line)) << line << "\n" << Protocol();
    EXPECT_EQ(HasLine("Source database closed."), c.sourceOpened) << Protocol();
    EXPECT_TRUE(HasLine("--- Conversion failed.")) << Protocol();
    EXPECT_TRUE(HasLine(std::to_string(errors.size()) + " error(s) while converting the database:")) << Protocol();
    EXPECT_TRUE(HasLine("\t" + errors.front())) << Protocol();
    EXPECT_TRUE(Reported({CDBConverter::eReportErrors, 0}));
    ExpectEnd(0);
    // The missing source case has no file to compare.
    if (fs::exists(m_dir.Posix(plat::ToUtf8(m_sourceName)))) ExpectSourceUnchanged();
    // The filled target is excluded by the name of its case, so renaming that case means changing
    // this line too.
    if (hadTarget && std::string(c.name) != "target with folders and attribute sets") ExpectTargetEmpty();
    // The next case starts from a fresh target.
    if (hadTarget) CreateTarget(u"new.rkd5");
  }
}

// A step that throws: the summary follows at once, the transaction is
// discarded, both databases are closed, and the next run succeeds.
TEST_F(ConverterRun, AStepThatThrowsLeavesBothDatabasesClosedForTheNextRun) {
  for (const int order : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(order);
    WriteSmallSource();
    // Convert runs with the hook set, which makes the step with this number throw.
    m_run->ThrowInStepForTesting(order);
    Convert();
    EXPECT_TRUE(m_run->IsFailed());
    // The exception skips the normal ending, so the closing and failure lines must be absent even
    // though the run is marked as failed.
    EXPECT_FALSE(HasLine("Target database closed.")) << Protocol();
    EXPECT_FALSE(HasLine("--- Conversion failed.")) << Protocol();
    ExpectEnd(0);
    ExpectSourceUnchanged();
    ExpectTargetEmpty();

    // The same run object is used again, so the hook has to be cleared before the second
    // conversion.
    m_run->ThrowInStepForTesting(0);
    CreateTarget(u"new.rkd5");
    Convert();
    EXPECT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
    EXPECT_EQ(m_run->FileMap().size(), 1u);
    OpenTarget();
    // One folder in the target proves that the second run committed its work.
    EXPECT_EQ(TargetFolders().size(), 1u);
    // The engine must let go of the database before a new target is made under the same name.
    m_engine->Close(nullptr, 0);
    CreateTarget(u"new.rkd5");
  }
}

// Abort from the window's handler when a step's report arrives: that step
// stops at its next check, no later step runs and nothing is committed.
TEST_F(ConverterRun, AnAbortDuringAnyStepCommitsNothing) {
  WriteSmallSource();
  // The target is not recreated between the passes. An aborted run commits nothing, so the next
  // one finds it empty, as it requires.
  for (const int step : {1, 2, 3, 4}) {
    SCOPED_TRACE(step);
    // Must be set before Convert, because the abort is triggered by the step's report while the
    // run is under way.
    AbortAtStep(step);
    Convert();
    EXPECT_TRUE(m_run->IsAborted());
    // The engine's long operations are told to stop too.
    EXPECT_EQ(CDBConverter::ProgressCallback(nullptr, reinterpret_cast<DWORD_PTR>(m_run.get())), 0);
    // An abort is not a failure: the two states are kept apart, and so are the final reports, with
    // 1 here and 0 for a failed run.
    EXPECT_FALSE(m_run->IsFailed()) << Protocol();
    EXPECT_TRUE(HasLine("Abort requested.")) << Protocol();
    EXPECT_TRUE(HasLine("--- Conversion aborted.")) << Protocol();
    EXPECT_TRUE(Reported({CDBConverter::eReportAbortAsked, 0}));
    // No step after the aborted one reported itself.
    for (int later = step + 1; later <= CDBConverter::eStepFoldersAndFiles; ++later)
      EXPECT_FALSE(Reported({CDBConverter::eReportStep, later})) << later;
    EXPECT_FALSE(HasLine("- Importing files.")) << Protocol();
    // These steps come before the import of files, so there is nothing in the map yet.
    EXPECT_TRUE(m_run->FileMap().empty());
    ExpectEnd(1);
    ExpectSourceUnchanged();
    ExpectTargetEmpty();
  }
}

// An abort in a step after the files: the files converted so far are
// discarded with the transaction, and no later step reports itself.
TEST_F(ConverterRun, AnAbortDuringALaterStepCommitsNothingEither) {
  WriteSmallSource();
  for (const int step : {CDBConverter::eStepThumbnails, CDBConverter::eStepTransforms, CDBConverter::eStepCategories}) {
    SCOPED_TRACE(step);
    AbortAtStep(step);
    Convert();
    EXPECT_TRUE(m_run->IsAborted());
    EXPECT_FALSE(m_run->IsFailed()) << Protocol();
    EXPECT_TRUE(HasLine("--- Conversion aborted.")) << Protocol();
    // The map lives in memory and keeps its entry after the transaction is discarded. Its new id
    // then names a file that is not in the target.
    EXPECT_EQ(m_run->FileMap().size(), 1u);
    for (int later = step + 1; later <= CDBConverter::eStepCategories; ++later)
      EXPECT_FALSE(Reported({CDBConverter::eReportStep, later})) << later;
    // For the categories step the loop above has nothing to check, so this line shows that the run
    // did not go on to what follows.
    EXPECT_FALSE(HasLine("-- Converting custom sort orders.")) << Protocol();
    ExpectEnd(1);
    ExpectSourceUnchanged();
    ExpectTargetEmpty();
  }
}

// Folders listed twice in the tree, file names that would leave their
// folder and files whose folder was not converted: warnings, and the walk
// goes on. A second run on the same object starts afresh.
TEST_F(ConverterRun, ACycleAndNamesOutsideTheirFolderConvertWithWarningsAndTheNextRunStartsAfresh) {
  WriteSource([&](Orvida4DatabaseWriter& w) {
    fs::create_directories(m_dir.Posix("loop/inner"));
    // Folder 1 lists folder 2, which lists folder 1 and itself. Following the lists blindly would
    // not end; instead a folder met again gives a warning and is not entered a second time.
    w.AddFolder(OldFolder(1, u"loop", 0, {2}));
    w.AddFolder(OldFolder(2, u"loop\\inner", 1, {1, 2}));
    // Parent 77 does not exist, so the walk from the top does not reach this folder and it is not
    // converted.
    w.AddFolder(OldFolder(3, u"orphan", 77, {}));
    m_dir.Write("loop/fine.jpg", "\xFF\xD8 fine");
    w.AddFile(OldFile(1, 1, u"fine.jpg"));
    // Three kinds of name that are not plain: a path upwards, a path into a sub-folder, and the
    // parent folder itself.
    w.AddFile(OldFile(2, 1, u"..\\x.jpg"));
    w.AddFile(OldFile(3, 2, u"a/b.jpg"));
    w.AddFile(OldFile(4, 2, u".."));
    w.AddFile(OldFile(5, 3, u"lost.jpg"));
    // Folder 99 is not in the source at all, while folder 3 is there but was not converted. Both
    // files fall under the same warning, which counts 2.
    w.AddFile(OldFile(6, 99, u"lost2.jpg"));
    w.AddSettings({1});
  });
  Convert();
  EXPECT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  // The order is part of the check: folders first, then refused names, then the summary. No
  // off-line warning appears, so the refused and skipped files are not counted as off-line.
  EXPECT_EQ(Texts(m_run->Warnings()),
            (std::vector<std::string>{"Folder [1] is listed more than once in the folder tree.",
                                      "Folder [2] is listed more than once in the folder tree.",
                                      "File [2] '..\\x.jpg' is not added: its name is not a plain file name.",
                                      "File [3] 'a/b.jpg' is not added: its name is not a plain file name.",
                                      "File [4] '..' is not added: its name is not a plain file name.",
                                      "2 file(s) skipped because their folder was not converted."}));
  // The warning gives only a number; the protocol names each skipped file with its old folder.
  EXPECT_TRUE(HasLine("Failed to find new folder oid for file 5 (old folder oid: 3)")) << Protocol();
  EXPECT_TRUE(HasLine("Failed to find new folder oid for file 6 (old folder oid: 99)")) << Protocol();
  EXPECT_TRUE(HasLine("6 warning(s):")) << Protocol();
  EXPECT_EQ(m_run->FolderMap().size(), 2u);
  EXPECT_EQ(m_run->FileMap().size(), 1u);
  OpenTarget();
  // Collects the files of the whole target, so a refused file that ended up in some other folder
  // would be found as well.
  std::vector<UINT> files;
  CRKFolder5 folder;
  for (const UINT id : TargetFolders()) {
    ASSERT_EQ(m_engine->GetFolder(id, &folder), kOk);
    files.insert(files.end(), folder.Files().begin(), folder.Files().end());
  }
  EXPECT_EQ(files, (std::vector<UINT>{m_run->FileMap().at(1)}));
  m_engine->Close(nullptr, 0);
  ExpectSourceUnchanged();

  // A new source and target for the same run object, whose lists, counts and maps are still filled
  // from the first run.
  CreateTarget(u"second.rkd5");
  WriteSmallSource(u"second.rkd4");
  Convert();
  EXPECT_FALSE(m_run->IsFailed()) << Protocol();
  EXPECT_TRUE(m_run->Warnings().empty()) << Protocol();
  EXPECT_TRUE(m_run->Errors().empty());
  EXPECT_EQ(m_run->Counts().files, 1u);
  EXPECT_EQ(m_run->Counts().folders, 1u);
  EXPECT_EQ(m_run->FolderMap().size(), 1u);
  EXPECT_EQ(m_run->FileMap().size(), 1u);
  // The first source had a bookmark and this one has none, so a leftover would show.
  EXPECT_TRUE(m_run->Bookmarks().IsEmpty());
  EXPECT_TRUE(HasLine("0 bookmarks loaded.")) << Protocol();
}

TEST(ConverterDuration, SpansRoundByHalfASecondTowardsTheirSignAndKeepWholeHours) {
  struct Case {
    double seconds;
    int hours, minutes, secs;
  };
  // Seconds are rounded first and then split, and the sign goes to each part that is not 0: -65.4
  // becomes -65, which is -1 minute and -5 seconds. 3907 is 3600 + 300 + 7. Hours do not roll over
  // into days, so 26 stays 26.
  for (const Case& c : std::vector<Case>{{0.4, 0, 0, 0},
                                         {0.6, 0, 0, 1},
                                         {3907, 1, 5, 7},
                                         {26 * 3600.0, 26, 0, 0},
                                         {-65.4, 0, -1, -5},
                                         {-0.6, 0, 0, -1}}) {
    SCOPED_TRACE(c.seconds);
    // The span is passed in days, as the difference of two OLE dates would be, hence the division
    // by 86400.
    const auto d = CDBConverter::Duration(c.seconds / 86400.0);
    EXPECT_EQ(d.hours, c.hours);
    EXPECT_EQ(d.minutes, c.minutes);
    EXPECT_EQ(d.seconds, c.secs);
  }
}
