// The filter panel over a catalogue made as the web service makes it: JPEGs
// given their ratings and keywords by the real metadata tool, catalogued by
// orvida-web (its scan and its update queue's imports), then opened here.
// One filter after another, in two folders and over every file, as the user
// changes them: a keyword of the values panel, another instead, then the
// panel switched off and five stars chosen; each time the files the file
// window shows and the count its caption gives. The runs of the last two
// folders last until the switched-off panel has listed the new folder's
// values: that change of a panel whose filter is off leaves them running.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "src/app/filewnd/VXFileWndCaption.h"
#include "src/app/filterpanel/FCPRLI.h"
#include "src/app/filterpanel/FPFVMDValues.h"
#include "src/app/filterpanel/FilterRLIWnd.h"
#include "src/app/tests/filterpanel/FilterContainerTestSupport.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/ToolOutput.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

// A picture of a folder: its name, rating and keywords.
struct SCatalogueFile {
  const char* folder;
  const char* name;
  int rating;
  std::vector<std::string> keywords;
};

// Folder "party": 12 pictures, 10 with "beach", one rated 5; folder
// "wedding": 8 pictures with "wedding", one rated 5.
std::vector<SCatalogueFile> CatalogueFiles() {
  std::vector<SCatalogueFile> files;
  static const char* const kParty[] = {"p01.jpg", "p02.jpg", "p03.jpg", "p04.jpg", "p05.jpg", "p06.jpg",
                                       "p07.jpg", "p08.jpg", "p09.jpg", "p10.jpg", "p11.jpg", "p12.jpg"};
  static const char* const kWedding[] = {"w1.jpg", "w2.jpg", "w3.jpg", "w4.jpg",
                                         "w5.jpg", "w6.jpg", "w7.jpg", "w8.jpg"};
  for (int i = 0; i < 12; ++i)
    files.push_back({"party", kParty[i], i == 0 ? 5 : (i < 10 ? 3 : 2),
                     i < 10 ? std::vector<std::string>{"beach"} : std::vector<std::string>{"sea"}});
  for (int i = 0; i < 8; ++i) files.push_back({"wedding", kWedding[i], i == 1 ? 5 : 4, {"wedding", "family"}});
  return files;
}

class FilterCatalogueTest : public filtertest::FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    if (!testsupport::IsFreshProcess() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(WriteAndCatalogue());
    log_.Open(folder_.Win(u"engine.log").c_str(), 1);
    engine_ = std::make_unique<CRKEngine5>(&log_, nullptr, &files_);
    engine_->VXPGetProperty(1100)->SetString(CString(folder_.Win(u"cache").c_str()));
    ASSERT_EQ(engine_->Open(Win(Database()), nullptr, 0, false, true, false), 10001u);
    for (const SCatalogueFile& file : CatalogueFiles()) {
      const UINT id = engine_->GetFile(Win(Picture(file)), 0);
      ASSERT_NE(id, 0u) << file.name;
      ids_[file.name] = id;
    }
    UseEngine(engine_.get());
  }
  void TearDown() override {
    FilterTest::TearDown();
    if (engine_) engine_->Close(nullptr, 0);
    engine_.reset();
  }

  static CString Win(const std::string& posix) { return CString(plat::ToWindowsPath(posix).value().c_str()); }
  std::string Picture(const SCatalogueFile& file) const {
    return folder_.Posix(std::string("pictures/") + file.folder + "/" + file.name);
  }
  std::string Database() const { return folder_.Posix("home/data/orvida/orvida.rkd5"); }

  // The pictures by the real tool, then orvida-web over their folder until
  // it serves: by then its update queue has imported every file's metadata.
  void WriteAndCatalogue() {
    const std::string blank = testsupport::OwnProgramFolder() + "/testdata/profile.jpg";
    for (const SCatalogueFile& file : CatalogueFiles()) {
      fs::create_directories(folder_.Posix(std::string("pictures/") + file.folder));
      fs::copy_file(blank, Picture(file), fs::copy_options::overwrite_existing);
      std::vector<std::string> args{"exiftool", "-q", "-overwrite_original", "-all=",
                                    "-XMP-xmp:Rating=" + std::to_string(file.rating)};
      for (const std::string& keyword : file.keywords) {
        args.push_back("-XMP-dc:Subject+=" + keyword);
        args.push_back("-IPTC:Keywords+=" + keyword);
      }
      args.push_back(Picture(file));
      testsupport::ToolOutput(args);
    }
    const std::string home = folder_.Posix("home");
    std::vector<std::string> env = testsupport::ProgramChild::EnvironmentWithout({"HOME=", "XDG_"});
    env.push_back("HOME=" + home);
    env.push_back("XDG_DATA_HOME=" + home + "/data");
    env.push_back("XDG_CONFIG_HOME=" + home + "/config");
    env.push_back("XDG_CACHE_HOME=" + home + "/cache");
    env.push_back("XDG_STATE_HOME=" + home + "/state");
    testsupport::ProgramChild web({testsupport::OwnProgramFolder() + "/orvida-web", "--port",
                                   std::to_string(testsupport::FreeLoopbackPort()), folder_.Posix("pictures")},
                                  env, folder_.Posix("web-err.txt"));
    ASSERT_TRUE(web.Started());
    ASSERT_TRUE(web.WaitForErr(" listen on http://")) << web.Err();
    web.Signal(SIGTERM);
    ASSERT_EQ(web.Wait(), 0) << web.Err();
  }

  std::vector<UINT> Ids(const std::function<bool(const SCatalogueFile&)>& take) const {
    std::vector<UINT> ids;
    for (const SCatalogueFile& file : CatalogueFiles())
      if (take(file)) ids.push_back(ids_.at(file.name));
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::vector<UINT> InFolder(const char* folder) const {
    return Ids([&](const SCatalogueFile& f) { return std::string(f.folder) == folder; });
  }

  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  std::map<std::string, UINT> ids_;
};

template <typename T>
T* PanelOf(filtertest::Rig& rig) {
  for (CFilterContainerPanel* panel : rig.Panel()->GetPanels())
    if (auto* found = dynamic_cast<T*>(panel)) return found;
  return nullptr;
}

// A press and a release in the button's middle, as the mouse gives them.
void Click(CFilterRLIWndCBtn& button) {
  CRect client;
  button.GetClientRect(&client);
  const LPARAM middle = MAKELPARAM(client.Width() / 2, client.Height() / 2);
  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, middle);
  button.SendMessage(WM_LBUTTONUP, 0, middle);
}

}  // namespace

TEST_F(FilterCatalogueTest, KeywordsThenRatingsInTwoFoldersAndEveryFileShowAndCountTheirOwnFiles) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  rig.Window().GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
  const auto load = [&](const std::vector<UINT>& ids, UINT folder) {
    LoadFolder(rig, ids, folder);
    ASSERT_TRUE(RunSettles(rig));
  };
  const auto counts = [&](const std::vector<UINT>& want, size_t of) {
    const std::string prefix = std::to_string(want.size()) + " of " + std::to_string(of) + " ";
    std::string line;
    const bool seen = testsupport::PumpUntil([&] {
      line = plat::ToUtf8(std::u16string(rig.Window().GetCaption()->GetCountLine().GetString()));
      return RunSettles(rig) && line.rfind(prefix, 0) == 0 && rig.Shown() == want;
    });
    EXPECT_TRUE(seen) << line << " / " << rig.Shown().size() << " shown, wanted " << prefix;
  };
  const std::vector<UINT> party = InFolder("party"), wedding = InFolder("wedding");
  const std::vector<UINT> all = Ids([](const SCatalogueFile&) { return true; });

  // The keyword values of the tag "Keywords".
  auto* values = PanelOf<CFCPMDValues>(rig);
  ASSERT_NE(values, nullptr);
  values->SetExpanded(true);
  CFPFVMDValues& form = *values->GetValuesForm();
  UINT keywords = 0;
  {
    CRKSQLite::CStatement statement(&engine_->DB());
    if (statement.Prepare(u"SELECT oid FROM md_tag WHERE id = 'MWG-Keywords'") == 0 && statement.Step() == 100)
      keywords = static_cast<UINT>(statement.GetInt(0));
  }
  ASSERT_NE(keywords, 0u);
  const auto check = [&](const char16_t* value, int state) {
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !form.IsRunning(); }));
    CFPFVMDValues::CCLB& list = form.GetValueList();
    const int index = list.FindStringExact(-1, value);
    ASSERT_GE(index, 0) << plat::ToUtf8(value);
    list.SetCurSel(index);
    list.SetCheck(index, state);
    form.SendMessage(WM_COMMAND, MAKEWPARAM(CFPFVMDValues::eValues, CLBN_CHKCHANGE),
                     reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
  };

  load(all, 1000);
  form.SelectTag(keywords);
  form.RefreshValues(true);
  values->SetEnabled(true);
  ASSERT_NO_FATAL_FAILURE(check(u"wedding", BST_CHECKED));
  counts(wedding, all.size());
  load(party, 1);
  counts({}, party.size());
  ASSERT_NO_FATAL_FAILURE(check(u"wedding", BST_UNCHECKED));
  ASSERT_NO_FATAL_FAILURE(check(u"beach", BST_CHECKED));
  counts(Ids([](const SCatalogueFile& f) { return f.keywords[0] == "beach"; }), party.size());

  // The keywords off, five stars on.
  values->SetEnabled(false);
  auto* rli = PanelOf<CFCPRLI>(rig);
  ASSERT_NE(rli, nullptr);
  rli->SetEnabled(true);
  CFilterRLIWnd& wnd = *rli->GetRLIWnd();
  Click(*wnd.FindButton(CFilterRLIWnd::eKindReset, nullptr)->Button);
  Click(*wnd.FindButton(4, nullptr)->Button);
  const auto fives = [&](const std::vector<UINT>& in) {
    std::vector<UINT> kept;
    for (const SCatalogueFile& f : CatalogueFiles())
      if (f.rating == 5 && std::count(in.begin(), in.end(), ids_.at(f.name))) kept.push_back(ids_.at(f.name));
    std::sort(kept.begin(), kept.end());
    return kept;
  };
  counts(fives(party), party.size());
  // The next folder's run lasts until the keyword panel, switched off, has
  // listed that folder's values (and its caption blinks for the change).
  const auto loadDuringRun = [&](const std::vector<UINT>& ids, UINT folder) {
    CFilterContainerWndDelegate& worker = rig.Panel()->GetWorker();
    worker.HoldBeforeSetForTesting(0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !values->GetCaptionWnd()->IsBlinking(); }));
    LoadFolder(rig, ids, folder);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return values->GetCaptionWnd()->IsBlinking(); }));
    worker.ReleaseForTesting();
  };
  ASSERT_NO_FATAL_FAILURE(loadDuringRun(wedding, 2));
  counts(fives(wedding), wedding.size());
  ASSERT_NO_FATAL_FAILURE(loadDuringRun(all, 1000));
  counts(fives(all), all.size());
}
