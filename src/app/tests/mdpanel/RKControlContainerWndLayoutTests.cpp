// The metadata panel container's stored layouts, its panels by the show
// conditions of the focused file, and copy and paste through the desktop's
// clipboard on the offscreen platform. A stored label ratio that is not a
// finite number reads as the default 0.33, line counts as 1 to 100 and
// keyword heights as 0 to 4096, so that the label column and the rows the
// container builds from them stay in range.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "base/RKMemFile.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Clipboard.h"

namespace {


// Gives the stream form of the layouts, for comparing, for storing under a settings key or for a
// presets file. A failed write is reported with EXPECT, since ASSERT cannot be used in a function
// that returns a value.
std::vector<BYTE> LayoutBytes(const CRKControlContainerWnd::CLayouts& layouts) {
  CRKMemFile memory(false, 4096, 4096);
  EXPECT_TRUE(RKWritePanelLayouts(memory, layouts));
  std::vector<BYTE> bytes(static_cast<size_t>(memory.GetFileSize()));
  // Writing leaves the position at the end, so reading without this step would start behind the
  // last byte.
  memory.Rewind();
  memory.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// Puts raw bytes under a settings key, past SaveLayouts, so that a test can store what the
// container would not write itself. A failing ASSERT ends only this helper; the calling test goes
// on.
void StoreBlob(const CString& key, const std::vector<BYTE>& bytes) {
  CRKMemFile memory(false, 4096, 4096);
  if (!bytes.empty()) memory.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  memory.Rewind();
  ASSERT_TRUE(VXSettingsStore::DBIDInstance()->SetFileU(key, &memory));
}

// The names in the list's order, as UTF-8, so one comparison checks number, order and names of the
// layouts.
std::vector<std::string> Names(const CRKControlContainerWnd::CLayouts& layouts) {
  std::vector<std::string> names;
  for (const auto& layout : layouts) names.push_back(plat::ToUtf8(std::u16string(layout->m_strName.GetString())));
  return names;
}

// The stream written and read again holds every field; a layout of another
// database keeps only the controls whose tag keys the store knows.
TEST(ControlContainerLayouts, TheStreamKeepsEveryFieldAndResolvesTagsByKey) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1);
  ASSERT_TRUE(program.ready);
  CRKControlContainerWnd::CLayouts layouts;
  layouts.push_back(containertest::TagLayout(&program.Store()));
  // Stays valid when another layout is added below, because the list holds pointers to the layouts
  // and moving a pointer does not move its layout.
  SPanelRecord& panel = *layouts.front()->m_panels.front();
  panel.nShowMode = SPanelRecord::eShowExtensions;
  panel.extensions = {u".JPG", u".TIF"};
  panel.controls[1].conditions[2].strCompare = u"x";
  panel.controls[1].strHint = u"hint";
  layouts.push_back(RKCreatePanelLayout(&program.Store(), true, false));
  const std::vector<BYTE> bytes = LayoutBytes(layouts);
  CRKMemFile memory(false, 4096, 4096);
  memory.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  memory.Rewind();
  CRKControlContainerWnd::CLayouts read;
  ASSERT_TRUE(RKReadPanelLayouts(memory, &program.Store(), read));
  ASSERT_EQ(Names(read), (containertest::Strings{"Test", "Default"}));
  // Comparing the bytes covers all that the writer puts out without naming the fields one by one.
  // The checks that follow look at a few values directly, on the default layout's second panel.
  EXPECT_EQ(LayoutBytes(read), bytes) << "read and written again, byte for byte";
  ASSERT_EQ(read[1]->m_panels.size(), 4u);
  EXPECT_EQ(read[1]->m_panels[1]->nShowMode, SPanelRecord::eShowFormatClass);
  EXPECT_EQ(read[1]->m_panels[1]->nISOWarning, 800);

  // Another database's layout: a key the store does not know drops its control.
  layouts.front()->m_panels.front()->controls[0].strTagKey = u"no\\such\\tag\\0";
  // Writing under one ID and reading under another makes the stream look like that of a different
  // database, so the reader has to go by the tag keys and cannot rely on the stored IDs.
  program.Engine().SetUniqueIDStringForTesting(u"{WRITTEN-HERE}");
  CRKMemFile other(false, 4096, 4096);
  ASSERT_TRUE(RKWritePanelLayouts(other, layouts));
  other.Rewind();
  program.Engine().SetUniqueIDStringForTesting(u"{READ-THERE}");
  // The list still holds the result of the first read. The reader has to replace it: the first
  // layout had four controls, and finding three proves that this is the new one.
  ASSERT_TRUE(RKReadPanelLayouts(other, &program.Store(), read));
  ASSERT_EQ(read.front()->m_panels.front()->controls.size(), 3u);
  // Title was the control with the unknown key, so Headline moves up to index 0. The other
  // controls keep their order instead of leaving a gap.
  EXPECT_EQ(read.front()->m_panels.front()->controls[0].nTagID, UINT(containertest::kHeadline));
}

// The stored value as the user's list: every measure at an extreme, read by
// the container and built into its rows.
TEST(ControlContainerLayouts, ExtremeStoredMeasuresReadBackInRange) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1);
  ASSERT_TRUE(program.ready);
  auto container = containertest::MakeContainer(program, 0, &program.framed.frame, false);
  ASSERT_NE(container, nullptr);
  CRect client;
  container->GetClientRect(&client);
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double ratio;
    // Goes into both the line count of each control and the keyword heights, whose ranges differ:
    // 0 becomes 1 line but stays a height of 0.
    int stored;
    // The share the label column really takes. It differs from the ratio read back, because a
    // finite ratio such as 2.0 is read unchanged and held to 0.9 only when the column is laid out.
    double usedRatio;
    int lines, keywordHeight;
  };
  const Case cases[] = {
      {"NaN and 2,147,483,647", kNaN, INT_MAX, 0.33, 100, 4096},
      {"+inf and -2", kInf, -2, 0.33, 1, 0},
      {"-inf and INT_MIN", -kInf, INT_MIN, 0.33, 1, 0},
      {"2.0 and 0", 2.0, 0, 0.9, 1, 0},
      {"0.5 and 3", 0.5, 3, 0.5, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKControlContainerWnd::CLayouts layouts;
    layouts.push_back(containertest::TagLayout(&program.Store(), u"Extreme"));
    CRKPanelLayout& layout = *layouts.front();
    layout.m_dRatio = c.ratio;
    for (SControlDef& def : layout.m_panels.front()->controls) {
      def.nLines = c.stored;
      def.nFlags = 0;  // rows of their line count, not fitted to their text
    }
    auto keywords = std::make_unique<SPanelRecord>();
    keywords->strID = keywords->strName = u"KW";
    keywords->nKind = SPanelRecord::eKindKeywords;
    // Never shown, so the panel's heights are read and checked but no window is built for it. That
    // is why two records are expected after loading and only one panel later on.
    keywords->nShowMode = SPanelRecord::eShowNever;
    for (int& height : keywords->nKeywordHeights) height = c.stored;
    layout.m_panels.push_back(std::move(keywords));
    // The bytes go straight into the settings, so the limits have to hold on the reading side and
    // cannot come from SaveLayouts.
    StoreBlob(container->LayoutSettingsKey(), LayoutBytes(layouts));

    CRKControlContainerWnd::CLayouts read;
    ASSERT_TRUE(container->LoadLayouts(read));
    ASSERT_EQ(Names(read), containertest::Strings{"Extreme"});
    // NaN equals nothing, not even itself, so the values that are not finite are checked against
    // the default ratio instead of the stored one.
    if (std::isfinite(c.ratio))
      EXPECT_EQ(read.front()->m_dRatio, c.ratio);
    else
      EXPECT_EQ(read.front()->m_dRatio, CRKPanelLayout::kDefaultRatio);
    ASSERT_EQ(read.front()->m_panels.size(), 2u);
    for (const auto& record : read.front()->m_panels) {
      for (const SControlDef& def : record->controls) EXPECT_EQ(def.nLines, c.lines);
      if (record->nKind == SPanelRecord::eKindKeywords)
        for (int height : record->nKeywordHeights) EXPECT_EQ(height, c.keywordHeight);
    }

    container->SetFiles({1}, 1, true);
    ASSERT_TRUE(container->SelectLayout(u"Extreme"));
    // The product is cut down to whole pixels: a panel width of 383 at 0.33 gives 126.39 and thus
    // 126. The equality also needs labels that fit into this share, since a longer one would widen
    // the column.
    EXPECT_EQ(container->GetLabelWidth(), static_cast<int>(container->GetPanelsWidth() * c.usedRatio));
    ASSERT_EQ(container->GetPanelCount(), 1);
    CRKControlPanel* panel = container->GetPanel(0);
    ASSERT_GT(panel->GetControlCount(), 0);
    for (int k = 0; k < panel->GetControlCount(); ++k) {
      CRKMBControl* control = panel->GetControl(k);
      // Rows take their height from the limited count: at 100 lines of 16 pixels a row is 1600
      // high, where the stored 2,147,483,647 would overflow an int.
      EXPECT_EQ(control->GetRect().Height(), c.lines * control->GetLineSize().cy) << k;
    }
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE;
    ASSERT_TRUE(::GetScrollInfo(container->GetSafeHwnd(), SB_VERT, &info));
    // The range sums up the rows' heights. An overflow there would show as a negative or a huge
    // maximum, while a few rows of 100 lines stay far below the upper bound.
    EXPECT_GE(info.nMax, 0);
    EXPECT_LT(info.nMax, 100 * 1000);
    container->ClearValues();
  }
}

// Without a stored value and without "system.rkmdl" one default layout is
// made and stored at once; a "Default" of the presets takes the localised
// name; a value cut short or with a forged count falls back.
TEST(ControlContainerLayouts, StoredLayoutsFallBackAsTheyMust) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1);
  ASSERT_TRUE(program.ready);
  // No window is created in this test; loading layouts needs the container object alone.
  CRKControlContainerWnd container(0, &program.Engine(), 0);
  const CString key = container.LayoutSettingsKey();
  EXPECT_EQ(key, CString(u"md.panellayouts.0.0"));
  CRKControlContainerWnd::CLayouts layouts;
  // The first load finds neither a stored value nor a presets file. It has to run before the file
  // is written below, or the presets would be taken instead of the built default.
  ASSERT_TRUE(container.LoadLayouts(layouts));
  ASSERT_EQ(Names(layouts), containertest::Strings{"Default"});
  EXPECT_TRUE(layouts.front()->m_nFlags & CRKPanelLayout::eFlagDefault);
  CRKMemFile stored(false, 4096, 4096);
  ASSERT_TRUE(VXSettingsStore::DBIDInstance()->GetFileU(key, &stored)) << "stored at once";

  // The presets' file: its "Default" becomes "Standard".
  CRKControlContainerWnd::CLayouts presets;
  presets.push_back(RKCreatePanelLayout(&program.Store(), true, false));
  presets.push_back(containertest::TagLayout(&program.Store(), u"Other"));
  const std::vector<BYTE> presetBytes = LayoutBytes(presets);
  std::filesystem::create_directories(program.PresetsPosix());
  {
    std::ofstream out(program.PresetsPosix() + "/system.rkmdl", std::ios::binary);
    out.write(reinterpret_cast<const char*>(presetBytes.data()), static_cast<std::streamsize>(presetBytes.size()));
  }
  struct Case {
    const char* what;
    std::vector<BYTE> blob;
  };
  std::vector<Case> cases;
  CRKControlContainerWnd::CLayouts mine;
  mine.push_back(containertest::TagLayout(&program.Store(), u"Mine"));
  const std::vector<BYTE> good = LayoutBytes(mine);
  // Cuts at 97, 194, 291 and so on, below the full length, so that the stream ends at many
  // different places. A stream of 300 bytes would give three such cases.
  for (size_t cut = 97; cut < good.size(); cut += 97) cases.push_back({"cut short", {good.begin(), good.begin() + cut}});
  std::vector<BYTE> forged = good;
  // Bytes 2 to 5 become 0x7FFFFFFF, lowest byte first: the largest positive count, with far fewer
  // bytes behind it. The reader must give up on it without taking the count at its word.
  forged[2] = 0xFF, forged[3] = 0xFF, forged[4] = 0xFF, forged[5] = 0x7F;
  cases.push_back({"a count of 0x7FFFFFFF", forged});
  // At least two cuts besides the forged count; with a very short stream the loop above would add
  // hardly any cases.
  ASSERT_GT(cases.size(), 2u);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(c.blob.size()));
    // Stored anew for each case, so a round does not depend on what the load before it left under
    // the key.
    StoreBlob(key, c.blob);
    CRKControlContainerWnd::CLayouts loaded;
    ASSERT_TRUE(container.LoadLayouts(loaded));
    // The fallback is now the presets file with both of its layouts, in their order. A part of
    // "Mine" read before the damage must not show up among them.
    EXPECT_EQ(Names(loaded), (containertest::Strings{"Standard", "Other"}));
  }
  StoreBlob(key, good);
  CRKControlContainerWnd::CLayouts loaded;
  ASSERT_TRUE(container.LoadLayouts(loaded));
  EXPECT_EQ(Names(loaded), containertest::Strings{"Mine"}) << "a sound value is taken as it is";
}

// Show condition 4 "image": a video file hides the panel and the panels are
// built anew; moving between two image files keeps every panel window.
TEST(ControlContainerLayouts, TheFormatClassShowsAndHidesPanels) {
  if (!testsupport::InFreshProcess()) return;
  // The folder and the manager are declared before the program, so they outlive it and the
  // container, which use them through the engine.
  vxpimgrtest::PlugInFolder plugIns;
  plugIns.Configure(vxpimgrtest::Format("JPEG", 7, "", ".JPG") +
                    "<format tag=\"MP4\" class=\"video\" id=\"9\" priority=\"0\"><name><n xml:lang=\"en\">MP4</n></name>"
                    "<extensions><ext>.MP4</ext></extensions><capabilities><c>read</c></capabilities></format>",
                    "");
  vxpimgrtest::TestManager manager;
  containertest::Program program(3, "clip.mp4");
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(manager.Startup(&plugIns.log, plugIns.Win(), nullptr));
  program.Engine().SetPlugInManager(&manager);
  auto container = containertest::MakeContainer(program, 0, &program.framed.frame, false);
  ASSERT_NE(container, nullptr);
  CRKControlContainerWnd::CLayouts layouts;
  auto layout = containertest::TagLayout(&program.Store());
  // A copy of the first panel with an ID of its own; the two differ only in ID, name and show
  // condition, so whatever hides one of them comes from the condition.
  auto image = std::make_unique<SPanelRecord>(*layout->m_panels.front());
  image->strID = image->strName = u"IMAGE";
  image->nShowMode = SPanelRecord::eShowFormatClass;
  image->strFormatClass = u"image";
  layout->m_panels.push_back(std::move(image));
  layouts.push_back(std::move(layout));
  ASSERT_TRUE(container->SaveLayouts(layouts));
  container->SetFiles({1}, 1, true);
  ASSERT_TRUE(container->SelectLayout(u"Test"));
  ASSERT_EQ(container->GetPanelCount(), 2);
  // Kept to compare addresses: the same pointers after the change to file 2 mean that the panels
  // were not rebuilt. After the change to file 3 they are not used again, since the panels are
  // built anew.
  CRKControlPanel* first = container->GetPanel(0);
  CRKControlPanel* second = container->GetPanel(1);
  container->InnerSetValues({2}, 2);
  ASSERT_EQ(container->GetPanelCount(), 2);
  EXPECT_EQ(container->GetPanel(0), first) << "two image files keep every panel window";
  EXPECT_EQ(container->GetPanel(1), second);
  container->InnerSetValues({3}, 3);
  EXPECT_EQ(container->GetVisiblePanelIds(), std::vector<CString>{u"TAGS"});
  EXPECT_EQ(container->GetPanelCount(), 1);
  // The engine holds a plain pointer to the local manager, so it is taken back before the locals
  // go out of scope.
  program.Engine().SetPlugInManager(nullptr);
}

// Copy in one container and paste into another through the clipboard;
// a template that cannot be stored leaves the clipboard untouched; a
// forged blob of format 521 pastes nothing.
TEST(ControlContainerLayouts, CopyAndPasteGoThroughTheClipboard) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(2);
  ASSERT_TRUE(program.ready);
  containertest::Put(program.Store(), 1, containertest::kTitle, {u"Copied"});
  auto from = containertest::MakeContainer(program, 0, &program.framed.frame);
  auto into = containertest::MakeContainer(program, 0, &program.framed.frame);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(into, nullptr);
  from->InnerSetValues({1}, 1);
  into->InnerSetValues({2}, 2);
  VXClipboardManager& clipboard = *program.framed.program.App().GetClipboardManager();
  // A known text as a witness: if the failing copy emptied the clipboard or wrote to it, this text
  // would be gone.
  ASSERT_TRUE(clipboard.CopyText(u"before"));

  // The switch belongs to the class, not to one container, and stays on until it is turned off, so
  // it has to be reset before the copy that is meant to succeed.
  CRKControlContainerWnd::FailTemplateStoreForTesting(true);
  EXPECT_FALSE(from->CopyToClipboard());
  CRKControlContainerWnd::FailTemplateStoreForTesting(false);
  CString text;
  ASSERT_TRUE(clipboard.PasteText(text));
  EXPECT_EQ(text, CString(u"before")) << "the clipboard untouched";

  ASSERT_TRUE(from->CopyToClipboard());
  ASSERT_TRUE(clipboard.PasteText(text));
  // One copy puts two forms on the clipboard: plain text for other programs, checked here, and the
  // template that the other container pastes from.
  EXPECT_NE(text.Find(u"Copied"), -1) << plat::ToUtf8(std::u16string(text.GetString()));
  EXPECT_NE(text.Find(u"\r\n"), -1);
  ASSERT_TRUE(into->PasteFromClipboard());
  EXPECT_TRUE(into->IsModified());
  // The paste fills the container's rows and marks it as modified; the store is checked after the
  // values were written back to file 2.
  ASSERT_TRUE(into->WriteBack(0, 0));
  EXPECT_EQ(containertest::Texts(program.Store(), 2, containertest::kTitle), containertest::Strings{"Copied"});

  // A blob under our format that holds no template.
  ASSERT_TRUE(clipboard.Open(true));
  CRKMemFile forged(false, 4096, 4096);
  const WORD version = 1;
  // A well-formed start, a version and three strings, then a count of 0x7FFFFFFF with nothing
  // behind it, so the reader gets as far as the count before it has to refuse.
  forged << version << CString(u"id") << CString(u"name") << CString(u"desc") << 0x7FFFFFFFu;
  forged.Rewind();
  ASSERT_TRUE(clipboard.SetClipboardData(CRKControlContainerWnd::kClipboardFormat, forged, 0));
  // Closed before the paste, which has to open the clipboard for itself.
  clipboard.Close();
  containertest::Put(program.Store(), 2, containertest::kTitle, {u"Kept"});
  // Loads the container afresh from the store. Its modified flag and its values from the earlier
  // paste are gone, so the checks below speak of the refused paste alone.
  into->InnerSetValues({2}, 2);
  EXPECT_FALSE(into->PasteFromClipboard());
  EXPECT_FALSE(into->IsModified());
  EXPECT_EQ(containertest::Shown(*into, containertest::kTitle), containertest::Strings{"Kept"});
}

// A container that counts its relayouts after resizing.
class LayoutTestsCountingContainer : public CRKControlContainerWnd {
 public:
  using CRKControlContainerWnd::CRKControlContainerWnd;
  // Counts at the start of the call and then does the real work, so the container behaves as it
  // does outside the test.
  void Relayout() override {
    ++relayouts;
    CRKControlContainerWnd::Relayout();
  }
  int relayouts = 0;
};

// Many sizes in a row lay the panels out once, after the last.
TEST(ControlContainerLayouts, ResizingManyTimesRelaysOutOnce) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1);
  ASSERT_TRUE(program.ready);
  LayoutTestsCountingContainer container(0, &program.Engine(), 0);
  ASSERT_TRUE(container.CreateEx(0, nullptr, u"metadata", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 600),
                                 &program.framed.frame, 1000));
  // Creating the window also leads to one relayout through the pump. It has to be over before the
  // moves begin, or it could merge with theirs and spoil the count.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return container.relayouts == 1; })) << "the size it was made with";
  // Widths from 410 to 500, each different from the last, so that each call is a real change of
  // size.
  for (int k = 1; k <= 10; ++k) container.MoveWindow(0, 0, 400 + 10 * k, 600, TRUE);
  // Waits for two or more, not for exactly two: if each move laid out at once, the count would be
  // 11, and the check below reports that number instead of the wait running out.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return container.relayouts >= 2; }));
  EXPECT_EQ(container.relayouts, 2);
}

}  // namespace

// The panels are as wide as the client less the scroll bar over its right
// edge, and the label column takes the layout's share of that width, or
// what the widest label beside a value needs to show whole, at most 90%.
TEST(ControlContainerLayouts, TheLabelColumnFitsItsWidestLabelAndThePanelsLeaveTheScrollBarFree) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1);
  ASSERT_TRUE(program.ready);
  auto container = containertest::MakeContainer(program, 0, &program.framed.frame, false);
  ASSERT_NE(container, nullptr);
  CRect client;
  container->GetClientRect(&client);
  // The expected width is worked out here from the client and the system's scroll bar width,
  // independently of GetPanelsWidth, which is checked against it.
  const int width = client.Width() - ::GetSystemMetrics(SM_CXVSCROLL);
  ASSERT_GT(width, 0);
  const CString longLabel = u"Date/Time Original of the camera";
  const CString endless = longLabel + u" " + longLabel + u" " + longLabel;
  // What decides the column's width: the layout's share, the widest label's need, or the upper
  // limit of 90%.
  enum Fit { kShare, kLabel, kMost };
  const struct Case {
    const char* name;
    CString label;
    double ratio;
    bool above;
    Fit fit;
  } cases[] = {
      {"short labels: the layout's share", u"ISO", 0.33, false, kShare},
      {"short labels at half", u"ISO", 0.5, false, kShare},
      {"a long label widens the column to its own need", longLabel, 0.33, false, kLabel},
      {"a wider share than the label needs stays", longLabel, 0.8, false, kShare},
      {"a label longer than the panel: 90% of it", endless, 0.33, false, kMost},
      {"a long label above its value needs no column", longLabel, 0.33, true, kShare},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A layout of its own name: the panels are built anew with its labels.
    CRKControlContainerWnd::CLayouts layouts;
    const CString name = CString(u"Labels ") + CString(std::to_string(++n).c_str());
    layouts.push_back(containertest::TagLayout(&program.Store(), name));
    layouts.front()->m_dRatio = c.ratio;
    SControlDef& first = layouts.front()->m_panels.front()->controls.front();
    first.strCaption = c.label;
    // A label above its value takes no room beside it, so even the long label must leave the
    // column at the layout's share.
    if (c.above) first.nFlags |= SControlDef::eFlagLabelAbove;
    ASSERT_TRUE(container->SaveLayouts(layouts));
    container->SetFiles({1}, 1, true);
    ASSERT_TRUE(container->SelectLayout(name));
    ASSERT_EQ(container->GetPanelCount(), 1);
    CRKControlPanel* panel = container->GetPanel(0);
    CRect placed;
    panel->GetWindowRect(&placed);
    EXPECT_EQ(container->GetPanelsWidth(), width);
    EXPECT_EQ(placed.Width(), width);
    ASSERT_GT(panel->GetControlCount(), 0);
    CRKMBControl* row = panel->GetControl(0);
    // Makes sure that the measured extent belongs to this case's label and not to a caption from
    // another source.
    ASSERT_EQ(row->GetLabel(), c.label);
    const int need = row->GetLabelExtent().cx;
    // At a panel width of 383 and a ratio of 0.33 the share is 126. A label that needs 200 widens
    // the column to 200, one that needs 600 is held at 344, the floor of 344.7. At a ratio of 0.8
    // the share of 306 already covers the 200 and stays.
    const int expected = c.fit == kShare   ? static_cast<int>(width * c.ratio)
                         : c.fit == kLabel ? need
                                           : static_cast<int>(std::floor(0.9 * width));
    EXPECT_EQ(container->GetLabelWidth(), expected) << "the label needs " << need;
    // Guards the case itself: with a font so narrow that the label fits into the share, the case
    // would no longer test any widening.
    if (c.fit == kLabel) EXPECT_GT(need, static_cast<int>(width * c.ratio)) << "the case's label is long enough";
    container->ClearValues();
  }
}
