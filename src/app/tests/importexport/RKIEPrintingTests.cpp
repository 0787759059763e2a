// The printing module over a catalogue of JPEG files the test writes, with
// a print queue of the test's own whose target is image files:
// - a preset's template, or the preset name standing for one, queues one
//   job with the dropped files;
// - a preset whose template was deleted says so on the window and queues
//   nothing; without a window it only answers false;
// - without a template, and with neither preset nor window, nothing is queued;
// - the preset's stored form.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "src/app/importexport/RKIEPrinting.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/tests/importexport/DialogScript.h"
#include "src/app/tests/importexport/JpegCatalogueTest.h"
#include "testsupport/ModalScript.h"
#include "testsupport/Watchdog.h"
#include "win32/TextConv.h"

namespace {

using PrintingPreset = CRKIEPrinting::SMyPreset;

class PrintingModuleTest : public imageexporttest::JpegCatalogueTest {
 public:
  void SetUp() override {
    SetUpCatalogue({"a", "b", "gone"}, 8, 8, u"printing");
    ASSERT_TRUE(queueLog_.Open(dir_.Win(u"queue.txt"), 10));
    queue_ = std::make_unique<VXPrintQueue>(&queueLog_);
    queue_->SetTargetChooser([this](CWnd*, UINT pages, std::unique_ptr<VXPERenderContext>& target) {
      chosen_.push_back(pages);
      target = std::make_unique<VXPERenderContext>(&queueLog_);
      target->Target = VXPERenderContext::eTargetImageFiles;
      target->OutputFolder = dir_.Win(u"out\\").c_str();
      target->FileName = u"job";
      return IDOK;
    });
    app_.LendPrintQueueForTesting(queue_.get());
    std::filesystem::copy_file(std::string(IMPORTEXPORT_TEST_DATA) + "/../../printing/data/static.rkptx",
                               dir_.Posix("sheet.rkptx"));
  }
  void TearDown() override {
    app_.LendPrintQueueForTesting(nullptr);
    if (queue_) queue_->Stop();
    queue_.reset();
    queueLog_.Close();
    JpegCatalogueTest::TearDown();
  }

  bool Print(const char16_t* templateFile, CWnd* parent, const char16_t* presetName = u"") {
    std::unique_ptr<CRKImportExport::SPreset> preset;
    if (templateFile) {
      preset.reset(module_.CreatePreset());
      dynamic_cast<PrintingPreset&>(*preset).templateFile = templateFile;
    }
    SExecutionContext files;
    files.type = exctFile;
    files.ids = {ids_[0], ids_[1]};
    return module_.Run(manager_.get(), parent, nullptr, preset.get(), &files, presetName);
  }

  CTZLLogfile queueLog_;
  std::unique_ptr<VXPrintQueue> queue_;
  std::vector<UINT> chosen_;
  CRKIEPrinting module_;
};

}  // namespace

TEST_F(PrintingModuleTest, ATemplateQueuesOneJobAndAMissingOneNothing) {
  const CString sheet(dir_.Win(u"sheet.rkptx").c_str());
  const CString deleted(dir_.Win(u"deleted.rkptx").c_str());
  struct Case {
    const char* what;
    const CString* templateFile;  // null: no preset
    const char16_t* presetName;
    bool queued;
  };
  const Case cases[] = {
      {"the preset's template", &sheet, u"Sheets", true},
      {"the preset name as the template", nullptr, sheet.GetString(), false /* no window: refused */},
      {"a template that was deleted", &deleted, u"Sheets", false},
      {"a preset without template", nullptr, u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = chosen_.size();
    EXPECT_EQ(Print(c.templateFile ? c.templateFile->GetString() : nullptr, nullptr, c.presetName), c.queued);
    EXPECT_EQ(chosen_.size() - before, c.queued ? 1u : 0u);
  }
  EXPECT_EQ(queue_->GetPendingJobCount() + queue_->GetJobsTakenForTesting(), 1u);
}

// With a window: a favourite's template by name prints; a deleted one is
// said on the window and prints nothing.
TEST_F(PrintingModuleTest, OnAWindowAMissingTemplateIsSaid) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                             nullptr, 0));
  const std::u16string sheet = dir_.Win(u"sheet.rkptx");
  EXPECT_TRUE(Print(nullptr, &owner, sheet.c_str()));
  EXPECT_EQ(chosen_.size(), 1u) << "the favourite's template printed";

  std::string caption, content;
  bool answered = false;
  testsupport::ModalScript script;
  script.step = [&] {
    if (!answered && dialogscript::MessageUp()) answered = dialogscript::AnswerMessage(&caption, &content)();
    return answered;
  };
  script.Start();
  testsupport::Watchdog watchdog("the printing module's message", 120);
  EXPECT_FALSE(Print(dir_.Win(u"deleted.rkptx").c_str(), &owner));
  script.DestroyWindow();
  EXPECT_EQ(caption, "The print template " + dir_.Posix("deleted.rkptx") + " was not found.");
  EXPECT_EQ(chosen_.size(), 1u) << "nothing more printed";
  owner.DestroyWindow();
}

TEST_F(PrintingModuleTest, ThePresetReadsBackAsStored) {
  std::unique_ptr<CRKImportExport::SPreset> made(module_.CreatePreset());
  auto& preset = dynamic_cast<PrintingPreset&>(*made);
  EXPECT_TRUE(preset.templateFile.IsEmpty());
  EXPECT_EQ(plat::ToUtf8(preset.strModule.view()), "BEA34F9F-23C7-449A-B4A4-7F8C665AF25B");
  preset.strName = u"Contact sheet";
  preset.templateFile = u"C:\\templates\\contact.rkptx";
  CRKMemFile file(true, 1024, 1024);
  ASSERT_TRUE(preset.Store(&file));
  file.Rewind();
  std::unique_ptr<CRKImportExport::SPreset> back(module_.CreatePreset());
  ASSERT_TRUE(back->Load(&file));
  EXPECT_EQ(back->strName, preset.strName);
  EXPECT_EQ(dynamic_cast<PrintingPreset&>(*back).templateFile, preset.templateFile);
  LONGLONG position = 0;
  file.GetFilePosition(position);
  EXPECT_EQ(position, file.GetFileSize()) << "every byte read";
}
