// The image export sheet on the offscreen platform, over the image export
// module's presets in a real settings store and three files of a catalogue
// the test writes: what OK and Cancel store, the caption and the unit
// names; the dimensions, canvas and borders pages through their controls
// (the unit question answered as a user answers it); the format page; and
// a mistyped number, which keeps the stored value and beeps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/VXNLSLocale.h"
#include "src/app/importexport/PPImpExpImageExportDims.h"
#include "src/app/importexport/PPImpExpImageExportFormat.h"
#include "src/app/importexport/PPImpExpImageExportPSheet.h"
#include "src/app/importexport/PPImpExpImageExportPages.h"
#include "src/app/tests/importexport/DialogScript.h"
#include "src/app/tests/importexport/JpegCatalogueTest.h"
#include "testsupport/ModalScript.h"
#include "testsupport/Watchdog.h"
#include "ui/AfxPropSheet.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPColorPicker.h"
#include "win32/TextConv.h"

namespace {

using SMyPreset = CRKIEImageExport::SMyPreset;
using Sheet = CPPImpExpImageExportPSheet;
using SheetData = CRKBatchProcessor::SData;
using SheetBytes = std::vector<BYTE>;

// Gives the sheet tests a catalogue with two stored presets and helpers that work the sheet from
// inside its own modal loop. A test builds a sheet over manager_ and ids_, passes Run a step that
// sets controls through window messages, and ends the loop by posting OK or Cancel. Values are
// read either from a copy filled by one page (Saved) or from the settings store (StoredBytes,
// StoredOptions). Work that may open a question goes through Later, so that the step keeps running
// and can answer it.
class ExportSheetTest : public imageexporttest::JpegCatalogueTest {
 public:
  // The catalogue comes first because StorePreset works through manager_. Print gets a size of its
  // own while Web keeps the default options; the tests count on Print being the preset a new sheet
  // opens with.
  void SetUp() override {
    SetUpCatalogue({"a", "b", "c"}, 64, 48, u"Image export sheet");
    SheetData print;
    print.Width = 800;
    print.Height = 600;
    ASSERT_TRUE(StorePreset(u"Print", print));
    ASSERT_TRUE(StorePreset(u"Web", SheetData()));
  }
  // The module id and the name together are the key under which StoredBytes and StoredOptions look
  // the preset up again. An empty name is a key too: it holds the last used settings.
  bool StorePreset(const char16_t* name, const SheetData& options) {
    SMyPreset preset;
    preset.strModule = CRKIEImageExport::kModuleId;
    preset.strName = name;
    preset.options = options;
    return manager_->StorePreset(preset);
  }
  // The stored preset in its stored form; empty when there is none.
  SheetBytes StoredBytes(const char16_t* name) {
    // The caller owns what GetPreset returns, so the pointer goes straight into a unique_ptr. A
    // null result becomes an empty vector, which no stored preset with content compares equal to.
    std::unique_ptr<CRKImportExport::SPreset> preset(manager_->GetPreset(CRKIEImageExport::kModuleId, name));
    if (!preset) return {};
    CRKMemFile file(false, 4096, 4096);
    preset->Store(&file);
    const BYTE* data = file.GetBuffer();
    // The bytes are copied out here because the buffer belongs to the file, which ends with this
    // function.
    return SheetBytes(data, data + file.GetFileSize());
  }
  SheetData StoredOptions(const char16_t* name) {
    std::unique_ptr<CRKImportExport::SPreset> preset(manager_->GetPreset(CRKIEImageExport::kModuleId, name));
    // The cast of a null pointer is null as well, so one check covers both a missing preset and
    // one of another type. Both read as default options; where that difference matters, compare
    // StoredBytes instead.
    auto* own = dynamic_cast<SMyPreset*>(preset.get());
    return own ? own->options : SheetData();
  }

  // Runs the sheet; the step runs inside its modal loop once the presets
  // page is up, and again until it answers true.
  INT_PTR Run(Sheet& sheet, const std::function<bool()>& step) {
    // The script and the step it refers to live in this frame, which DoModal holds until the sheet
    // closes. The step has to post the closing button itself: nothing else here ends the loop, and
    // the watchdog is there for a sheet that stays open.
    testsupport::ModalScript script;
    script.step = [&] {
      CPPImpExpImageExportBase* presets = sheet.GetExportPage(Sheet::ePagePresets);
      // The tests run from left to right, so the step is not called before both the sheet and its
      // presets page have windows. Until then the answer is false and the script tries again.
      return sheet.GetSafeHwnd() && presets && presets->GetSafeHwnd() && step();
    };
    script.Start();
    testsupport::Watchdog watchdog("the image export sheet", 120);
    const INT_PTR result = sheet.DoModal();
    script.DestroyWindow();
    return result;
  }
  // The function runs as a message of its own, so that a question it asks
  // is answered by the next steps.
  void Later(std::function<void()> task, bool& done) {
    // The flag is cleared before the poster starts and set only after the task has returned. While
    // the task waits inside a message box the flag stays false, which is how a step knows that
    // results are not ready. It is held by reference and must outlive the modal loop.
    done = false;
    // A list keeps its elements in place as it grows, so a poster that has been started does not
    // move when a later one is added.
    auto& poster = posters_.emplace_back();
    poster.step = [task, &done] {
      task();
      done = true;
      return true;
    };
    poster.Start();
  }

  static CPPImpExpImageExportBase* Show(Sheet& sheet, int page) {
    // Leaving the page shown before saves its controls into the current preset, so a call to Show
    // can change the preset or bring up the question about units. The order of calls in a test
    // therefore matters.
    sheet.SetActivePage(page);
    return sheet.GetExportPage(page);
  }
  static void SetText(CWnd* page, int id, const char16_t* text) { ::SetDlgItemTextW(page->m_hWnd, id, text); }
  static std::string Text(CWnd* page, int id) { return dialogscript::Text(*page, id); }
  // The combo's item of the value chosen as a user chooses it.
  static void Choose(CWnd* page, int id, int value) {
    // CB_SETCURSEL sends no notification to the parent, so the page is told with a CBN_SELENDOK of
    // its own afterwards. The items are searched by their data, not their position. If no item has
    // the value, the selection stays as it was, but the notification is still sent.
    const HWND combo = ::GetDlgItem(page->m_hWnd, id);
    const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
      if (static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value)
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    ::SendMessageW(page->m_hWnd, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
  }
  // For lists whose entries are known by position, such as the sharpening presets. As in Choose,
  // the notification has to be sent by hand.
  static void ChooseIndex(CWnd* page, int id, int index) {
    const HWND combo = ::GetDlgItem(page->m_hWnd, id);
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(page->m_hWnd, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
  }
  static int SelectedIndex(CWnd* page, int id) {
    return static_cast<int>(::SendMessageW(::GetDlgItem(page->m_hWnd, id), CB_GETCURSEL, 0, 0));
  }
  // BM_SETCHECK changes this one button only: it sends no click and does not clear the other radio
  // buttons of a group. A test that switches radios must clear the old one itself.
  static void Check(CWnd* page, int id, bool on) {
    ::SendMessageW(::GetDlgItem(page->m_hWnd, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  static bool Enabled(CWnd* page, int id) { return ::IsWindowEnabled(::GetDlgItem(page->m_hWnd, id)) != FALSE; }
  // The current preset's options as the pages show them again.
  static void Load(Sheet& sheet, const SheetData& options) {
    // The options are replaced first, since OnPresetChanged fills the controls from the current
    // preset. Anything typed but not yet saved is overwritten, which gives each case a fresh
    // start.
    sheet.GetCurrentPreset()->options = options;
    sheet.OnPresetChanged();
  }
  // The page writes into a clone, so the current preset is not the target of the save. Fields the
  // page does not handle keep the values of the current preset. On the dimensions page the save
  // can ask a question and wait for the answer; call it through Later there.
  static std::unique_ptr<SMyPreset> Saved(Sheet& sheet, int page) {
    std::unique_ptr<SMyPreset> copy(static_cast<SMyPreset*>(sheet.GetCurrentPreset()->Clone()));
    sheet.GetExportPage(page)->SaveToPreset(copy.get());
    return copy;
  }

  std::list<testsupport::ModalScript> posters_;
};

TEST_F(ExportSheetTest, OkStoresTheEditedPresetAndCancelStoresNothing) {
  EXPECT_EQ(plat::ToUtf8(Sheet::MakeCaption(CString()).view()), "Image export");

  // OK after the first page alone: the named preset as it was, and its
  // options as the last used settings.
  const SheetBytes print = StoredBytes(u"Print");
  {
    // The inner block ends the sheet before the store is read again, so the checks below see what
    // is left once the sheet is gone.
    Sheet sheet(manager_.get(), nullptr, &ids_, nullptr);
    std::string caption;
    EXPECT_EQ(Run(sheet,
                  [&] {
                    CString text;
                    // The caption is taken inside the loop because the window no longer exists
                    // after DoModal returns.
                    sheet.GetWindowText(text);
                    caption = plat::ToUtf8(text.view());
                    // Posted, not sent: the step returns to the script before the sheet handles
                    // the button.
                    sheet.PostMessage(PSM_PRESSBUTTON, PSBTN_OK);
                    return true;
                  }),
              IDOK);
    EXPECT_EQ(caption, "Image export: 'Print'") << "the first named preset is current";
    EXPECT_EQ(plat::ToUtf8(sheet.GetResultName().view()), "Print");
  }
  EXPECT_EQ(StoredBytes(u"Print"), print);
  EXPECT_TRUE(StoredOptions(u"") == StoredOptions(u"Print"));

  // Cancel after edits on two pages: neither stored preset changes.
  const SheetBytes unnamed = StoredBytes(u"");
  {
    Sheet sheet(manager_.get(), nullptr, &ids_, nullptr);
    EXPECT_EQ(Run(sheet,
                  [&] {
                    CPPImpExpImageExportBase* format = Show(sheet, Sheet::ePageFormat);
                    SetText(format, CPPImpExpImageExportFormat::kIDWidth, u"1234");
                    // Changing to the canvas page saves the width 1234 into the sheet's current
                    // preset, while the canvas check stays in its control only. Cancel must drop
                    // both kinds of edit.
                    CPPImpExpImageExportBase* canvas = Show(sheet, Sheet::ePageCanvas);
                    Check(canvas, CPPImpExpImageExportCanvas::kIDEnable, true);
                    sheet.PostMessage(PSM_PRESSBUTTON, PSBTN_CANCEL);
                    return true;
                  }),
              IDCANCEL);
    EXPECT_EQ(plat::ToUtf8(sheet.GetResultName().view()), "");
    EXPECT_EQ(sheet.GetResultPreset(), nullptr);
  }
  EXPECT_EQ(StoredBytes(u"Print"), print);
  EXPECT_EQ(StoredBytes(u""), unnamed);
}

TEST_F(ExportSheetTest, UnitNamesAndLengthsShowAsTheUnitSays) {
  Sheet sheet(manager_.get(), nullptr, &ids_, nullptr);
  struct Shown {
    int unit;
    float width;
    std::string text;
  };
  // Unit 1 shows whole numbers, the other two units show two decimals: 800 reads "800", but 3
  // reads "3.00".
  const Shown cases[] = {{10, 12.5f, "12.50"}, {1, 800.0f, "800"}, {30, 3.0f, "3.00"}};
  std::vector<std::string> seen, names;
  Run(sheet, [&] {
    CPPImpExpImageExportBase* format = Show(sheet, Sheet::ePageFormat);
    for (const Shown& c : cases) {
      SheetData options;
      options.Unit = c.unit;
      options.ResizeMode = 20;
      options.Width = c.width;
      Load(sheet, options);
      seen.push_back(Text(format, CPPImpExpImageExportFormat::kIDWidth));
    }
    // The flag picks the short name: unit 10 is "centimetres" without it and "cm" with it. Codes
    // 99 and 0 give an empty text in either form.
    for (const auto& [unit, brief] : {std::pair{10, false}, {10, true}, {20, true}, {99, false}, {0, true}})
      names.push_back(plat::ToUtf8(format->GetUnitName(unit, brief).view()));
    sheet.PostMessage(PSM_PRESSBUTTON, PSBTN_CANCEL);
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"12.50", "800", "3.00"}));
  EXPECT_EQ(names, (std::vector<std::string>{"centimetres", "cm", "in", "", ""})) << "an unknown unit has no name";
}

// The dimensions page, with the question a change of unit or resolution asks.
TEST_F(ExportSheetTest, DimensionsClampTheResolutionAndConvertOnlyWhenTheUserSaysYes) {
  // Each case starts at resolution 72 with the unit, resolution unit and width given, then makes
  // the new choices. The last two values are what the save must give.
  struct Case {
    const char* what;
    int unit, perCm;
    float width;
    int newUnit;
    const char16_t* resolution;
    int newPerCm;
    int answer;  // 0: no question expected
    float wantResolution, wantWidth;
  };
  // With Yes, 800 pixels at 72 per inch become 800 / 72 * 2.54 = 28.22 cm. Going from 72 per inch
  // to 72 per cm keeps the pixel count: 10 cm are about 283 pixels, and 283 / 72 gives 3.94 cm.
  // The limits apply before the comparison with the old value, so 50 turns into 72 and counts as
  // no change.
  const Case cases[] = {
      {"50 is raised to 72 (unchanged: nothing asked)", 1, 0, 800, 1, u"50", 0, 0, 72, 800},
      {"1200 is lowered to 999", 1, 0, 800, 1, u"1200", 0, IDNO, 999, 800},
      {"300.7 is cut to 300", 1, 0, 800, 1, u"300.7", 0, IDNO, 300, 800},
      {"px to cm at 72 dpi, Yes", 1, 0, 800, 10, u"72", 0, IDYES, 72, 800 / 72.0f * 2.54f},
      {"px to cm at 72 dpi, No", 1, 0, 800, 10, u"72", 0, IDNO, 72, 800},
      {"per inch to per cm, Yes", 10, 0, 10, 10, u"72", 1, IDYES, 72, 10 * 72 / (72 * 2.54f)},
      {"nothing changed", 10, 0, 10, 10, u"72", 0, 0, 72, 10},
      {"a resolution that is no number is kept", 1, 0, 800, 1, u"3OO", 0, 0, 72, 800},
  };
  Sheet sheet(manager_.get(), nullptr, &ids_, nullptr);
  size_t next = 0;
  bool started = false, done = false, asked = false;
  std::unique_ptr<SMyPreset> saved;
  Run(sheet, [&] {
    // The step runs many times and moves through the cases as a small state machine: start a case,
    // answer its question if one comes up, check the result, go on. It answers true only when the
    // cases are used up.
    if (next == std::size(cases)) {
      sheet.PostMessage(PSM_PRESSBUTTON, PSBTN_CANCEL);
      return true;
    }
    const Case& c = cases[next];
    // Shown once: leaving it would save it into the current preset.
    CPPImpExpImageExportBase* dims = sheet.GetExportPage(Sheet::ePageDims);
    if (sheet.GetActivePage() != dims) sheet.SetActivePage(Sheet::ePageDims);
    if (!started) {
      SheetData options;
      options.Unit = c.unit;
      options.ResolutionPerCm = c.perCm;
      options.Resolution = 72;
      options.Width = c.width;
      Load(sheet, options);
      Choose(dims, CPPImpExpImageExportDims::kIDUnit, c.newUnit);
      Choose(dims, CPPImpExpImageExportDims::kIDResolutionUnit, c.newPerCm);
      SetText(dims, CPPImpExpImageExportDims::kIDResolution, c.resolution);
      started = true;
      asked = false;
      // Only the save goes through Later, because it is the call that may wait in the question.
      // The variables it refers to are declared outside Run and outlive it.
      Later([&] { saved = Saved(sheet, Sheet::ePageDims); }, done);
      return false;
    }
    // This comes before the check of done, which cannot become true while the box is open. An
    // unexpected question is answered No, so the case still finishes and the comparison of asked
    // reports it instead of the run hanging.
    if (dialogscript::MessageUp()) {
      asked = true;
      dialogscript::AnswerMessage(nullptr, nullptr, c.answer ? c.answer : IDNO)();
      return false;
    }
    if (!done) return false;
    EXPECT_EQ(asked, c.answer != 0) << c.what;
    EXPECT_EQ(saved->options.Unit, c.newUnit) << c.what;
    EXPECT_EQ(saved->options.Resolution, c.wantResolution) << c.what;
    // The tolerance is half of the second decimal, so a width that passed through a field with two
    // decimals still matches: 28.22 against 28.2222.
    EXPECT_NEAR(saved->options.Width, c.wantWidth, 0.005) << c.what;
    started = false;
    ++next;
    return false;
  });
  // Shows that the loop reached the end of the table, as a sheet closed early would leave cases
  // unchecked.
  EXPECT_EQ(next, std::size(cases));
}

// A length typed on the canvas, borders or format page before the unit is
// changed on the dimensions page and the question answered Yes is
// converted with the preset's others, whether the page is shown again or
// collected while the dimensions page is up (read as typed, 144 pixels
// would have become 144 centimetres).
TEST_F(ExportSheetTest, ALengthTypedBeforeAChangeOfUnitAnsweredYesIsConverted) {
  // The member pointer names the length that belongs to the page's field, so one loop can load,
  // read and compare it for all three pages.
  struct Case {
    const char* what;
    int page, field;
    float SheetData::*length;
    bool shownAgain;  // else collected with the dimensions page up
  };
  const Case cases[] = {
      {"canvas, shown again", Sheet::ePageCanvas, CPPImpExpImageExportCanvas::kIDWidth, &SheetData::CanvasWidth, true},
      {"canvas, collected", Sheet::ePageCanvas, CPPImpExpImageExportCanvas::kIDWidth, &SheetData::CanvasWidth, false},
      {"borders, shown again", Sheet::ePageBorders, CPPImpExpImageExportBorders::kIDWidth, &SheetData::BorderWidth,
       true},
      {"borders, collected", Sheet::ePageBorders, CPPImpExpImageExportBorders::kIDWidth, &SheetData::BorderWidth,
       false},
      {"format, shown again", Sheet::ePageFormat, CPPImpExpImageExportFormat::kIDWidth, &SheetData::Width, true},
      {"format, collected", Sheet::ePageFormat, CPPImpExpImageExportFormat::kIDWidth, &SheetData::Width, false},
  };
  const float want = 144 / 72.0f * 2.54f;  // 5.08 cm
  Sheet sheet(manager_.get(), nullptr, &ids_, nullptr);
  size_t next = 0;
  bool started = false, done = false;
  std::unique_ptr<SMyPreset> saved;
  std::vector<std::string> failures;
  Run(sheet, [&] {
    if (next == std::size(cases)) {
      sheet.PostMessage(PSM_PRESSBUTTON, PSBTN_CANCEL);
      return true;
    }
    const Case& c = cases[next];
    if (!started) {
      SheetData options;
      options.Unit = CPPImpExpImageExportBase::eUnitPixels;
      options.Resolution = 72;
      options.ResizeMode = CPPImpExpImageExportFormat::eResizeFit;
      // The stored length differs from the typed one so that a wrong source is visible: converting
      // the stored 720 would give 25.40 cm, and the typed 144 left alone would stay 144.
      options.*c.length = 720;
      Load(sheet, options);
      SetText(Show(sheet, c.page), c.field, u"144");
      // Showing the dimensions page first leaves the edited page, which saves 144 while the unit
      // is still pixels. The unit changes only after that.
      Choose(Show(sheet, Sheet::ePageDims), CPPImpExpImageExportDims::kIDUnit, CPPImpExpImageExportBase::eUnitCentimeters);
      Later(
          [&, page = c.page, shownAgain = c.shownAgain] {
            if (shownAgain) {
              Show(sheet, page);
              saved = Saved(sheet, page);
            } else {
              // Here the dimensions page stays active and ApplyPages gathers the pages into the
              // clone, so the conversion must also reach a length whose page is not on screen.
              saved.reset(static_cast<SMyPreset*>(sheet.GetCurrentPreset()->Clone()));
              sheet.ApplyPages(saved.get(), false);
            }
          },
          done);
      started = true;
      return false;
    }
    if (dialogscript::MessageUp()) {
      dialogscript::AnswerMessage(nullptr, nullptr, IDYES)();
      return false;
    }
    if (!done) return false;
    const float got = saved->options.*c.length;
    const std::string shown = Text(sheet.GetExportPage(c.page), c.field);
    // The text on screen is compared only for a page that was shown again; for a collected one it
    // merely helps to read the failure.
    if (saved->options.Unit != CPPImpExpImageExportBase::eUnitCentimeters || std::abs(got - want) > 0.005f ||
        (c.shownAgain && shown != "5.08"))
      failures.push_back(std::string(c.what) + ": " + std::to_string(got) + ", shown " + shown);
    started = false;
    ++next;
    return false;
  });
  EXPECT_EQ(next, std::size(cases));
  EXPECT_EQ(failures, std::vector<std::string>{});
}

TEST_F(ExportSheetTest, CanvasAndBordersPagesKeepTheirBounds) {
  Sheet sheet(manager_.get(), nullptr, &ids_, nullptr);
  std::unique_ptr<SMyPreset> canvas, borders, line, frame;
  std::vector<bool> fixedEnabled, marginsEnabled;
  Run(sheet, [&] {
    SheetData options;
    options.CanvasMode = 1;
    // Starts as a frame bitmap (type 2 in the low bits of the flags) without a fill, so that the
    // later change to a line has a missing colour to replace.
    options.BorderColor = CLR_NONE;
    options.BorderFlags = 2;
    Load(sheet, options);
    CPPImpExpImageExportBase* page = Show(sheet, Sheet::ePageCanvas);
    SetText(page, CPPImpExpImageExportCanvas::kIDImageX, u"-5");
    SetText(page, CPPImpExpImageExportCanvas::kIDImageY, u"7");
    SetText(page, CPPImpExpImageExportCanvas::kIDMarginLeft, u"-3");
    SetText(page, CPPImpExpImageExportCanvas::kIDMarginBottom, u"-12.5");
    canvas = Saved(sheet, Sheet::ePageCanvas);
    // The margins radio: the size, alignment and position off, the margins on.
    Check(page, CPPImpExpImageExportCanvas::kIDSizeFixed, false);
    Check(page, CPPImpExpImageExportCanvas::kIDSizeMargins, true);
    // Enabling follows the update handlers, which normally run when the loop is idle. The call
    // runs them at once, so the states read next belong to the radio just set.
    page->UpdateDialogControls(page, FALSE);
    for (const int id : {CPPImpExpImageExportCanvas::kIDWidth, CPPImpExpImageExportCanvas::kIDHeight,
                         CPPImpExpImageExportCanvas::kIDAlignH, CPPImpExpImageExportCanvas::kIDAlignV,
                         CPPImpExpImageExportCanvas::kIDImageX, CPPImpExpImageExportCanvas::kIDImageY})
      fixedEnabled.push_back(Enabled(page, id));
    for (const int id : {CPPImpExpImageExportCanvas::kIDMarginLeft, CPPImpExpImageExportCanvas::kIDMarginTop,
                         CPPImpExpImageExportCanvas::kIDMarginRight, CPPImpExpImageExportCanvas::kIDMarginBottom})
      marginsEnabled.push_back(Enabled(page, id));

    page = Show(sheet, Sheet::ePageBorders);
    // Saved before the type changes, as this copy must show the frame with its missing fill kept.
    frame = Saved(sheet, Sheet::ePageBorders);
    Choose(page, CPPImpExpImageExportBorders::kIDType, 1);
    line = Saved(sheet, Sheet::ePageBorders);
    SetText(page, CPPImpExpImageExportBorders::kIDShadowOpacity, u"0");
    borders = Saved(sheet, Sheet::ePageBorders);
    // The opacity is held within 1..255: the 0 above is saved as 1, and 300 is saved as 255.
    SetText(page, CPPImpExpImageExportBorders::kIDShadowOpacity, u"300");
    const auto high = Saved(sheet, Sheet::ePageBorders);
    EXPECT_EQ(high->options.ShadowAlpha, 255);
    sheet.PostMessage(PSM_PRESSBUTTON, PSBTN_CANCEL);
    return true;
  });
  // The copies stay null if the step did not run to its end, and the checks below would then
  // dereference them.
  ASSERT_TRUE(canvas && borders && line && frame);
  EXPECT_EQ(canvas->options.ImageLeft, 0.0f) << "a position is at least 0";
  EXPECT_EQ(canvas->options.ImageTop, 7.0f);
  EXPECT_EQ(canvas->options.CanvasMargins[0], -3.0f) << "a margin may be negative";
  EXPECT_EQ(canvas->options.CanvasMargins[3], -12.5f);
  EXPECT_EQ(fixedEnabled, std::vector<bool>(6, false));
  EXPECT_EQ(marginsEnabled, std::vector<bool>(4, true));
  EXPECT_EQ(frame->options.BorderColor, CLR_NONE) << "a frame bitmap keeps no fill";
  EXPECT_EQ(line->options.BorderColor, COLORREF(0)) << "a line is never of no fill";
  // Only the two lowest bits hold the border type; the mask leaves the other flags out of the
  // comparison.
  EXPECT_EQ(line->options.BorderFlags & 3u, 1u);
  EXPECT_EQ(borders->options.ShadowAlpha, 1);
}

TEST_F(ExportSheetTest, FormatPageLimitsSizesAndKnowsItsSharpeningPresets) {
  Sheet sheet(manager_.get(), nullptr, &ids_, nullptr);
  const VXNLSLocale locale;
  std::vector<std::string> failures;
  // Collects the failed checks by text, so one run lists them all at the end and the step always
  // goes on to post Cancel.
  const auto expect = [&](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  Run(sheet, [&] {
    CPPImpExpImageExportBase* page = Show(sheet, Sheet::ePageFormat);
    using F = CPPImpExpImageExportFormat;
    const auto with = [&](int unit, int mode, float w, float h) {
      SheetData options;
      options.Unit = unit;
      options.ResizeMode = mode;
      options.Width = w;
      options.Height = h;
      options.Resolution = 300;
      return options;
    };
    // Sizes in pixels lie in 1..10000; other units keep what is typed.
    for (const auto& [unit, typed, want] : {std::tuple{1, u"0", 1.0f}, {1, u"20000", 10000.0f}, {10, u"0.5", 0.5f}}) {
      // Loaded again for each entry, so a limit applied to one typed text cannot carry over to the
      // next.
      Load(sheet, with(unit, 20, 800, 600));
      SetText(page, F::kIDWidth, typed);
      const float saved = Saved(sheet, Sheet::ePageFormat)->options.Width;
      expect(saved == want, "width " + plat::ToUtf8(std::u16string(typed)) + " gives " + std::to_string(saved));
    }
    // Mode 40: one size field; the height off and saved as 0.
    Load(sheet, with(1, 40, 800, 600));
    page->UpdateDialogControls(page, FALSE);
    expect(!Enabled(page, F::kIDHeight), "mode 40 disables the height");
    expect(Saved(sheet, Sheet::ePageFormat)->options.Height == 0, "mode 40 saves the height 0");
    // Percent mode: the first field limited to 1..100.
    for (const auto& [typed, want] : {std::pair{u"250", "100.00"}, {u"0", "1.00"}}) {
      Load(sheet, with(1, 20, 800, 600));
      SetText(page, F::kIDWidth, typed);
      // The limit takes effect on the switch to percent, without a save: the text typed under mode
      // 20 is rewritten in the field, 250 as 100.00 and 0 as 1.00.
      Choose(page, F::kIDResizeMode, 10);
      expect(Text(page, F::kIDWidth) == want, std::string("percent of ") + want);
    }
    // Sharpening: preset 3 fills its values; an edit makes the choice custom.
    Load(sheet, with(1, 20, 800, 600));
    ChooseIndex(page, F::kIDSharpen, 3);
    expect(Text(page, F::kIDRadius) == "4.00" && Text(page, F::kIDAmount) == "65" && Text(page, F::kIDThreshold) == "3",
           "preset 3 fills 4.00, 65, 3");
    // Stores the values and shows them again, because the choice in the list is worked out from
    // radius, amount and threshold. With 4.00, 65 and 3 intact it is preset 3; with the amount at
    // 66 it matches no preset.
    sheet.GetCurrentPreset()->options = Saved(sheet, Sheet::ePageFormat)->options;
    sheet.OnPresetChanged();
    expect(SelectedIndex(page, F::kIDSharpen) == 3, "preset 3 shows again");
    SetText(page, F::kIDAmount, u"66");
    sheet.GetCurrentPreset()->options = Saved(sheet, Sheet::ePageFormat)->options;
    sheet.OnPresetChanged();
    expect(SelectedIndex(page, F::kIDSharpen) == F::kSharpenCustom, "an edited amount shows as custom");
    // Preset 4's threshold 0 is stored as 1: the next load shows custom.
    ChooseIndex(page, F::kIDSharpen, 4);
    const auto fine = Saved(sheet, Sheet::ePageFormat);
    expect(fine->options.SharpenThreshold == 1, "threshold 0 stored as 1");
    sheet.GetCurrentPreset()->options = fine->options;
    sheet.OnPresetChanged();
    expect(SelectedIndex(page, F::kIDSharpen) == F::kSharpenCustom, "preset 4 comes back as custom");
    SetText(page, F::kIDRadius, u"0");
    // Compared exactly with the double 0.1, so the lower limit must be stored as that very value,
    // not rounded through a float.
    expect(Saved(sheet, Sheet::ePageFormat)->options.SharpenRadius == 0.1, "radius 0 saved as 0.1");
    // A named profile that is not listed: the first item, saved as that.
    SheetData named = with(1, 20, 800, 600);
    named.Profile = 100;
    named.ProfileName = u"Gone Profile.icc";
    Load(sheet, named);
    expect(SelectedIndex(page, F::kIDProfile) == 0, "a missing profile shows the first");
    const auto profile = Saved(sheet, Sheet::ePageFormat);
    expect(profile->options.Profile == 1 && profile->options.ProfileName.IsEmpty(), "saved as sRGB");
    // 10 x 15 cm at 300 dpi: 1181.1 by 1771.65 pixels, cut.
    Load(sheet, with(10, 30, 10, 15));
    static_cast<F*>(page)->UpdatePixelInfo();
    CString info;
    // The expected text is built from the page's own resource and the locale's number format, so
    // neither the wording nor the digit separator is fixed in the test.
    page->GetResData().GetTextData(u"dimfrm", info);
    info.Replace(u"{0}", locale.Number(1181u));
    info.Replace(u"{1}", locale.Number(1771u));
    expect(Text(page, F::kIDPixelInfo) == plat::ToUtf8(info.view()),
           "pixel information " + Text(page, F::kIDPixelInfo));
    Load(sheet, with(1, 30, 10, 15));
    static_cast<F*>(page)->UpdatePixelInfo();
    expect(Text(page, F::kIDPixelInfo).empty(), "no pixel information in pixels");
    sheet.PostMessage(PSM_PRESSBUTTON, PSBTN_CANCEL);
    return true;
  });
  EXPECT_EQ(failures, std::vector<std::string>{});
}

// A typo in a length is not a number: the stored value stays and shows
// again, with a beep, on every page that reads lengths.
TEST_F(ExportSheetTest, ATextThatIsNoNumberKeepsTheStoredLengthAndBeeps) {
  Sheet sheet(manager_.get(), nullptr, &ids_, nullptr);
  struct Field {
    int page, id;
    float SheetData::*field;
  };
  const Field fields[] = {{Sheet::ePageFormat, CPPImpExpImageExportFormat::kIDWidth, &SheetData::Width},
                          {Sheet::ePageCanvas, CPPImpExpImageExportCanvas::kIDWidth, &SheetData::CanvasWidth},
                          {Sheet::ePageBorders, CPPImpExpImageExportBorders::kIDWidth, &SheetData::BorderWidth}};
  std::vector<std::string> shown;
  std::vector<float> saved;
  std::vector<unsigned> beeps;
  Run(sheet, [&] {
    SheetData options;
    options.ResizeMode = 20;
    options.Width = 100;
    options.CanvasWidth = 100;
    options.BorderWidth = 100;
    Load(sheet, options);
    for (const Field& f : fields) {
      CPPImpExpImageExportBase* page = Show(sheet, f.page);
      // The middle character is the letter O, so the text starts like a number but is not one as a
      // whole.
      SetText(page, f.id, u"1O0");
      // The counter is read just before and after the save, so beeps from changing pages do not
      // count and the difference must be exactly one.
      const unsigned before = plat::ui::MessageBeepsForTesting();
      saved.push_back(Saved(sheet, f.page)->options.*f.field);
      beeps.push_back(plat::ui::MessageBeepsForTesting() - before);
      // The save goes into a clone, yet the page's own field must also return to the stored
      // length. It reads "100" without decimals because the default unit shows whole numbers.
      shown.push_back(Text(page, f.id));
    }
    sheet.PostMessage(PSM_PRESSBUTTON, PSBTN_CANCEL);
    return true;
  });
  EXPECT_EQ(saved, std::vector<float>(3, 100.0f));
  EXPECT_EQ(shown, std::vector<std::string>(3, "100"));
  EXPECT_EQ(beeps, std::vector<unsigned>(3, 1u));
}

}  // namespace
