// The printer settings dialog that DocumentPropertiesW shows for
// DM_IN_PROMPT once the GUI runs: it starts at the block's settings with the
// printer's papers, writes the person's choice into the block on OK and
// leaves the block as it was on Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi/WinSpool.h"
#include "qt/GuiProcess.h"
#include "qt/PromptScript.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/TestFolder.h"
#include "ui/Dialogs.h"
#include "ui/WidgetTesting.h"
#include "win32/GlobalMemory.h"
#include "win32/TextConv.h"

using uiqttest::GuiProcess;
using uiqttest::PromptScript;

namespace {

TEST_F(GuiProcess, PrinterSettingsDialogWritesTheChoiceOnOkAndNothingOnCancel) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  // A file printer only: no print server is asked.
  plat::gdi::SetPrintServerForTesting("127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
  plat::gdi::SetFilePrintersForTesting(u"Proofs=" + plat::FromUtf8(folder.Posix().string()) + u",A4");
  std::u16string name = u"Proofs";
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  // The block as the device cache keeps it: the printer's own settings, copies 2.
  const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
  ASSERT_EQ(size, LONG(sizeof(DEVMODEW)));
  HGLOBAL block = GlobalAlloc(GHND, static_cast<SIZE_T>(size));
  auto* mode = static_cast<DEVMODEW*>(GlobalLock(block));
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), mode, nullptr, DM_OUT_BUFFER), IDOK);
  mode->dmCopies = 2;
  mode->dmFields |= DM_COPIES;
  CWnd owner;
  owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(50, 50, 650, 550), nullptr, 0);
  PromptScript script;

  for (bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "OK" : "Cancel");
    const std::vector<BYTE> before(reinterpret_cast<BYTE*>(mode), reinterpret_cast<BYTE*>(mode) + size);
    plat::ui::PrintSettingsStateForTesting shown;
    const LONG answer = uiqttest::RunWithPolledSteps(
        script,
        [&] {
          return DocumentPropertiesW(owner.m_hWnd, printer, name.data(), mode, mode,
                                     DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
        },
        {[&] {
          if (!plat::ui::PrintSettingsDialogShownForTesting(&shown)) return false;
          EXPECT_TRUE(plat::ui::AnswerPrintSettingsDialogForTesting(u"A5", true, 3, accept));
          return true;
        }});
    // It showed the block's settings and the printer's papers.
    EXPECT_EQ(shown.paper, u"A4");
    EXPECT_FALSE(shown.landscape);
    EXPECT_EQ(shown.copies, 2);
    EXPECT_NE(std::find(shown.papers.begin(), shown.papers.end(), u"A5"), shown.papers.end());
    EXPECT_FALSE(shown.duplexEnabled);
    if (!accept) {
      EXPECT_EQ(answer, IDCANCEL);
      EXPECT_EQ(std::vector<BYTE>(reinterpret_cast<BYTE*>(mode), reinterpret_cast<BYTE*>(mode) + size), before);
    } else {
      EXPECT_EQ(answer, IDOK);
      EXPECT_EQ(mode->dmPaperSize, DMPAPER_A5);
      EXPECT_EQ(mode->dmPaperWidth, 1480);
      EXPECT_EQ(mode->dmPaperLength, 2100);
      EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
      EXPECT_EQ(mode->dmCopies, 3);
    }
  }
  // A printer DC of the block chosen: A5 turned.
  HDC dc = CreateDCW(u"WINSPOOL", u"Proofs", nullptr, mode);
  ASSERT_NE(dc, nullptr);
  EXPECT_GT(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
  DeleteDC(dc);

  // Once the GUI has stopped, no dialog shows: IDCANCEL, the block unchanged.
  owner.DestroyWindow();
  plat::ui::StopGui();
  const std::vector<BYTE> chosen(reinterpret_cast<BYTE*>(mode), reinterpret_cast<BYTE*>(mode) + size);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), mode, mode, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
            IDCANCEL);
  EXPECT_EQ(std::vector<BYTE>(reinterpret_cast<BYTE*>(mode), reinterpret_cast<BYTE*>(mode) + size), chosen);
  ASSERT_TRUE(plat::ui::StartGui({"uiqt_tests"}));
  GlobalUnlock(block);
  GlobalFree(block);
  ClosePrinter(printer);
  plat::gdi::SetFilePrintersForTesting(u"");
  plat::gdi::SetPrintServerForTesting("");
}

}  // namespace
