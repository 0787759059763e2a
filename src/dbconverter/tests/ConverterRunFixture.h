#pragma once
// The conversion run: a source written by the test-support writer into a
// target the test creates through the engine, the reports received on a
// headless window pumped on the test's thread while the run works on a
// thread of its own, as the dialog's worker does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/metabase/VXMetabase.h"
#include "plugincore/VXPlugInManager.h"
#include "src/dbconverter/DBConverter.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogFile.h"
#include "testsupport/Orvida4DatabaseWriter.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"

namespace convertertest {

namespace fs = std::filesystem;
using testsupport::Orvida4DatabaseWriter;
using testsupport::Orvida4FileRecord;
using testsupport::Orvida4FolderRecord;

using RunReport = std::pair<WPARAM, LPARAM>;

// The reports of the window's run, and what the window does on each.
inline std::mutex g_runReportsLock;
inline std::vector<RunReport> g_runReports;
inline std::function<void(const RunReport&)> g_runReportHandler;

inline LRESULT CALLBACK RunReportProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message != CDBConverter::ReportMessage()) return DefWindowProcW(hwnd, message, w, l);
  {
    std::lock_guard<std::mutex> guard(g_runReportsLock);
    g_runReports.emplace_back(w, l);
  }
  if (g_runReportHandler) g_runReportHandler({w, l});
  return 0;
}

inline std::string RunUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

class RunPlugIns : public VXPlugInManager {
 public:
  RunPlugIns() = default;
};

class ConverterRun : public ::testing::Test {
 public:
  static constexpr DWORD kOk = 10001;

  void SetUp() override {
    ASSERT_TRUE(m_log.Open(m_dir.Win(u"run.log"), 50));
    const auto plugIns = plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/plugins");
    ASSERT_TRUE(plugIns);
    ASSERT_TRUE(m_plugIns.Startup(nullptr, CString(plugIns->c_str()), nullptr));
    m_engine = std::make_unique<CRKEngine5>(&m_log, &m_plugIns, &m_fileSystem);
    m_engine->VXPGetProperty(1100)->SetString(CString(m_dir.Win(u"cache").c_str()));
    // No tool: the opening compares no tool version and rebuilds no tag table.
    m_engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(m_dir.Win(u"no-tool").c_str()));
    m_engine->Metabase().SetCreateLoadsToolListForTesting(false);
    CreateTarget(u"new.rkd5");
    m_hwnd = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, &RunReportProc);
    ASSERT_NE(m_hwnd, nullptr);
    m_window.Attach(m_hwnd);
    m_run = std::make_unique<CDBConverter>(&m_window, &m_protocol, m_engine.get(), &m_log);
  }
  void TearDown() override {
    g_runReportHandler = nullptr;
    m_run.reset();
    if (m_engine->IsOpen()) m_engine->Close(nullptr, 0);
    m_window.Detach();
    DestroyWindow(m_hwnd);
    m_plugIns.Shutdown();
  }

  void CreateTarget(const char16_t* name) {
    m_target = m_dir.Win(name);
    ASSERT_EQ(m_engine->Create(CString(m_target.c_str()), nullptr, 0, CRKEngine5::SCreateInfo()), kOk);
    if (m_engine->IsOpen()) m_engine->Close(nullptr, 0);
  }
  std::u16string Source() const { return m_dir.Win(m_sourceName); }
  // A new source under the name given, used by the runs that follow.
  void WriteSource(const std::function<void(Orvida4DatabaseWriter&)>& fill, const std::u16string& name = u"old.rkd4") {
    m_sourceName = name;
    {
      Orvida4DatabaseWriter writer(Source());
      fill(writer);
    }
    m_sourceBytes = m_dir.Read(plat::ToUtf8(m_sourceName));
  }

  // Runs the conversion on a thread of its own while this thread pumps the
  // window's messages, until the run's last report has arrived.
  // protocolName: the protocol file below the test's folder (its folders
  // made), else "protocol<n>.txt".
  void Convert(const std::u16string& cacheFolder = {}, const std::string& protocolName = {}) {
    {
      std::lock_guard<std::mutex> guard(g_runReportsLock);
      g_runReports.clear();
    }
    const std::string relative = protocolName.empty() ? "protocol" + std::to_string(m_runs) + ".txt" : protocolName;
    ++m_runs;
    fs::create_directories(fs::path(m_dir.Posix(relative)).parent_path());
    std::u16string windowsRelative = plat::FromUtf8(relative);
    std::replace(windowsRelative.begin(), windowsRelative.end(), u'/', u'\\');
    const std::u16string protocolPath = m_dir.Win(windowsRelative);
    ASSERT_TRUE(m_protocol.Create(protocolPath, 0, 0));
    std::atomic<bool> done{false};
    std::thread worker([&] {
      m_run->Run(CString(Source().c_str()), CString(m_target.c_str()), CString(cacheFolder.c_str()));
      done = true;
    });
    const bool ended = testsupport::Eventually([&] {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      std::lock_guard<std::mutex> guard(g_runReportsLock);
      return done.load() && !g_runReports.empty() && g_runReports.back().first == CDBConverter::eReportEnded;
    });
    worker.join();
    m_protocol.Close();
    ASSERT_TRUE(ended);
    const std::string bytes = m_dir.Read(relative);
    std::u16string text(bytes.size() / 2, u'\0');
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(text.size() * 2),
              reinterpret_cast<char*>(text.data()));
    m_lines = SplitLines(plat::ToUtf8(text));
  }
  // The window asks for the abort when the step's report arrives, and the
  // worker waits at the step until it has.
  void AbortAtStep(int step) {
    g_runReportHandler = [this, step](const RunReport& r) {
      if (r == RunReport{CDBConverter::eReportStep, step}) m_run->Abort();
    };
    m_run->SetStepHookForTesting([this, step](int at) {
      if (at == step) testsupport::Eventually([&] { return m_run->IsAborted(); });
    });
  }
  // The warning of the metadata step for files that were not on disk.
  static std::string OfflineWarning(UINT files) {
    return std::to_string(files) +
           " off-line files not processed. YOU NEED to import metadata for these files when they are on-line the "
           "next time.";
  }
  // The check runs on the worker when the diagnosis begins: the run's writes
  // are committed and nothing is repaired yet.
  void CheckCommittedBeforeDiagnosis(std::function<void()> check) {
    m_run->SetStepHookForTesting([check = std::move(check)](int step) {
      if (step == CDBConverter::eStepDiagnosis) check();
    });
  }
  std::vector<RunReport> Reports() {
    std::lock_guard<std::mutex> guard(g_runReportsLock);
    return g_runReports;
  }
  // The reports between the step's own and the next step's.
  std::vector<RunReport> ReportsOfStep(int step) {
    const auto reports = Reports();
    const auto at = std::find(reports.begin(), reports.end(), RunReport{CDBConverter::eReportStep, step});
    if (at == reports.end()) return {};
    const auto next =
        std::find_if(at + 1, reports.end(), [](const RunReport& r) { return r.first == CDBConverter::eReportStep; });
    return std::vector<RunReport>(at + 1, next);
  }
  bool HasLine(const std::string& line) const {
    return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
  }
  // The application log's error lines, for failure messages.
  std::string LogErrors() const {
    std::string errors;
    std::istringstream log(testsupport::LogTextOf(m_dir.Read("run.log")));
    for (std::string line; std::getline(log, line);)
      if (line.find("E>") != std::string::npos || line.find("W>") != std::string::npos) errors += line + "\n";
    return errors;
  }
  static std::vector<std::string> SplitLines(const std::string& all) {
    std::vector<std::string> lines;
    for (size_t at = 0; at <= all.size();) {
      const size_t end = all.find("\r\n", at);
      lines.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return lines;
  }
  std::string Protocol() const {
    std::string all;
    for (const auto& line : m_lines) all += line + "\n";
    return all;
  }
  std::vector<std::string> Texts(const std::vector<CString>& list) const {
    std::vector<std::string> texts;
    for (const auto& text : list) texts.push_back(RunUtf8(text));
    return texts;
  }
  // The target reopened after the run, with its folders by location.
  void OpenTarget() { ASSERT_EQ(m_engine->Open(CString(m_target.c_str()), nullptr, 0, false, true, false), kOk); }
  std::vector<UINT> TargetFolders() {
    std::vector<UINT> folders;
    EXPECT_EQ(m_engine->GetFolders(folders), kOk);
    return folders;
  }
  void ExpectSourceUnchanged() {
    EXPECT_TRUE(m_dir.Read(plat::ToUtf8(m_sourceName)) == m_sourceBytes) << "the source changed";
  }
  // A source of one folder on disk with one file, nothing bookmarked.
  void WriteSmallSource(const std::u16string& name = u"old.rkd4") {
    WriteSource(
        [&](Orvida4DatabaseWriter& w) {
          fs::create_directories(m_dir.Posix("small"));
          m_dir.Write("small/one.jpg", "\xFF\xD8\xFF\xE0 one");
          w.AddFolder(OldFolder(1, u"small", 0, {}, 1));
          w.AddFile(OldFile(1, 1, u"one.jpg"));
          w.AddSettings({});
        },
        name);
  }
  // After a run that committed nothing: the target (reopened) holds no folder.
  void ExpectTargetEmpty() {
    OpenTarget();
    EXPECT_TRUE(TargetFolders().empty());
    m_engine->Close(nullptr, 0);
  }
  bool Reported(const RunReport& report) {
    const auto reports = Reports();
    return std::find(reports.begin(), reports.end(), report) != reports.end();
  }
  void ExpectEnd(LPARAM aborted) {
    const auto reports = Reports();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[reports.size() - 2], (RunReport{CDBConverter::eReportStep, CDBConverter::eStepFinished}));
    EXPECT_EQ(reports.back(), (RunReport{CDBConverter::eReportEnded, aborted}));
    EXPECT_FALSE(m_engine->IsOpen());
    EXPECT_FALSE(m_run->IsSourceOpen());
  }
  // A folder record of the old database at a Windows path below the test's folder.
  Orvida4FolderRecord OldFolder(UINT id, const std::u16string& relative, UINT parent, std::vector<UINT> children,
                                UINT thumb = 0) const {
    Orvida4FolderRecord r;
    r.id = id;
    r.path = CString((m_dir.Win(relative) + u"\\").c_str());
    r.parent = parent;
    r.children = std::move(children);
    r.thumbFile = thumb;
    r.lastUpdate = 1500000000;
    return r;
  }
  static Orvida4FileRecord OldFile(UINT id, UINT folder, const std::u16string& name) {
    Orvida4FileRecord r;
    r.id = id;
    r.folder = folder;
    r.name = CString(name.c_str());
    r.width = 640;
    r.height = 480;
    r.size = 1000 + id;
    r.checksum = 7 * id;
    r.modified = 1400000000 + id;
    r.bitsPerPixel = 24;
    return r;
  }

  // Three folder levels on disk, a folder off disk, and a folder on disk
  // whose representative file was never converted.
  void WriteTree(Orvida4DatabaseWriter& w) const {
    fs::create_directories(m_dir.Posix("pics/a/b"));
    fs::create_directories(m_dir.Posix("empty"));
    w.AddFolder(OldFolder(1, u"pics", 0, {2}, 7));
    w.AddFolder(OldFolder(2, u"pics\\a", 1, {3}));
    w.AddFolder(OldFolder(3, u"pics\\a\\b", 2, {}));
    w.AddFolder(OldFolder(4, u"gone", 0, {}));
    w.AddFolder(OldFolder(5, u"empty", 0, {}, 999));
  }

  testsupport::TestFolder m_dir;
  CTZLLogfile m_log;
  RunPlugIns m_plugIns;
  VXFileSystem m_fileSystem;
  std::unique_ptr<CRKEngine5> m_engine;
  std::u16string m_target;
  std::u16string m_sourceName = u"old.rkd4";
  std::string m_sourceBytes;
  HWND m_hwnd = nullptr;
  CWnd m_window;
  CRKFile m_protocol;
  std::unique_ptr<CDBConverter> m_run;
  std::vector<std::string> m_lines;
  int m_runs = 0;
};

}  // namespace convertertest
