// The last steps of a conversion run:
// - the old off-line cache: files named by their old id (any letter case
//   of ".jpg" and ".jpeg", a name that only begins with the id) become the
//   previews of the new files; other names and ids count as not found;
//   with option 690 on, the cache files of JPEG files are skipped with
//   their protocol line; a full disk stops the step and fails the run;
// - metadata through the real tool: the on-line files' dates and keywords
//   are in the metadata store after the run, the off-line ones queued with
//   their warning; a target whose files are all off line starts no tool
//   and still reports the end of the metadata step;
// - the steps report in their order, relations and visual query data (made
//   from the converted thumbnails) on the
//   committed target, whose diagnosis writes its report beside the
//   protocol (dots in the folders kept); a target damaged before the
//   diagnosis gives its error text and the run completes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/ETToolFixture.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "engine/caches/RKCacheManager.h"
#include "imaging/VXPIP.h"
#include "sq/RKSQLite.h"
#include "src/dbconverter/tests/ConverterRunFixture.h"
#include "testsupport/Orvida4DatabaseWriter.h"
#include "testsupport/ToolOutput.h"
#include "win32/Paths.h"

using namespace convertertest;

namespace {

constexpr int kFinalStepsNoJpegCache = 690;

std::string FinalStepsRead(const std::string& posix) {
  std::ifstream in(posix, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ConverterFinalSteps : public ConverterRun {
 protected:
  // Files 5 (a JPEG), 12, 77 and 123 in one folder on disk; with a
  // thumbnail, file 12 has one.
  void WriteCatalogued(const std::vector<BYTE>& thumbnail = {}) {
    WriteSource([&](Orvida4DatabaseWriter& w) {
      if (!thumbnail.empty()) w.AddThumbnail({12, thumbnail});
      fs::create_directories(m_dir.Posix("pics"));
      w.AddFolder(OldFolder(1, u"pics", 0, {}));
      w.AddFile(OldFile(5, 1, u"five.jpg"));
      w.AddFile(OldFile(12, 1, u"twelve.png"));
      w.AddFile(OldFile(77, 1, u"seventy-seven.tif"));
      w.AddFile(OldFile(123, 1, u"one-two-three.png"));
      w.AddSettings({});
    });
  }
  // The old cache: each file's bytes name it.
  std::u16string WriteOldCache() {
    for (const char* name : {"10/123.jpg", "77.JPEG", "10/12x.jpg", "5.jpg", "abc.jpg", "10/999.jpeg", "10/notes.txt"}) {
      fs::create_directories(fs::path(m_dir.Posix(std::string("old-cache/") + name)).parent_path());
      m_dir.Write(std::string("old-cache/") + name, std::string("\xFF\xD8\xFF\xE0 cache of ") + name);
    }
    return m_dir.Win(u"old-cache");
  }
  // The preview of the new file made from the old one, read after the run; empty when there is none.
  std::string Preview(UINT oldId) {
    const CString path = m_engine->CacheManager()->GetFileName(m_run->FileMap().at(oldId), false);
    const auto posix = plat::ToPosixPath(path.GetString());
    if (!posix || !fs::exists(*posix)) return {};
    return FinalStepsRead(*posix);
  }
  std::vector<std::string> Column(const char16_t* sql) {
    std::vector<std::string> texts;
    CRKSQLite::CStatement statement(&m_engine->DB());
    EXPECT_EQ(statement.Prepare(sql), 0) << RunUtf8(sql);
    for (int rc = statement.Execute(); rc == 100; rc = statement.Step()) texts.push_back(RunUtf8(statement.GetString(0)));
    return texts;
  }
  // The step numbers in the order they were reported.
  std::vector<LPARAM> Steps() {
    std::vector<LPARAM> steps;
    for (const RunReport& r : Reports())
      if (r.first == CDBConverter::eReportStep) steps.push_back(r.second);
    return steps;
  }
  // A tool that leaves a mark each time it is started, then is the real one.
  std::u16string MarkingTool() {
    m_dir.Write("tool", "#!/bin/sh\necho started >> '" + m_dir.Posix("tool-started") + "'\nexec '" + ettest::ToolPosix() +
                            "' \"$@\"\n");
    fs::permissions(m_dir.Posix("tool"), fs::perms::owner_all);
    return m_dir.Win(u"tool");
  }
  // The tool path holds from the metadata step to the closing, so that
  // opening the target (in the run and after it) compares no tool version.
  void UseToolFromMetadataStep(const std::u16string& tool) {
    m_run->SetStepHookForTesting([this, tool](int step) {
      VXProperty* path = m_engine->VXPGetProperty(CRKEngine5::eOptETPath);
      if (step == CDBConverter::eStepMetadata) {
        m_withoutTool = path->GetString();
        path->SetString(CString(tool.c_str()));
      } else if (step == CDBConverter::eStepClosing) {
        path->SetString(m_withoutTool);
      }
    });
  }
  CString m_withoutTool;
};

}  // namespace

TEST_F(ConverterFinalSteps, OldCacheFilesBecomeThePreviewsOfTheNewFiles) {
  WriteCatalogued();
  m_engine->VXPGetProperty(kFinalStepsNoJpegCache)->SetInt(0);
  Convert(WriteOldCache());
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  EXPECT_EQ(m_run->Counts().cacheFiles, 6u);
  EXPECT_TRUE(HasLine("-- Converting off-line cache folder.")) << Protocol();
  EXPECT_TRUE(HasLine("6 files to process.")) << Protocol();
  const std::vector<std::string> warnings = Texts(m_run->Warnings());
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "2 files not found while converting the off-line cache."),
            warnings.end())
      << Protocol();
  const std::vector<RunReport> reports = ReportsOfStep(CDBConverter::eStepCache);
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports.front(), (RunReport{CDBConverter::eReportUnits, 6}));
  EXPECT_EQ(reports.back(), (RunReport{CDBConverter::eReportPosition, 6}));

  OpenTarget();
  const struct {
    UINT oldId;
    std::string preview;
  } cases[] = {
      {123, "\xFF\xD8\xFF\xE0 cache of 10/123.jpg"},
      {77, "\xFF\xD8\xFF\xE0 cache of 77.JPEG"},
      {12, "\xFF\xD8\xFF\xE0 cache of 10/12x.jpg"},
      {5, "\xFF\xD8\xFF\xE0 cache of 5.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(Preview(c.oldId), c.preview) << "old file " << c.oldId;
}

TEST_F(ConverterFinalSteps, WithJpegPreviewsOffTheCacheFilesOfJpegFilesAreSkipped) {
  WriteCatalogued();
  m_engine->VXPGetProperty(kFinalStepsNoJpegCache)->SetInt(1);
  Convert(WriteOldCache());
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  EXPECT_TRUE(HasLine("1 cache files not copied because the source file is a JPEG and caching is disabled for JPEG "
                      "files."))
      << Protocol();
  OpenTarget();
  EXPECT_EQ(Preview(5), "");
  EXPECT_EQ(Preview(123), "\xFF\xD8\xFF\xE0 cache of 10/123.jpg");
  EXPECT_EQ(Preview(77), "\xFF\xD8\xFF\xE0 cache of 77.JPEG");
}

// The free-space hook of the file layer stands for the full disk; the
// previews cannot be written because a file stands where each preview's
// folder would be made.
TEST_F(ConverterFinalSteps, AFullDiskStopsTheCacheAndFailsTheRun) {
  WriteCatalogued();
  const std::u16string cache = WriteOldCache();
  m_run->SetStepHookForTesting([this](int step) {
    if (step != CDBConverter::eStepCache) return;
    for (const auto& [oldId, newId] : m_run->FileMap()) {
      CString folder = m_engine->CacheManager()->GetFileFolder(newId, false);
      folder.TrimRight(u'\\');
      const auto posix = plat::ToPosixPath(folder.GetString());
      ASSERT_TRUE(posix);
      fs::create_directories(fs::path(*posix).parent_path());
      if (!fs::exists(*posix)) std::ofstream(*posix, std::ios::binary) << "in the way";
    }
    m_fileSystem.SetDiskFreeBytesForTesting(true, 1048575);
  });
  Convert(cache);
  m_fileSystem.SetDiskFreeBytesForTesting(false, 0);
  EXPECT_TRUE(m_run->IsFailed());
  EXPECT_EQ(Texts(m_run->Errors()), (std::vector<std::string>{"Disk C: is full. Cannot continue.",
                                                              "Failed while processing the off-line cache."}));
  EXPECT_TRUE(HasLine("Error: Disk C: is full. Cannot continue.")) << Protocol();
  EXPECT_TRUE(HasLine("--- Conversion failed.")) << Protocol();
  EXPECT_FALSE(Reported({CDBConverter::eReportStep, CDBConverter::eStepDiagnosis}));
  ExpectEnd(0);
  ExpectTargetEmpty();
}

TEST_F(ConverterFinalSteps, MetadataOfTheOnlineFilesIsReadAndTheOfflineFilesAreQueued) {
  WriteSource([&](Orvida4DatabaseWriter& w) {
    ettest::MakeJpeg(m_dir, "shots/a.jpg");
    ettest::MakeJpeg(m_dir, "shots/b.jpg");
    testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=2021:03:04 05:06:07",
                             "-Keywords=alpha", "-Keywords=beta", m_dir.Posix("shots/a.jpg")});
    testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=1999:12:31 23:59:58",
                             "-Keywords=gamma", m_dir.Posix("shots/b.jpg")});
    w.AddFolder(OldFolder(1, u"shots", 0, {}));
    w.AddFolder(OldFolder(2, u"gone", 0, {}));
    w.AddFile(OldFile(1, 1, u"a.jpg"));
    w.AddFile(OldFile(2, 1, u"b.jpg"));
    w.AddFile(OldFile(3, 2, u"c.jpg"));
    w.AddSettings({});
  });
  UseToolFromMetadataStep(MarkingTool());
  Convert();
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  EXPECT_TRUE(m_dir.Exists("tool-started"));
  EXPECT_TRUE(HasLine("-- Reading metadata for all on-line files.")) << Protocol();
  EXPECT_EQ(m_run->Counts().offlineNotProcessed, 1u);
  const std::vector<std::string> warnings = Texts(m_run->Warnings());
  EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      "1 off-line files not processed. YOU NEED to import metadata for these files when they are "
                      "on-line the next time."),
            warnings.end())
      << Protocol();
  const std::vector<RunReport> reports = ReportsOfStep(CDBConverter::eStepMetadata);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front(), (RunReport{CDBConverter::eReportUnits, 3}));
  EXPECT_EQ(reports.back(), (RunReport{CDBConverter::eReportPosition, 3}));
  EXPECT_TRUE(Reported({CDBConverter::eReportStep, CDBConverter::eStepMetadataDone}));

  OpenTarget();
  const struct {
    UINT oldId;
    std::vector<std::string> values;
  } cases[] = {
      {1, {"alpha", "beta", "2021:03:04 05:06:07"}},
      {2, {"gamma", "1999:12:31 23:59:58"}},
      {3, {}},
  };
  for (const auto& c : cases) {
    const std::u16string sql =
        u"SELECT tdata FROM md_tag_data WHERE oid = " + plat::FromUtf8(std::to_string(m_run->FileMap().at(c.oldId)));
    const std::vector<std::string> stored = Column(sql.c_str());
    for (const std::string& value : c.values)
      EXPECT_NE(std::find(stored.begin(), stored.end(), value), stored.end()) << "old file " << c.oldId << ": " << value;
    if (c.values.empty()) {
      EXPECT_TRUE(stored.empty()) << "old file " << c.oldId << ": " << stored.size() << " values";
    }
  }
}

TEST_F(ConverterFinalSteps, ATargetWhoseFilesAreAllOfflineStartsNoToolAndStillEndsTheMetadataStep) {
  WriteSource([&](Orvida4DatabaseWriter& w) {
    w.AddFolder(OldFolder(1, u"gone", 0, {}));
    w.AddFile(OldFile(1, 1, u"a.jpg"));
    w.AddFile(OldFile(2, 1, u"b.jpg"));
    w.AddSettings({});
  });
  UseToolFromMetadataStep(MarkingTool());
  Convert();
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  EXPECT_FALSE(m_dir.Exists("tool-started"));
  EXPECT_EQ(m_run->Counts().offlineNotProcessed, 2u);
  EXPECT_EQ(Texts(m_run->Warnings()),
            std::vector<std::string>{"2 off-line files not processed. YOU NEED to import metadata for these files when "
                                     "they are on-line the next time."});
  EXPECT_EQ(ReportsOfStep(CDBConverter::eStepMetadata),
            (std::vector<RunReport>{{CDBConverter::eReportUnits, 2},
                                    {CDBConverter::eReportPosition, 0},
                                    {CDBConverter::eReportPosition, 2}}));
  EXPECT_TRUE(Reported({CDBConverter::eReportStep, CDBConverter::eStepMetadataDone}));
}

TEST_F(ConverterFinalSteps, TheStepsReportInTheirOrderAndTheDiagnosisWritesBesideTheProtocol) {
  VXPIP picture;
  ASSERT_TRUE(vxpiptest::MakePattern(picture, 96, 64));
  VXBlob jpeg;
  ASSERT_TRUE(picture.SaveToMemory(jpeg, VXPIP::eFormatJPG, 24, 90, 0.1, true));
  WriteCatalogued(std::vector<BYTE>(jpeg.Buffer(), jpeg.Buffer() + jpeg.Size()));
  Convert(WriteOldCache(), "j.doe/Temp.1/OrvidaDBConverter.txt");
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  EXPECT_TRUE(m_run->Errors().empty()) << Protocol();
  EXPECT_EQ(Steps(), (std::vector<LPARAM>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 9, 14, 15, 16}));
  EXPECT_EQ(ReportsOfStep(CDBConverter::eStepRelations).front(), (RunReport{CDBConverter::eReportRunning, 100}));
  EXPECT_EQ(ReportsOfStep(CDBConverter::eStepVisualQuery).front(), (RunReport{CDBConverter::eReportUnits, 100}));
  for (const char* line : {"-- Updating file relations for all files.", "-- Updating visual query data for all files.",
                           "-- Running diagnosis on target database.", "--- Conversion completed."})
    EXPECT_TRUE(HasLine(line)) << line << "\n" << Protocol();
  EXPECT_EQ(RunUtf8(m_run->DiagnosisProtocolPath()),
            plat::ToUtf8(m_dir.Win(u"j.doe\\Temp.1\\OrvidaDBConverter_diag.txt")));
  EXPECT_TRUE(m_dir.Exists("j.doe/Temp.1/OrvidaDBConverter_diag.txt"));
  // The visual query data were made from the converted thumbnail.
  OpenTarget();
  EXPECT_EQ(Column(u"SELECT DISTINCT oid FROM vxv_core"),
            std::vector<std::string>{std::to_string(m_run->FileMap().at(12))});
}

TEST_F(ConverterFinalSteps, ATargetDamagedBeforeTheDiagnosisGivesItsErrorTextAndTheRunCompletes) {
  WriteCatalogued();
  m_run->SetStepHookForTesting([this](int step) {
    if (step == CDBConverter::eStepDiagnosis)
      m_engine->EnginePanic(VXEvent(SEventID{80, 1}, 0u, 0u, nullptr, nullptr, nullptr, 100, 0));
  });
  Convert();
  EXPECT_FALSE(m_run->IsFailed());
  EXPECT_EQ(Texts(m_run->Errors()),
            std::vector<std::string>{"Some errors were found during database diagnosis. You may need to run diagnosis "
                                     "a second time to ensure that all errors have been fixed."});
  EXPECT_TRUE(HasLine("--- Conversion completed.")) << Protocol();
  EXPECT_TRUE(m_dir.Exists("protocol0_diag.txt"));
  ExpectEnd(0);
  OpenTarget();
  EXPECT_EQ(TargetFolders().size(), 1u) << "the conversion was committed before the diagnosis";
}

// An abort in one of the last steps: no step after it in the order of
// execution reports itself, nothing is committed and no diagnosis runs.
TEST_F(ConverterFinalSteps, AnAbortInTheLastStepsCommitsNothingAndRunsNoDiagnosis) {
  WriteSmallSource();
  fs::create_directories(m_dir.Posix("old-cache/10"));
  const struct {
    int step;
    std::vector<int> later;  // in the order they would run
  } cases[] = {
      {CDBConverter::eStepProperties, {10, 11, 12, 13, 9, 14}},
      {CDBConverter::eStepMetadata, {11, 12, 13, 9, 14}},
      {CDBConverter::eStepRelations, {13, 9, 14}},
      {CDBConverter::eStepVisualQuery, {9, 14}},
      {CDBConverter::eStepCache, {14}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    AbortAtStep(c.step);
    Convert(m_dir.Win(u"old-cache"));
    EXPECT_TRUE(m_run->IsAborted());
    EXPECT_FALSE(m_run->IsFailed()) << Protocol();
    EXPECT_TRUE(HasLine("--- Conversion aborted.")) << Protocol();
    for (const int later : c.later) EXPECT_FALSE(Reported({CDBConverter::eReportStep, later})) << later;
    EXPECT_TRUE(m_run->DiagnosisProtocolPath().IsEmpty());
    ExpectEnd(1);
    ExpectTargetEmpty();
  }
}
