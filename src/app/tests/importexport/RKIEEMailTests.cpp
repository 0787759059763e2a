// The e-mail module over the import/export manager of the program, a real
// settings store, a catalogue of JPEG files the test writes and scans, and
// an SMTP server the test starts on 127.0.0.1:
// - its preset stored through the manager reads back equal;
// - files attached as they are reach the server as their bytes; the files
//   are marked e-mailed once the server took the mail, and not when it
//   refused it or the run was cancelled;
// - with an image export preset the attachments are the converted
//   pictures, converted in a folder of the run's own, so a file of their
//   name in the temporary folder stays, and nothing converted is left
//   afterwards; zipped, they go as one archive;
// - the edge cases of a run as a table: an image export preset of no stored
//   name sends without attachments, an off-line file is neither converted
//   nor attached (converted or not), a file the catalogue cannot place is
//   skipped, a stationery file's text replaces the body before the
//   variables are expanded;
// - a run without a preset sends with the one chosen in the option dialog;
// - with a window the outcome is shown, a failure with the sender's reason;
// - a subject variable whose value holds a line break and a header reaches
//   the server as one subject line and adds no recipient.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEmailAccountManager.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "imaging/VXPIP.h"
#include "sq/VXSettingsStore.h"
#include "src/app/importexport/DlgImpExpEmail.h"
#include "src/app/importexport/RKIEEMail.h"
#include "src/app/importexport/RKIEImageExport.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "src/app/tests/importexport/DialogScript.h"
#include "src/app/tests/importexport/JpegCatalogueTest.h"
#include "testsupport/FileBytes.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/SmtpPeer.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ToolOutput.h"
#include "testsupport/Watchdog.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

// One attachment of a received mail: its file name and its decoded bytes.
struct MailPart {
  std::string name, bytes;
};

std::vector<MailPart> MailParts(const std::string& data) {
  std::vector<MailPart> parts;
  size_t at = 0;
  while ((at = data.find("filename=\"", at)) != std::string::npos) {
    at += 10;
    const size_t close = data.find('"', at);
    MailPart part{data.substr(at, close - at), ""};
    const size_t start = data.find("\r\n\r\n", close) + 4;
    const size_t end = data.find("\r\n--", start);
    std::string base64;
    for (char c : data.substr(start, end - start))
      if (c != '\r' && c != '\n') base64 += c;
    part.bytes = nettest::Unbase64(base64);
    parts.push_back(part);
    at = end;
  }
  return parts;
}

// The text of the mail's first part (its body), decoded.
std::string MailBody(const std::string& data) {
  const std::string mark = "Content-Transfer-Encoding: base64\r\n\r\n";
  const size_t start = data.find(mark);
  if (start == std::string::npos) return "(no body)";
  const size_t end = data.find("\r\n--", start);
  std::string base64;
  for (char c : data.substr(start + mark.size(), end - start - mark.size()))
    if (c != '\r' && c != '\n') base64 += c;
  return nettest::Unbase64(base64);
}

class EMailModuleTest : public imageexporttest::JpegCatalogueTest {
 public:
  void SetUp() override {
    SetUpCatalogue({"a", "b", "gone"}, 800, 600, u"E-mail");
    module_ = dynamic_cast<CRKIEEMail*>(manager_->FindModule(CRKIEEMail::kModuleId));
    ASSERT_NE(module_, nullptr);
    StoreAccount();
  }
  void StoreAccount(const char16_t* password = u"p4ss word") {
    VXEmail::SAccount account;
    account.m_sName = u"Office";
    account.m_sServer = u"127.0.0.1";
    account.m_nPort = static_cast<UINT>(peer_.server.Port());
    account.m_nConnectionType = 0;
    account.m_nAuthMethod = 2;
    account.m_sUser = u"mailuser";
    account.m_sPassword = password;
    account.m_sFromAddress = u"studio@example.org";
    CRKMemFile file(true, 4096, 4096);
    ASSERT_TRUE(VXEmailAccountManager::StoreAccounts(&file, {account}));
    file.Rewind();
    ASSERT_TRUE(Store().SetFileU(u"email.accounts", &file));
  }
  std::unique_ptr<CRKIEEMail::SMyPreset> Preset() const {
    std::unique_ptr<CRKIEEMail::SMyPreset> preset(static_cast<CRKIEEMail::SMyPreset*>(module_->CreatePreset()));
    preset->strName = u"Client";
    preset->AccountName = u"Office";
    preset->Mail.m_To = {u"client@example.org"};
    preset->Mail.m_sSubject = u"The pictures";
    preset->Mail.m_sBody = u"Here they are.";
    return preset;
  }
  // An image export preset of the name: JPEGs at most `side` pixels wide.
  void StoreImageExport(const char16_t* name, int side) {
    std::unique_ptr<CRKImportExport::SPreset> preset(
        manager_->FindModule(CRKIEImageExport::kModuleId)->CreatePreset());
    auto& own = dynamic_cast<CRKIEImageExport::SMyPreset&>(*preset);
    own.strName = name;
    own.options.Format = VXPIP::eFormatJPG;
    own.options.Flags = CRKBatchProcessor::SData::KeepName | CRKBatchProcessor::SData::AddFolder;
    own.options.FolderTemplate = Win("elsewhere");
    own.options.ResizeMode = 20;
    own.options.Width = own.options.Height = side;
    ASSERT_TRUE(manager_->SavePreset(own));
  }
  bool Run(CRKIEEMail::SMyPreset& preset, const std::vector<UINT>& ids) {
    SExecutionContext context;
    context.type = exctFile;
    context.ids.assign(ids.begin(), ids.end());
    CRKImportExport::SNavigation navigation;
    return module_->Run(manager_.get(), nullptr, &navigation, &preset, &context, preset.strName.GetString());
  }
  int Emailed(UINT fileId) {
    engine_->FileHistory()->Flush(false);
    std::vector<CRKFileHistoryEvent> events;
    engine_->FileHistory()->GetHistory(fileId, events, false, nullptr);
    return static_cast<int>(std::count_if(events.begin(), events.end(), [](const CRKFileHistoryEvent& e) {
      return e.Data().type == CRKFileHistoryEvent::eEmailed;
    }));
  }
  std::string Received() {
    std::lock_guard<std::mutex> g(peer_.script.lock);
    return peer_.script.data;
  }

  // ids_: a, b, gone
  nettest::SmtpPeer peer_;
  CRKIEEMail* module_ = nullptr;
};

// A manager whose user pressed Cancel on the progress display.
class CancelledIEManager : public CRKIEManager {
 public:
  bool IsCancelled() override { return true; }
};

}  // namespace

TEST_F(EMailModuleTest, APresetStoredThroughTheManagerReadsBackEqual) {
  auto preset = Preset();
  preset->Mail.m_CC = {u"a@example.org", u"b@example.org"};
  preset->Mail.m_dwFlags = VXEmail::SMail::eHTML | VXEmail::SMail::eZIP;
  preset->Mail.m_sBodyFile = u"C:\\stationery.html";
  preset->BatchPreset = u"Web 400";
  ASSERT_TRUE(manager_->SavePreset(*preset));
  std::unique_ptr<CRKImportExport::SPreset> back(manager_->GetPreset(CRKIEEMail::kModuleId, u"Client"));
  const auto* own = dynamic_cast<CRKIEEMail::SMyPreset*>(back.get());
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->SameSettings(*preset));
  EXPECT_EQ(own->strName, CString(u"Client"));
}

TEST_F(EMailModuleTest, FilesAttachedAsTheyAreArriveWholeAndAreMarkedOnlyOnceTheMailWentOut) {
  auto preset = Preset();
  EXPECT_TRUE(Run(*preset, {ids_[0], ids_[1]}));
  const std::vector<MailPart> parts = MailParts(Received());
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, "a.jpg");
  EXPECT_EQ(parts[0].bytes, testsupport::FileBytes(dir_.Posix("src/a.jpg")));
  EXPECT_EQ(parts[1].bytes, testsupport::FileBytes(dir_.Posix("src/b.jpg")));
  EXPECT_EQ(Emailed(ids_[0]), 1);
  EXPECT_EQ(Emailed(ids_[1]), 1);

  // The server refuses the mail: nothing more is marked.
  peer_.script.dataReply = 554;
  EXPECT_FALSE(Run(*preset, {ids_[0], ids_[1]}));
  EXPECT_EQ(Emailed(ids_[0]), 1);
  // A cancelled run sends nothing and marks nothing.
  peer_.script.dataReply = 250;
  CancelledIEManager cancelled;
  SExecutionContext context;
  context.type = exctFile;
  context.ids.assign({ids_[0], ids_[1]});
  const size_t before = Received().size();
  EXPECT_TRUE(module_->Run(&cancelled, nullptr, nullptr, preset.get(), &context, u"Client"));
  EXPECT_EQ(Received().size(), before);
  EXPECT_EQ(Emailed(ids_[0]), 1);
  EXPECT_EQ(Emailed(ids_[1]), 1);
}

TEST_F(EMailModuleTest, ConvertedPicturesGoFromAFolderOfTheRunsOwnAndNothingIsLeft) {
  StoreImageExport(u"Web 400", 400);
  // A file of the converted name that someone keeps in the temporary folder.
  const std::string temp = plat::ToPosixPath(VXFileSystem::GetTempPathW().view()).value_or("");
  ASSERT_FALSE(temp.empty());
  std::ofstream(temp + "/a.jpg", std::ios::binary) << "kept by someone";

  for (const bool zip : {false, true}) {
    SCOPED_TRACE(zip ? "zipped" : "one by one");
    peer_.script.data.clear();
    auto preset = Preset();
    preset->BatchPreset = u"Web 400";
    if (zip) preset->Mail.m_dwFlags = VXEmail::SMail::eZIP;
    EXPECT_TRUE(Run(*preset, {ids_[0], ids_[1]}));
    const std::vector<MailPart> parts = MailParts(Received());
    if (zip) {
      ASSERT_EQ(parts.size(), 1u);
      const std::string archive = dir_.Posix("sent.zip");
      std::ofstream(archive, std::ios::binary) << parts[0].bytes;
      EXPECT_EQ(testsupport::ToolOutput({"zipinfo", "-1", archive}), "a.jpg\nb.jpg\n") << "both converted pictures";
    } else {
      ASSERT_EQ(parts.size(), 2u);
      for (const MailPart& part : parts) {
        const std::string file = dir_.Posix(part.name + ".sent");
        std::ofstream(file, std::ios::binary) << part.bytes;
        EXPECT_EQ(testsupport::ToolOutput({"vipsheader", "-f", "width", file}), "400\n") << part.name;
      }
    }
    EXPECT_EQ(testsupport::FileBytes(temp + "/a.jpg"), "kept by someone");
    // The temporary folder is shared with every other test running at the
    // time: the run's own folder is the one to look for.
    const std::string runFolder =
        plat::ToPosixPath(CRKIEEMail::LastRunFolderForTesting().view()).value_or("");
    ASSERT_FALSE(runFolder.empty());
    EXPECT_EQ(runFolder.rfind(temp, 0), 0u) << runFolder;
    EXPECT_FALSE(fs::exists(runFolder)) << "the run's folder is gone with its files";
    EXPECT_FALSE(fs::exists(dir_.Posix("elsewhere"))) << "the preset's own folder is not used";
  }
  EXPECT_EQ(Emailed(ids_[0]), 0) << "a converted picture is no catalogued file";
}

TEST_F(EMailModuleTest, TheEdgeCasesOfARun) {
  StoreImageExport(u"Web 400", 400);
  dir_.Write("stationery.txt", "From the stationery: {Email.FileList.Count} files");
  const struct Case {
    const char* what;
    const char16_t* batchPreset;
    bool stationery;
    std::vector<int> files;  // indices into ids_; -1 an id the catalogue does not know
    std::vector<std::string> attached;
    std::string bodyHolds;
  } cases[] = {
      {"an image export preset of no stored name: no attachments", u"Nowhere", false, {0, 1}, {}, "Here they are."},
      {"an off-line file is not attached", u"", false, {0, 2}, {"a.jpg"}, "Here they are."},
      {"a file without a known location is skipped", u"", false, {-1, 1}, {"b.jpg"}, "Here they are."},
      {"converted: an off-line file is not converted", u"Web 400", false, {2, 0}, {"a.jpg"}, "Here they are."},
      {"the stationery's text replaces the body before the variables", u"", true, {0, 1}, {"a.jpg", "b.jpg"},
       "From the stationery: 2 files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    peer_.script.data.clear();
    auto preset = Preset();
    preset->BatchPreset = c.batchPreset;
    if (c.stationery) preset->Mail.m_sBodyFile = Win("stationery.txt");
    std::vector<UINT> ids;
    for (const int i : c.files) ids.push_back(i < 0 ? 987654u : ids_[static_cast<size_t>(i)]);
    EXPECT_TRUE(Run(*preset, ids));
    const std::string data = Received();
    std::vector<std::string> attached;
    for (const MailPart& part : MailParts(data)) attached.push_back(part.name);
    EXPECT_EQ(attached, c.attached);
    EXPECT_EQ(MailBody(data), c.bodyHolds);
  }
}

TEST_F(EMailModuleTest, ALineBreakAVariableBringsIntoTheSubjectAddsNoHeader) {
  auto preset = Preset();
  preset->Mail.m_sSubject = u"News {Email.Message}";
  preset->Mail.m_sBody = u"x\r\nBcc: y@z.example";
  EXPECT_TRUE(Run(*preset, {ids_[0]}));
  std::lock_guard<std::mutex> g(peer_.script.lock);
  EXPECT_EQ(peer_.script.rcpts, std::vector<std::string>{"<client@example.org>"});
  EXPECT_NE(peer_.script.data.find("Subject: News x  Bcc: y@z.example\r\n"), std::string::npos) << peer_.script.data;
  EXPECT_EQ(peer_.script.data.find("\r\nBcc:"), std::string::npos);
}

TEST_F(EMailModuleTest, WithAWindowTheOutcomeIsShownAndAFailureCarriesTheSendersReason) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                             nullptr, 0));
  const struct Case {
    const char* what;
    int dataReply;
    bool result;
    std::string caption;
    bool reasonShown;
    int emailedAfter;  // the marks of the file so far
  } cases[] = {{"sent", 250, true, "The mail was sent.", false, 1},
               {"refused by the server", 554, false, "The mail could not be sent.", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    peer_.script.dataReply = c.dataReply;
    auto preset = Preset();
    SExecutionContext context;
    context.type = exctFile;
    context.ids.assign({ids_[0]});
    std::string caption, content;
    testsupport::ModalScript script;
    script.step = dialogscript::AnswerMessage(&caption, &content);
    script.Start();
    testsupport::Watchdog watchdog("an e-mail run with a window", 120);
    EXPECT_EQ(module_->Run(manager_.get(), &owner, nullptr, preset.get(), &context, u"Client"), c.result);
    script.DestroyWindow();
    EXPECT_EQ(caption, c.caption);
    if (c.reasonShown) {
      EXPECT_NE(content.find("554"), std::string::npos) << content;
    }
    EXPECT_EQ(Emailed(ids_[0]), c.emailedAfter);
  }
  owner.DestroyWindow();
}

TEST_F(EMailModuleTest, ARunWithoutAPresetSendsWithThePresetChosenInTheOptionDialog) {
  auto client = Preset();
  ASSERT_TRUE(manager_->SavePreset(*client));
  Store().SetStringUM(CDlgImpExpEmail::kLastPresetKey, u"Client");
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                             nullptr, 0));
  SExecutionContext context;
  context.type = exctFile;
  context.ids.assign({ids_[0]});
  std::string sent;
  testsupport::ModalScript script;
  size_t next = 0;
  std::vector<dialogscript::Action> steps{
      [] {
        auto* dialog = dynamic_cast<CDlgImpExpEmail*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        if (!dialog || !::GetDlgItem(dialog->m_hWnd, CDlgImpExpEmail::kIDPreset)) return false;
        dialog->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
      },
      dialogscript::AnswerMessage(&sent, nullptr)};
  script.step = [&] {
    if (next < steps.size() && steps[next]()) ++next;
    return next == steps.size();
  };
  script.Start();
  testsupport::Watchdog watchdog("an e-mail run through its option dialog", 120);
  EXPECT_TRUE(module_->Run(manager_.get(), &owner, nullptr, nullptr, &context, nullptr));
  script.DestroyWindow();
  owner.DestroyWindow();
  EXPECT_EQ(sent, "The mail was sent.");
  EXPECT_EQ(MailParts(Received()).size(), 1u);
  std::lock_guard<std::mutex> g(peer_.script.lock);
  EXPECT_EQ(peer_.script.rcpts, std::vector<std::string>{"<client@example.org>"});
}
