// The image overlays page of the image export sheet on the offscreen
// platform, over the image export module's presets in a real settings
// store: a preset's overlays shown in five slots and saved as five, the
// bounds a saved slot keeps, draw-under only relative to the whole image,
// typed values surviving a switch of slots, the enabling rules; and the
// QR text's variable button over a catalogue the test writes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "src/app/controls/RKSpellEdit.h"
#include "src/app/dialogs/DlgVarSel.h"
#include "src/app/importexport/PPImpExpImageExportDims.h"
#include "src/app/importexport/PPImpExpImageExportImgOverlays.h"
#include "src/app/importexport/PPImpExpImageExportPSheet.h"
#include "src/app/tests/dialogs/ScriptsDialogTestSupport.h"
#include "src/app/tests/importexport/DialogScript.h"
#include "src/app/tests/importexport/JpegCatalogueTest.h"
#include "testsupport/ModalScript.h"
#include "testsupport/Watchdog.h"
#include "ui/AfxPropSheet.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

using OverlaysPreset = CRKIEImageExport::SMyPreset;
using OverlaysSheet = CPPImpExpImageExportPSheet;
using Page = CPPImpExpImageExportImgOverlays;
using Overlay = CRKBatchProcessor::SImageOverlay;
using OverlayData = CRKBatchProcessor::SData;

// The sheet over a preset "Logo" of the module; the page driven as a user
// drives it, inside the sheet's modal loop.
class OverlaysPageTest : public imageexporttest::ModuleManagerTest {
 public:
  // OverlaysRun holds its step back until the sheet has a current preset, so one is stored before
  // any sheet is built.
  void SetUp() override {
    ModuleManagerTest::SetUp();
    OverlaysPreset preset;
    preset.strModule = CRKIEImageExport::kModuleId;
    preset.strName = u"Logo";
    ASSERT_TRUE(manager_->StorePreset(preset));
  }
};

// The step runs once the overlays page is up, and again until it answers
// true; the sheet is then cancelled.
INT_PTR OverlaysRun(OverlaysSheet& sheet, const std::function<bool(Page&)>& step) {
  testsupport::ModalScript script;
  script.step = [&] {
    // Answering false leaves the script to call again later, from the sheet's message loop.
    if (!sheet.GetSafeHwnd() || !sheet.GetCurrentPreset()) return false;
    auto* page = static_cast<Page*>(sheet.GetExportPage(OverlaysSheet::ePageImgOverlays));
    // The page has no window until it is first activated. Its controls are left for a later call,
    // so the activation is finished before the step touches them.
    if (!page->GetSafeHwnd()) {
      sheet.SetActivePage(OverlaysSheet::ePageImgOverlays);
      return false;
    }
    if (!step(*page)) return false;
    // Posted, not sent: the sheet handles the button after this step has returned, not in the
    // middle of it.
    sheet.PostMessage(PSM_PRESSBUTTON, PSBTN_CANCEL);
    return true;
  };
  script.Start();
  // DoModal blocks until the step has answered true, so the watchdog has to exist before it
  // starts.
  testsupport::Watchdog watchdog("the image overlays page", 120);
  const INT_PTR result = sheet.DoModal();
  script.DestroyWindow();
  return result;
}

// Replaces the whole text of the control at once; no keys are sent.
void OverlaysType(Page& page, int id, const char16_t* text) { ::SetDlgItemTextW(page.m_hWnd, id, text); }

// The combo's item of the value chosen as a user chooses it.
void OverlaysChoose(CWnd& page, int id, int value) {
  // Finds the item by its data, not by its position. CB_SETCURSEL sends no notification of its
  // own, so the page is told with CBN_SELENDOK as after a user's choice. A value that no item
  // carries leaves the selection as it was, but the page is still notified.
  const HWND combo = ::GetDlgItem(page.m_hWnd, id);
  const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value)
      ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  ::SendMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

// Gives the item data of the selection, or -1 when nothing is selected.
int OverlaysChosen(Page& page, int id) {
  const HWND combo = ::GetDlgItem(page.m_hWnd, id);
  const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  return index < 0 ? -1 : static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// BM_SETCHECK sets the state without a click, so no click handler of the page runs; what the page
// makes of the check shows when it saves.
void OverlaysCheck(Page& page, int id, bool on) {
  ::SendMessageW(::GetDlgItem(page.m_hWnd, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool OverlaysChecked(Page& page, int id) {
  return ::SendMessageW(::GetDlgItem(page.m_hWnd, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The current preset's options, shown again by every page.
void OverlaysLoad(OverlaysSheet& sheet, const OverlayData& options) {
  // Overwrites the options inside the sheet's own preset; the pages show the new values once
  // OnPresetChanged has run.
  sheet.GetCurrentPreset()->options = options;
  sheet.OnPresetChanged();
}

// What the page writes into a copy of the current preset.
OverlayData OverlaysSaved(OverlaysSheet& sheet, Page& page) {
  // Saving into a clone keeps the sheet's preset out of it, so a case can look at both. EXPECT is
  // used because a fatal ASSERT cannot leave a function that returns a value.
  std::unique_ptr<OverlaysPreset> copy(static_cast<OverlaysPreset*>(sheet.GetCurrentPreset()->Clone()));
  EXPECT_TRUE(page.SaveToPreset(copy.get()));
  return copy->options;
}

// The four margins all differ, so that a swapped pair of sides would break the comparison. Fields
// not set here keep the defaults of Overlay.
Overlay OverlaysPicture() {
  Overlay o;
  o.File = u"C:\\logos\\mark.png";
  o.Align = CRKBatchProcessor::eAlignRight | CRKBatchProcessor::eAlignBottom;
  o.Margin = {10, 12, 14, 16};
  o.Alpha = 128;
  return o;
}

// Values that saving has to give back unchanged: draw-under comes with RelativeToImage, without
// which the page clears it, and both axes are aligned at a position, which is what enables x and
// y.
Overlay OverlaysQrCode() {
  Overlay o;
  o.Kind = Overlay::eKindQRCode;
  o.QrText = u"https://gallery.example/{n}";
  o.QrSize = 120;
  o.QrBlock = 4;
  o.Flags = Overlay::RelativeToImage | Overlay::DrawUnder;
  o.Align = CRKBatchProcessor::eAlignAbsoluteX | CRKBatchProcessor::eAlignAbsoluteY;
  o.Left = 30;
  o.Top = 40;
  return o;
}

// Reserved5 carries the index of the slot shown last, counted from 0, so the default opens the
// first slot.
OverlayData OverlaysWith(std::vector<Overlay> overlays, DWORD shown = 0) {
  OverlayData options;
  options.ImageOverlays = std::move(overlays);
  options.Reserved5 = shown;
  return options;
}

// All cases run in one showing of the sheet. Each loads its own options, acts on the page, saves
// into a copy and is judged by that copy and by what the page shows. A case that fails is noted by
// name and the next one still runs.
TEST_F(OverlaysPageTest, SlotsAreShownAndSavedAsFiveWithinTheirBounds) {
  OverlaysSheet sheet(manager_.get(), nullptr, nullptr, nullptr);
  struct Case {
    const char* what;
    OverlayData stored;
    std::function<void(Page&)> act;
    std::function<bool(Page&, const OverlayData& saved)> holds;
  };
  // A default overlay, which the slots added to fill up to five have to equal.
  const Overlay reset;
  const Case cases[] = {
      {"two stored overlays: five slots, saved as five, the last three reset", OverlaysWith({OverlaysPicture(), OverlaysQrCode()}),
       [](Page&) {},
       [&](Page& page, const OverlayData& saved) {
         // The sheet's own preset is looked at as well as the saved copy: it was loaded with two
         // overlays and has to hold five afterwards, so the filling up happens on loading too.
         return ::SendMessageW(::GetDlgItem(page.m_hWnd, Page::kIDSlot), CB_GETCOUNT, 0, 0) == 5 &&
                saved.ImageOverlays ==
                    std::vector<Overlay>{OverlaysPicture(), OverlaysQrCode(), reset, reset, reset} &&
                sheet.GetCurrentPreset()->options.ImageOverlays.size() == 5;
       }},
      {"the second slot shows the QR code as stored", OverlaysWith({OverlaysPicture(), OverlaysQrCode()}),
       [](Page& page) { OverlaysChoose(page, Page::kIDSlot, 1); },
       [](Page& page, const OverlayData& saved) {
         // Choosing item 1 shows the second overlay and is itself saved: Reserved5 goes from 0 to
         // 1. Item 2 of the relative-to combo stands for RelativeToImage.
         return OverlaysChosen(page, Page::kIDType) == Overlay::eKindQRCode &&
                dialogscript::Text(page, Page::kIDQrText) == "https://gallery.example/{n}" &&
                dialogscript::Text(page, Page::kIDQrMaxSize) == "120.00" &&
                OverlaysChosen(page, Page::kIDQrBlockSize) == 4 && OverlaysChosen(page, Page::kIDRelativeTo) == 2 &&
                OverlaysChecked(page, Page::kIDDrawUnder) && dialogscript::Text(page, Page::kIDX) == "30" &&
                saved.Reserved5 == 1 && saved.ImageOverlays[1] == OverlaysQrCode();
       }},
      {"opacity 0 is saved as 1, width -3 as -1, x -2 as 0", OverlaysWith({OverlaysPicture()}),
       [](Page& page) {
         // Height -1 lies on its bound and y 7 inside it, so both come back as typed. A margin may
         // be negative: -5 is kept. The picture is aligned right and bottom, so x and y are saved
         // even where the alignment does not use them.
         OverlaysType(page, Page::kIDOpacity, u"0");
         OverlaysType(page, Page::kIDWidth, u"-3");
         OverlaysType(page, Page::kIDHeight, u"-1");
         OverlaysType(page, Page::kIDX, u"-2");
         OverlaysType(page, Page::kIDY, u"7");
         OverlaysType(page, Page::kIDMarginLeft, u"-5");
       },
       [](Page&, const OverlayData& saved) {
         const Overlay& o = saved.ImageOverlays[0];
         return o.Alpha == 1 && o.Width == -1 && o.Height == -1 && o.Left == 0 && o.Top == 7 && o.Margin[0] == -5;
       }},
      {"opacity 300 is saved as 255, a negative QR size as 0", OverlaysWith({}),
       [](Page& page) {
         // The stored list is empty, so both values go into a slot that the page added itself.
         OverlaysType(page, Page::kIDOpacity, u"300");
         OverlaysType(page, Page::kIDQrMaxSize, u"-20");
       },
       [](Page&, const OverlayData& saved) {
         return saved.ImageOverlays[0].Alpha == 255 && saved.ImageOverlays[0].QrSize == 0;
       }},
      {"relative to the picture (bit 0) clears draw-under and its check box", OverlaysWith({OverlaysQrCode()}),
       [](Page& page) {
         // The check is set after the choice, so saving has to clear it and not the change of the
         // combo.
         OverlaysChoose(page, Page::kIDRelativeTo, 1);
         OverlaysCheck(page, Page::kIDDrawUnder, true);
       },
       [](Page& page, const OverlayData& saved) {
         // The copy was saved before this is called, so the check box is read as saving left it.
         return (saved.ImageOverlays[0].Flags & 0x3u) == 1 && (saved.ImageOverlays[0].Flags & Overlay::DrawUnder) == 0 &&
                !OverlaysChecked(page, Page::kIDDrawUnder);
       }},
      {"relative to the whole image keeps draw-under", OverlaysWith({OverlaysPicture()}),
       [](Page& page) {
         OverlaysChoose(page, Page::kIDRelativeTo, 2);
         OverlaysCheck(page, Page::kIDDrawUnder, true);
       },
       [](Page&, const OverlayData& saved) {
         // The whole of Flags is compared: the picture started without these two, and no other bit
         // may appear.
         return saved.ImageOverlays[0].Flags == (Overlay::RelativeToImage | Overlay::DrawUnder);
       }},
      {"slot 1 to slot 2 and back keeps what was typed into slot 1", OverlaysWith({OverlaysPicture(), OverlaysQrCode()}),
       [](Page& page) {
         // Slot 1 holds a picture and is turned into a QR code before the switch. Leaving the slot
         // has to store its controls before those of slot 2 are filled, or the typed values would
         // be lost.
         OverlaysChoose(page, Page::kIDType, Overlay::eKindQRCode);
         OverlaysType(page, Page::kIDQrText, u"Typed {title}");
         OverlaysType(page, Page::kIDOpacity, u"77");
         OverlaysChoose(page, Page::kIDAlignH, CRKBatchProcessor::eAlignLeft);
         OverlaysChoose(page, Page::kIDSlot, 1);
         OverlaysChoose(page, Page::kIDSlot, 0);
       },
       [](Page& page, const OverlayData& saved) {
         // The horizontal part of the alignment changes to left while the bottom part of the
         // stored picture stays, and slot 2 has not picked up anything typed into slot 1.
         const Overlay& o = saved.ImageOverlays[0];
         return dialogscript::Text(page, Page::kIDQrText) == "Typed {title}" &&
                dialogscript::Text(page, Page::kIDOpacity) == "77" && o.Kind == Overlay::eKindQRCode &&
                o.QrText == u"Typed {title}" && o.Alpha == 77 &&
                o.Align == (CRKBatchProcessor::eAlignLeft | CRKBatchProcessor::eAlignBottom) &&
                saved.ImageOverlays[1] == OverlaysQrCode() && saved.Reserved5 == 0;
       }},
      {"the slot stored as shown last opens", OverlaysWith({OverlaysPicture(), OverlaysQrCode()}, 1),
       [](Page&) {},
       [](Page& page, const OverlayData& saved) {
         return OverlaysChosen(page, Page::kIDSlot) == 1 && page.GetShownSlot() == 1 && saved.Reserved5 == 1;
       }},
      {"a stored slot index past the fifth opens the first", OverlaysWith({OverlaysPicture()}, 9),
       [](Page&) {},
       [](Page& page, const OverlayData& saved) {
         // The slots have the indices 0 to 4, so 9 falls back to 0, and 0 is also what is saved.
         return OverlaysChosen(page, Page::kIDSlot) == 0 && saved.Reserved5 == 0 &&
                saved.ImageOverlays[0] == OverlaysPicture();
       }},
      {"overlays past the fifth are kept", OverlaysWith(std::vector<Overlay>(6, OverlaysQrCode())),
       [](Page& page) { OverlaysType(page, Page::kIDQrText, u"first"); },
       [](Page&, const OverlayData& saved) {
         // The sixth overlay has no slot to be shown in. Saving has to write the five slots into
         // the existing list and not replace it, or the overlay at index 5 would vanish.
         return saved.ImageOverlays.size() == 6 && saved.ImageOverlays[0].QrText == u"first" &&
                saved.ImageOverlays[5] == OverlaysQrCode();
       }},
  };
  std::vector<std::string> failures;
  bool checkMode = false;
  OverlaysRun(sheet, [&](Page& page) {
    for (const Case& c : cases) {
      OverlaysLoad(sheet, c.stored);
      c.act(page);
      // The copy is an argument of holds, so it is saved before holds looks at the page.
      if (!c.holds(page, OverlaysSaved(sheet, page))) failures.push_back(c.what);
    }
    // FromHandlePermanent finds objects that are attached to a window. Were the edit a plain one,
    // qr would be null and checkMode would stay false.
    const auto* qr = dynamic_cast<CRKSpellEdit*>(CWnd::FromHandlePermanent(::GetDlgItem(page.m_hWnd, Page::kIDQrText)));
    checkMode = qr && qr->GetCheckMode();
    return true;
  });
  // Comparing with an empty list makes a failure print the names of the cases that did not hold.
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_TRUE(checkMode) << "the QR text is checked in the mode of texts with variables";
}

TEST_F(OverlaysPageTest, ControlsAreOnlyEnabledWhereTheyMeanSomething) {
  OverlaysSheet sheet(manager_.get(), nullptr, nullptr, nullptr);
  // Used from both sides: enabled for a picture, disabled for a QR code.
  const std::vector<int> file = {Page::kIDFile, Page::kIDBrowse, Page::kIDFileLabel};
  struct Case {
    const char* what;
    int type, relativeTo, alignH, alignV;
    std::vector<int> on, off;
  };
  // A case names just the controls it makes a claim about. The last one sets the axes apart: a
  // position across enables x, while y stays off because the vertical alignment is at the bottom.
  const Case cases[] = {
      {"a picture, centred, relative to the picture", Overlay::eKindPicture, 1, CRKBatchProcessor::eAlignCenter,
       CRKBatchProcessor::eAlignMiddle, file,
       {Page::kIDQrText, Page::kIDQrMaxSize, Page::kIDQrBlockSize, Page::kIDQrVariable, Page::kIDQrLabel,
        Page::kIDDrawUnder, Page::kIDX, Page::kIDY}},
      {"a QR code at a position, relative to the whole image", Overlay::eKindQRCode, 2,
       CRKBatchProcessor::eAlignAbsoluteX, CRKBatchProcessor::eAlignAbsoluteY,
       {Page::kIDQrText, Page::kIDQrMaxSize, Page::kIDQrBlockSize, Page::kIDQrVariable, Page::kIDQrLabel,
        Page::kIDDrawUnder, Page::kIDX, Page::kIDY},
       file},
      {"at a position across only", Overlay::eKindQRCode, 1, CRKBatchProcessor::eAlignAbsoluteX,
       CRKBatchProcessor::eAlignBottom, {Page::kIDX}, {Page::kIDY, Page::kIDDrawUnder}},
  };
  std::vector<std::string> failures;
  OverlaysRun(sheet, [&](Page& page) {
    // Loaded once for all cases; each case sets all four combos, so nothing is carried over from
    // the one before.
    OverlaysLoad(sheet, OverlaysWith({}));
    for (const Case& c : cases) {
      OverlaysChoose(page, Page::kIDType, c.type);
      OverlaysChoose(page, Page::kIDRelativeTo, c.relativeTo);
      OverlaysChoose(page, Page::kIDAlignH, c.alignH);
      OverlaysChoose(page, Page::kIDAlignV, c.alignV);
      // Runs the update handlers of the controls now, without waiting for the loop to be idle.
      // FALSE leaves controls without a handler as they are.
      page.UpdateDialogControls(&page, FALSE);
      for (const int id : c.on)
        if (!::IsWindowEnabled(::GetDlgItem(page.m_hWnd, id)))
          failures.push_back(std::string(c.what) + ": " + std::to_string(id) + " off");
      // A case that enables a control proves little unless the opposite choice disables it, so
      // both lists are checked.
      for (const int id : c.off)
        if (::IsWindowEnabled(::GetDlgItem(page.m_hWnd, id)))
          failures.push_back(std::string(c.what) + ": " + std::to_string(id) + " on");
    }
    return true;
  });
  EXPECT_EQ(failures, std::vector<std::string>{});
}

// A change of unit on the dimensions page, answered Yes or No, reaches the
// slots typed before: converted with the preset's other lengths, or kept
// as numbers, whether the page is shown again or collected while the
// dimensions page is up.
TEST_F(OverlaysPageTest, AChangeOfUnitConvertsTheSlotsOrKeepsTheirNumbersAsAnswered) {
  OverlaysSheet sheet(manager_.get(), nullptr, nullptr, nullptr);
  struct Case {
    const char* what;
    int answer;
    bool shownAgain;  // else collected with the dimensions page up
    // Null where the page is not shown again, so its text is not compared.
    const char* shownWidth;
    float width, left;
  };
  // Centimetres for one unit of 1/72 inch: a width of 100 becomes 3.528, shown as 3.53, and an x
  // of 36 becomes 1.27.
  const float cm = 2.54f / 72;
  const Case cases[] = {
      {"shown again after Yes", IDYES, true, "3.53", 100 * cm, 36 * cm},
      {"shown again after No", IDNO, true, "100.00", 100, 36},
      {"collected after Yes", IDYES, false, nullptr, 100 * cm, 36 * cm},
      {"collected after No", IDNO, false, nullptr, 100, 36},
  };
  // A list, because adding a poster leaves the earlier ones at their addresses, and each has to
  // outlive the step that started it.
  std::list<testsupport::ModalScript> posters;
  std::unique_ptr<OverlaysPreset> collected;
  size_t next = 0;
  bool started = false, done = false;
  std::vector<std::string> failures;
  // Each case takes several calls of this step: the first types and starts the poster, later ones
  // answer the question, and the last compares. Answering false in between lets the sheet's loop
  // go on.
  OverlaysRun(sheet, [&](Page& page) {
    if (next == std::size(cases)) return true;
    const Case& c = cases[next];
    if (!started) {
      // Fresh options also put the unit back to its default, so choosing centimetres is a change
      // in each case and not just in the first.
      OverlaysLoad(sheet, OverlaysWith({OverlaysPicture()}));
      // The case before may have ended with the dimensions page up.
      sheet.SetActivePage(OverlaysSheet::ePageImgOverlays);
      OverlaysType(page, Page::kIDWidth, u"100");
      OverlaysType(page, Page::kIDX, u"36");
      sheet.SetActivePage(OverlaysSheet::ePageDims);
      OverlaysChoose(*sheet.GetExportPage(OverlaysSheet::ePageDims), CPPImpExpImageExportDims::kIDUnit,
                     CRKBatchProcessor::eUnitCentimeters);
      // As a message of its own: the question it asks is answered by the next steps.
      done = false;
      auto& poster = posters.emplace_back();
      // Runs after the step has returned, when its local c is gone, so shownAgain is captured by
      // value. The other names it uses belong to the test and live until the sheet is closed.
      poster.step = [&, shownAgain = c.shownAgain] {
        if (shownAgain) {
          sheet.SetActivePage(OverlaysSheet::ePageImgOverlays);
        } else {
          // Collects from the pages while the overlays page stays hidden, so the slots have to
          // follow the new unit without being shown.
          collected.reset(static_cast<OverlaysPreset*>(sheet.GetCurrentPreset()->Clone()));
          sheet.ApplyPages(collected.get(), false);
        }
        // Reached once the call above has returned, which is after its question has been answered.
        done = true;
        return true;
      };
      poster.Start();
      started = true;
      return false;
    }
    if (dialogscript::MessageUp()) {
      // AnswerMessage gives back a function, which is called at once. The comparison waits for a
      // later call, as the poster still has to finish.
      dialogscript::AnswerMessage(nullptr, nullptr, c.answer)();
      return false;
    }
    if (!done) return false;
    const OverlayData saved = c.shownAgain ? OverlaysSaved(sheet, page) : collected->options;
    const Overlay& o = saved.ImageOverlays[0];
    // Shown again, a length is read back as shown: to two decimals.
    const float within = c.shownAgain ? 0.005f : 0.0001f;
    // 3.53 read back differs from 3.528 by about 0.002, inside the 0.005 that two decimals can
    // cost. The collected copy holds unrounded numbers and gets the narrow bound.
    const bool holds = saved.Unit == CRKBatchProcessor::eUnitCentimeters && std::abs(o.Width - c.width) < within &&
                       std::abs(o.Left - c.left) < within &&
                       (!c.shownWidth || dialogscript::Text(page, Page::kIDWidth) == c.shownWidth);
    if (!holds)
      failures.push_back(std::string(c.what) + ": width " + std::to_string(o.Width) + ", x " + std::to_string(o.Left) +
                         ", shown " + dialogscript::Text(page, Page::kIDWidth));
    // Clearing started makes the next call begin the next case, or end the run when none is left.
    started = false;
    ++next;
    return false;
  });
  // Without this a sheet closed too early would pass with cases not run, since failures would be
  // empty.
  EXPECT_EQ(next, std::size(cases));
  EXPECT_EQ(failures, std::vector<std::string>{});
}

// The variable button beside the QR text fills the QR text, not the file
// name: the browser over the export's first file, answered as a user does.
class OverlaysVariableTest : public imageexporttest::JpegCatalogueTest {
 public:
  // Two names, because SetUpCatalogue takes the last file off the disk; the first one stays for
  // the browser.
  void SetUp() override {
    SetUpCatalogue({"a", "b"}, 32, 24, u"Image overlays");
    OverlaysPreset preset;
    preset.strModule = CRKIEImageExport::kModuleId;
    preset.strName = u"Logo";
    ASSERT_TRUE(manager_->StorePreset(preset));
  }
};

TEST_F(OverlaysVariableTest, TheQrButtonInsertsTheChosenVariableIntoTheQrText) {
  OverlaysSheet sheet(manager_.get(), nullptr, &ids_, nullptr);
  enum { kStart, kClicked, kDone } state = kStart;
  testsupport::ModalScript clicker;
  std::string qrText, fileName;
  OverlaysRun(sheet, [&](Page& page) {
    switch (state) {
      case kStart:
        OverlaysLoad(sheet, OverlaysWith({OverlaysQrCode()}));
        // The new text has four characters, so the caret set at 4 stands at its end and the
        // variable is put behind "See ".
        OverlaysType(page, Page::kIDQrText, u"See ");
        ::SendDlgItemMessageW(page.m_hWnd, Page::kIDQrText, EM_SETSEL, 4, 4);
        // The click as a message of its own: the browser's modal loop runs the next steps.
        clicker.step = [&page, &state] {
          page.SendMessage(WM_COMMAND, MAKEWPARAM(Page::kIDQrVariable, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(page.m_hWnd, Page::kIDQrVariable)));
          // The message above returns once the browser is closed, so kDone means that the text has
          // been inserted.
          state = kDone;
          return true;
        };
        clicker.Start();
        state = kClicked;
        return false;
      case kClicked:
        // While another window is active the cast gives null and the step simply waits for its
        // next call.
        if (auto* browser = dynamic_cast<CDlgVarSel*>(CWnd::FromHandlePermanent(::GetActiveWindow()))) {
          scriptsdlgtest::Type(*browser, CDlgVarSel::kIDSelection, u"{File.Name}");
          browser->SendMessage(WM_COMMAND, IDOK, 0);
        }
        return false;
      case kDone:
        // Both fields are read while the page still exists; the sheet is cancelled once this step
        // has answered true.
        qrText = dialogscript::Text(page, Page::kIDQrText);
        fileName = dialogscript::Text(page, Page::kIDFile);
        return true;
    }
    return true;
  });
  clicker.DestroyWindow();
  EXPECT_EQ(qrText, "See {File.Name}");
  // The QR overlay was loaded without a file, so any text here would be the variable put into the
  // wrong field.
  EXPECT_EQ(fileName, "");
}

}  // namespace
