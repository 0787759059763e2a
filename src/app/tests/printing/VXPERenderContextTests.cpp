// The render context: its binary form against a byte vector and back field
// by field, what Clear resets and what it keeps, the output profile for
// every choice (the program's colour folder holds the three files), which
// devices blend, and printer DCs made from the print queue's settings of a
// file printer, including settings blocks too short for what they claim.
#include <gtest/gtest.h>

#include <cstring>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinSpool.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/LogFile.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/TestFolder.h"
#include "win32/GlobalMemory.h"
#include "win32/TextConv.h"

namespace {

// A context whose every stored field differs from its default.
void RenderContextFillDistinct(VXPERenderContext& c) {
  // A field left at its default could be lost by Store or missed by Clear without a difference to
  // show it. A new stored field needs a value here, a line in RenderContextFields and its bytes in
  // the expected stream.
  c.Target = VXPERenderContext::eTargetImageFiles;
  c.FitMode = VXPERenderContext::eFitScale;
  c.Scale = 1.25;
  c.Position = VXPERenderContext::ePositionOffset;
  // The two offsets have different units as well as different values, so that swapping them or
  // dropping a unit is noticed.
  c.OffsetLeft = VXNumber(12.5, VXNumber::eUnitMillimetre);
  c.OffsetTop = VXNumber(0.5, VXNumber::eUnitInch);
  c.Flags = 0x4001;
  c.OutputFormat = 301;
  c.RenderRect = CRect(0, 0, 640, 480);
  c.PrinterName = u"Proofs";
  c.ColorProfile = VXPERenderContext::eProfileCustom;
  c.RenderIntent = 3;
  c.CustomProfile = u"C:\\profiles\\paper.icc";
  c.ProofProfile = u"C:\\profiles\\proof.icc";
  c.OutputPath = u"C:\\out\\page-1.png";
  c.DocumentName = u"Catalogue";
  c.Resolution = CSize(300, 600);
  c.PageFrom = 3;
  c.PageTo = 7;
  c.OutputFolder = u"C:\\out\\";
  c.EmptyOutputFolder = true;
  c.FileName = u"page-{n}";
  c.Quality = 92;
  c.Sharpen = 30;
  c.Brightness = -5;
  c.Contrast = 7;
  c.Saturation = 11;
}

// The fields of the binary form, as text lines, so that a difference names its field.
std::vector<std::string> RenderContextFields(const VXPERenderContext& c) {
  auto s = [](const CString& t) { return printtest::Utf8(t); };
  auto n = [](const VXNumber& v) { return std::to_string(v.Unit) + " " + std::to_string(v.Value); };
  return {"Target " + std::to_string(c.Target),
          "FitMode " + std::to_string(c.FitMode),
          "Scale " + std::to_string(c.Scale),
          "Position " + std::to_string(c.Position),
          "OffsetLeft " + n(c.OffsetLeft),
          "OffsetTop " + n(c.OffsetTop),
          "Flags " + std::to_string(c.Flags),
          "OutputFormat " + std::to_string(c.OutputFormat),
          "RenderRect " + std::to_string(c.RenderRect.left) + "," + std::to_string(c.RenderRect.top) + "," +
              std::to_string(c.RenderRect.right) + "," + std::to_string(c.RenderRect.bottom),
          "PrinterName " + s(c.PrinterName),
          "ColorProfile " + std::to_string(c.ColorProfile),
          "RenderIntent " + std::to_string(c.RenderIntent),
          "CustomProfile " + s(c.CustomProfile),
          "ProofProfile " + s(c.ProofProfile),
          "OutputPath " + s(c.OutputPath),
          "DocumentName " + s(c.DocumentName),
          "Resolution " + std::to_string(c.Resolution.cx) + "x" + std::to_string(c.Resolution.cy),
          "PageFrom " + std::to_string(c.PageFrom),
          "PageTo " + std::to_string(c.PageTo),
          "OutputFolder " + s(c.OutputFolder),
          "EmptyOutputFolder " + std::to_string(c.EmptyOutputFolder),
          "FileName " + s(c.FileName),
          "Quality " + std::to_string(c.Quality),
          "Sharpen " + std::to_string(c.Sharpen),
          "Brightness " + std::to_string(c.Brightness),
          "Contrast " + std::to_string(c.Contrast),
          "Saturation " + std::to_string(c.Saturation)};
}

TEST(VXPERenderContext, StoresItsFieldsInTheirOrderAndLoadsThemBack) {
  VXPERenderContext context(nullptr);
  RenderContextFillDistinct(context);
  // Collects what Store writes, so that it can be compared byte for byte.
  CRKMemFile stream(false, 4096, 4096);
  ASSERT_TRUE(context.Store(stream));

  printtest::Bytes expected;
  // Written out by hand and not taken from Store, so a changed order, width or type shows up even
  // if Load was changed to match. Existing data depends on this layout.
  expected.U16(1).I32(1).I32(1).F64(1.25).I32(1);
  // Each offset is a small record of its own: a leading 1 in 16 bits, the unit and the value as a
  // double.
  expected.U16(1).I32(VXNumber::eUnitMillimetre).F64(12.5);
  expected.U16(1).I32(VXNumber::eUnitInch).F64(0.5);
  // The render rectangle goes out as its four edges, and the custom profile choice as the number
  // 1000.
  expected.U32(0x4001).I32(301).I32(0).I32(0).I32(640).I32(480).Str(u"Proofs").I32(1000).I32(3);
  expected.Str(u"C:\\profiles\\paper.icc").Str(u"C:\\profiles\\proof.icc").Str(u"C:\\out\\page-1.png");
  expected.Str(u"Catalogue").I32(300).I32(600).U32(3).U32(7).Str(u"C:\\out\\").U8(1).Str(u"page-{n}");
  expected.I32(92).I32(30).I32(-5).I32(7).I32(11);
  EXPECT_EQ(printtest::StreamBytes(stream), expected.bytes);

  VXPERenderContext loaded(nullptr);
  // Load reads the expected bytes and not the stream Store produced, so each direction is held to
  // the same layout on its own.
  CRKMemFile input;
  printtest::FillStream(input, expected.bytes);
  ASSERT_TRUE(loaded.Load(input));
  EXPECT_EQ(RenderContextFields(loaded), RenderContextFields(context));
}

TEST(VXPERenderContext, ClearRestoresTheDefaultsButKeepsThePrinterAndTheOffsetUnits) {
  VXPERenderContext fresh(nullptr);
  VXPERenderContext used(nullptr);
  RenderContextFillDistinct(used);
  // These two belong to a running render and are not in the stored form, so the list of fields
  // cannot show whether Clear resets them.
  used.Aborted = true;
  used.PagesRendered = 4;
  used.Clear();
  std::vector<std::string> expected = RenderContextFields(fresh);
  // Clear sets the offsets to zero but leaves their units: 12.5 mm becomes 0 mm, and 0.5 in
  // becomes 0 in. The printer's name also survives, so these three lines differ from a fresh
  // context.
  expected[4] = "OffsetLeft " + std::to_string(VXNumber::eUnitMillimetre) + " 0.000000";
  expected[5] = "OffsetTop " + std::to_string(VXNumber::eUnitInch) + " 0.000000";
  expected[9] = "PrinterName Proofs";
  EXPECT_EQ(RenderContextFields(used), expected);
  EXPECT_FALSE(used.Aborted);
  EXPECT_EQ(used.PagesRendered, 0);
  // The defaults themselves.
  EXPECT_EQ(fresh.OutputFormat, 10);
  EXPECT_EQ(fresh.ColorProfile, VXPERenderContext::eProfileProgramRGB);
  EXPECT_EQ(fresh.Resolution, CSize(72, 72));
  EXPECT_EQ(fresh.Quality, 85);
  EXPECT_EQ(fresh.Sharpen, 10);
  EXPECT_TRUE(fresh.RenderRect.IsRectEmpty());
  EXPECT_EQ(fresh.DC, nullptr);
}

TEST(VXPERenderContext, TheOutputProfileComesFromTheProgramsColourFolder) {
  // Declared before the context is asked for a path: the expected folder comes from the program
  // object, and so do the paths the context builds.
  COrvidaApp app;
  const CString folder = app.GetProgramFolder() + u"color\\";
  const struct {
    int choice;
    const char16_t* custom;
    CString expected;
  } cases[] = {
      {VXPERenderContext::eProfileNone, u"", CString()},
      {VXPERenderContext::eProfileProgramRGB, u"", folder + u"orvida_rgb.icm"},
      {VXPERenderContext::eProfileProPhotoRGB, u"", folder + u"ProPhotoRGB.icm"},
      {VXPERenderContext::eProfileAdobeRGB, u"", folder + u"AdobeRGB1998.icc"},
      {VXPERenderContext::eProfileCustom, u"C:\\mine\\paper.icc", CString(u"C:\\mine\\paper.icc")},
      // No custom path: no profile at all.
      {VXPERenderContext::eProfileCustom, u"", CString()},
      // A choice without a file gives the folder, which no profile loads from.
      {40, u"", folder},
  };
  // One context serves all cases, so both the choice and the custom path are set each time.
  // Otherwise the path of the custom case would still be there in the next one, which expects
  // none.
  VXPERenderContext context(nullptr);
  for (const auto& c : cases) {
    context.ColorProfile = c.choice;
    context.CustomProfile = c.custom;
    EXPECT_EQ(printtest::Utf8(context.GetOutputProfilePath()), printtest::Utf8(c.expected)) << c.choice;
  }
  // The build put the three files there, each a profile the image layer reads.
  for (int choice : {10, 20, 30}) {
    context.ColorProfile = choice;
    VXBlob profile;
    EXPECT_TRUE(VXPIP::LoadICCProfile(context.GetOutputProfilePath(), profile)) << choice;
    // An ICC profile starts with a header of 128 bytes, so a larger size means that there is data
    // after it.
    EXPECT_GT(profile.Size(), 128u) << choice;
  }
}

// Both conditions are needed: the bit 0x2000 and a path that is not empty. The bit 0x1000 beside
// it does not count. Nothing here creates the proof file, so the answer depends on the settings
// alone.
TEST(VXPERenderContext, SoftProofingNeedsItsFlagAndAProfile) {
  const struct {
    DWORD flags;
    const char16_t* proof;
    bool expected;
  } cases[] = {{0x2000, u"C:\\p.icc", true}, {0x2000, u"", false}, {0x1000, u"C:\\p.icc", false}, {0, u"", false}};
  VXPERenderContext context(nullptr);
  for (const auto& c : cases) {
    context.Flags = c.flags;
    context.ProofProfile = c.proof;
    EXPECT_EQ(context.IsSoftProofing(), c.expected) << c.flags << " " << plat::ToUtf8(c.proof);
  }
}

// A queue whose device entries the test may replace.
class RenderContextQueue : public VXPrintQueue {
 public:
  using VXPrintQueue::SetPrinterDevice;
  using VXPrintQueue::VXPrintQueue;
};

class RenderContextPrinter : public ::testing::Test {
 protected:
  // The print server is set to a free local port, so that no real one is asked, and Proofs becomes
  // a printer that writes into a folder of the test. Both are set before the queue is first asked
  // for a device. The program object then lends out this queue, which is how the settings replaced
  // below reach the context.
  void SetUp() override {
    ASSERT_TRUE(m_app.GetLog()->Open(m_folder.Win(u"log.txt"), 10));
    plat::gdi::SetPrintServerForTesting("127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
    plat::gdi::SetFilePrintersForTesting(u"Proofs=" + plat::FromUtf8(m_proofs.Posix().string()) + u",A5");
    m_app.LendPrintQueueForTesting(&m_queue);
  }
  // The queue is declared after the program object and destroyed before it, so it has to be taken
  // back here. The printer and server settings are global and would otherwise reach the tests that
  // run next.
  void TearDown() override {
    m_app.LendPrintQueueForTesting(nullptr);
    plat::gdi::SetFilePrintersForTesting(u"");
    plat::gdi::SetPrintServerForTesting("");
    m_app.GetLog()->Close();
  }
  // The queue's entry for Proofs with its DEVMODE block replaced by the bytes.
  void ReplaceDevMode(const std::vector<BYTE>& bytes) {
    // Asking for the device first makes sure that the queue has an entry with names to copy.
    SPrinterDevice* device = m_queue.GetPrinterDevice(u"Proofs");
    ASSERT_NE(device, nullptr);
    // The names are copied because the new entry replaces the old one: sharing the handle would
    // tie the new entry to memory that belongs to the old.
    HGLOBAL names = GlobalAlloc(GHND, GlobalSize(device->DevNames));
    std::memcpy(GlobalLock(names), GlobalLock(device->DevNames), GlobalSize(names));
    GlobalUnlock(names);
    GlobalUnlock(device->DevNames);
    // The block is allocated for just the bytes given, so a cut-off one really is short of what
    // its header claims.
    HGLOBAL mode = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(mode), bytes.data(), bytes.size());
    GlobalUnlock(mode);
    // The new entry gets both handles, so they are not freed here.
    m_queue.SetPrinterDevice(u"Proofs", std::make_unique<SPrinterDevice>(mode, names));
  }
  // Copies the whole block by its allocated size, including what follows the public structure, and
  // unlocks it before returning. Tests change the copy and put it back with ReplaceDevMode.
  std::vector<BYTE> DevModeBytes() {
    SPrinterDevice* device = m_queue.GetPrinterDevice(u"Proofs");
    std::vector<BYTE> bytes(GlobalSize(device->DevMode));
    std::memcpy(bytes.data(), GlobalLock(device->DevMode), bytes.size());
    GlobalUnlock(device->DevMode);
    return bytes;
  }

  testsupport::TestFolder m_folder;
  testsupport::TestFolder m_proofs;
  COrvidaApp m_app;
  RenderContextQueue m_queue{m_app.GetLog()};
};

TEST_F(RenderContextPrinter, MakesAPrinterDCAtTheSettingsResolutionAndReleasesIt) {
  std::vector<BYTE> settings = DevModeBytes();
  auto* mode = reinterpret_cast<DEVMODEW*>(settings.data());
  // A DEVMODE field counts only if its bit is set in dmFields, so the bits are added together with
  // the two values.
  mode->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
  mode->dmPrintQuality = 300;
  mode->dmYResolution = 300;
  ReplaceDevMode(settings);

  VXPERenderContext context(m_app.GetLog());
  context.PrinterName = u"Proofs";
  ASSERT_TRUE(context.CreatePrinterDC());
  ASSERT_NE(context.DC, nullptr);
  EXPECT_EQ(context.DC->GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
  // The resolution is taken from the DC's settings and replaces the default of 72 x 72. It goes
  // back to that when the DC is released.
  EXPECT_EQ(context.Resolution, CSize(300, 300));
  // A printer DC blends with a constant alpha; the hook says it cannot.
  EXPECT_TRUE(context.CanAlphaBlend());
  context.SetCannotAlphaBlendForTesting(true);
  EXPECT_FALSE(context.CanAlphaBlend());
  context.ReleasePrinterDC();
  EXPECT_EQ(context.DC, nullptr);
  EXPECT_EQ(context.Resolution, CSize(72, 72));
  EXPECT_FALSE(context.CanAlphaBlend());

  // Clear releases the DC too and keeps the printer for the next one.
  context.SetCannotAlphaBlendForTesting(false);
  ASSERT_TRUE(context.CreatePrinterDC());
  // Because the name of the printer is kept, the CreatePrinterDC that follows works without
  // setting it again.
  context.Clear();
  EXPECT_EQ(context.DC, nullptr);
  ASSERT_TRUE(context.CreatePrinterDC());

  // A memory DC is a display's: it blends.
  VXPERenderContext screen(nullptr);
  // This context has no printer name and no log: whether it can blend is decided from the DC it
  // holds.
  screen.DC = new CDC;
  ASSERT_TRUE(screen.DC->CreateCompatibleDC(nullptr));
  EXPECT_TRUE(screen.CanAlphaBlend());
}

TEST_F(RenderContextPrinter, RefusesPrintersItCannotReadAndSettingsShortOfWhatTheyClaim) {
  VXPERenderContext context(m_app.GetLog());
  // The queue has no printer of this name. The call fails and leaves the DC null, and it is not
  // among the lines counted in the log below, which name Proofs.
  context.PrinterName = u"Nowhere";
  EXPECT_FALSE(context.CreatePrinterDC());
  EXPECT_EQ(context.DC, nullptr);

  // Taken before anything is replaced, as the source of the damaged blocks and for the restored
  // settings at the end.
  const std::vector<BYTE> whole = DevModeBytes();
  std::vector<BYTE> claimsExtra = whole;
  // The header now promises 64 bytes of driver data after the structure, but the block has not
  // grown to hold them.
  reinterpret_cast<DEVMODEW*>(claimsExtra.data())->dmDriverExtra = 64;
  // The first 120 bytes still include dmSize, which names more than that, so the length can be
  // checked against it. The first 20 end inside the device name, before dmSize, so the block's
  // length must be checked before the field is read.
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"a block shorter than its dmSize", std::vector<BYTE>(whole.begin(), whole.begin() + 120)},
      {"driver bytes the block lacks", claimsExtra},
      {"not even the header", std::vector<BYTE>(whole.begin(), whole.begin() + 20)},
  };
  context.PrinterName = u"Proofs";
  for (const auto& c : cases) {
    // The settings are replaced in the same queue each time, so the context has to read them
    // afresh on every call.
    ReplaceDevMode(c.bytes);
    EXPECT_FALSE(context.CreatePrinterDC()) << c.what;
    EXPECT_EQ(context.DC, nullptr) << c.what;
  }
  // The log is still open, so what it holds back must be written before the file is read.
  m_app.GetLog()->Flush();
  const std::string log = testsupport::LogFileAsUtf8(m_folder.Posix("log.txt"));
  // Exactly one line for each damaged block: a refusal without a message and a message written
  // twice both fail here. The count follows the table when a case is added.
  EXPECT_EQ(testsupport::LogLinesWith(log, "The device settings of the printer are damaged: Proofs", true),
            std::size(cases))
      << log;
  // Whole settings again: a DC.
  ReplaceDevMode(whole);
  // The same context succeeds once the settings are whole, so an earlier refusal is not
  // remembered.
  EXPECT_TRUE(context.CreatePrinterDC());
}

}  // namespace
