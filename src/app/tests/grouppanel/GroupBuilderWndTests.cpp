// The category builder over a real catalogue on the offscreen platform,
// driven as a user drives it: category payloads dropped through the
// window's drop target, buttons and tools clicked with the mouse, the
// parenthesis menus answered with their commands. One table of drops and
// clicks covers the hint state and the disabled commands, the first row's
// lone quoted name, the operators, the parentheses, the tools at the ends
// and the drag order of several categories; names the language must quote
// read back to their ids and APPLY gives the builder category the files the
// formula means; a name with a double quote is refused; a rename shows at
// once and APPLY uses it; a read-only database disables what would write.
#include "src/app/grouppanel/GroupBuilderWnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKGroupParser.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/grouppanel/GroupPanelTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/SurfacePixels.h"
#include "ui/DragDrop.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

using Builder = CGroupBuilderWnd;

// The tests search stderr for these English texts once the placeholder is filled: {err} shows up
// as "[15005]" and {0} as the refused category's name. A change of wording here has to be made in
// those searches too.
std::string BuilderMessages() {
  return "<msg resid=\"VXR_MSG_CATEGORY_FORMULA_NAME_REFUSED\"><m xml:lang=\"x-default\"><cap>Cannot go into a "
         "formula: {0}</cap></m></msg>"
         "<msg resid=\"VXR_MSG_ERR_RUNTIME\"><m xml:lang=\"x-default\"><cap>An error occurred {err}</cap></m></msg>" +
         appevents::String("VXR_CATEGORY_BUILDERPANEL_HINT", "Drop categories here");
}

// The pixels of the band that differ from the colour.
int BuilderPixelsOtherThan(HWND hwnd, const CRect& band, COLORREF colour) {
  int other = 0;
  // Right and bottom are excluded, as usual for a CRect, so a band from top 8 to bottom 24 covers
  // 16 rows of pixels. An empty band counts 0.
  for (int y = band.top; y < band.bottom; ++y)
    for (int x = band.left; x < band.right; ++x)
      other += testsupport::SurfacePixel(hwnd, POINT{x, y}) != testsupport::SurfaceRgb(colour);
  return other;
}

// The builder, its parenthesis menus noted instead of shown.
class ProbeBuilder : public CGroupBuilderWnd {
 public:
  std::vector<LONG> menus;

 protected:
  // No menu opens and nothing is chosen, so a click on a parenthesis leaves the formula as it is.
  // The test sends the chosen command itself afterwards.
  void TrackParensMenu(LONG nMenu, CPoint point) override {
    (void)point;
    menus.push_back(nMenu);
  }
};

// Holds the program by reference and makes its window a child of the program's frame, so a rig has
// to be declared after its program and is then destroyed before it. A test checks created before
// it uses the builder.
struct BuilderRig {
  explicit BuilderRig(grouppaneltest::Program& p) : program(p) {
    created = builder.CreateEx(0, nullptr, u"builder", WS_CHILD | WS_VISIBLE, CRect(0, 0, 420, 520), &p.Frame(),
                               1000) != FALSE;
    // Lays the window out before a test reads the rectangles that Near and Click aim at.
    if (created) builder.RecalcLayout();
  }
  // The window goes while the builder object is still whole and the parent frame still exists.
  ~BuilderRig() {
    if (builder.m_hWnd) builder.DestroyWindow();
  }
  // The categories dragged in and dropped at the point: the effect offered.
  DROPEFFECT Drop(const std::vector<UINT>& ids, CPoint at) {
    plat::ui::WindowDropTarget* window = plat::ui::WindowDropTargetOf(builder.m_hWnd);
    // EXPECT and a plain return, because the ASSERT macros of GoogleTest can't be used in a
    // function that returns a value.
    EXPECT_NE(window, nullptr);
    if (!window) return DROPEFFECT_NONE;
    const plat::ui::DragFormats payload = Payload(ids);
    const POINT point = {at.x, at.y};
    // Enter, over and drop follow each other with the same payload and point, as in a real drag.
    window->DragEnter(builder.m_hWnd, payload, 0, point, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    const DROPEFFECT offered = window->DragOver(builder.m_hWnd, payload, 0, point, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    // Sent even when DragOver offered DROPEFFECT_NONE. The step that drags the builder category
    // therefore also shows that the drop itself adds no row.
    window->Drop(builder.m_hWnd, payload, 0, point, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    return offered;
  }
  // The program's payload of the categories.
  plat::ui::DragFormats Payload(const std::vector<UINT>& ids) {
    // Kind and ids are filled in before SetGlobalData and CachedFormats, which turn the source
    // into the formats handed to the drop target.
    VXDataSource data;
    data.m_data.m_nKind = VXDragDropData::eKindCategories;
    data.m_data.m_arrIds = ids;
    // Taken from the engine at each call, so the payload names the database open at that moment,
    // also after a test has closed and reopened it.
    const GUID database = program.Engine().GetUniqueID();
    EXPECT_TRUE(data.SetGlobalData(VXDataSource::eFormatPrivate, &database));
    return data.CachedFormats();
  }
  // Above (-1) or below (+1) the row's middle; below the last row without one.
  CPoint Near(size_t row, int side) const {
    // An empty builder has no row to aim at, so row and side are ignored and the list's centre is
    // used. With rows present, row must be a valid index, as nothing checks it.
    if (builder.Rows().empty()) return builder.GetListRect().CenterPoint();
    const CRect& rect = builder.Rows()[row]->Rect;
    // Two pixels inside the row's edge: still on the row, but clearly in its upper or lower half,
    // which decides whether a drop goes before or after it. A side of 0 counts as below.
    return CPoint(rect.CenterPoint().x, side < 0 ? rect.top + 2 : rect.bottom - 2);
  }
  // Plays the whole mouse sequence on one entry of a row: hover the row, move to the entry, press,
  // release. The row must exist and lie within the visible list.
  void Click(size_t row, int kind) {
    // Hovering shows the row's tools.
    const CPoint over = builder.Rows()[row]->Rect.CenterPoint();
    builder.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
    // Read only after the hover above, so that the rectangle is the one in force while the tools
    // are shown.
    const CPoint at = builder.Rows()[row]->Entry(kind).Rect.CenterPoint();
    builder.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    builder.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    builder.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  // The tools shown while the pointer is on the row.
  std::string ToolsOf(size_t row) {
    // Gives one place each to up, down and remove, in that order: the caption when visible, "-"
    // when not. "5-r" is a row that can go up and be removed but not down.
    const CPoint over = builder.Rows()[row]->Rect.CenterPoint();
    builder.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
    std::string tools;
    for (int kind : {Builder::eKindUp, Builder::eKindDown, Builder::eKindRemove})
      tools += builder.Rows()[row]->Entry(kind).Visible ? plat::ToUtf8(builder.Rows()[row]->Entry(kind).Caption) : "-";
    return tools;
  }
  std::string Formula() const { return plat::ToUtf8(builder.GetFormulaText().GetString()); }
  // Ids in the order of the rows, with duplicates kept, so both the order and the number of rows
  // can be compared.
  std::vector<UINT> RowIds() const {
    std::vector<UINT> ids;
    for (const auto& row : builder.Rows()) ids.push_back(row->Id);
    return ids;
  }
  // Enabled commands among APPLY, COPY, NEW, RESET and "(" none, as "ACNR(".
  std::string Enabled() {
    // Each command keeps its place in the result, so "---R-" means that RESET alone is enabled.
    // The "(" also needs a row whose parenthesis was clicked: it is off after the first drop and
    // on after the click on the opening parenthesis.
    std::string out;
    const std::pair<UINT, char> commands[] = {{Builder::eCmdApply, 'A'}, {Builder::eCmdCopy, 'C'}, {Builder::eCmdNew, 'N'},
                                              {Builder::eCmdReset, 'R'}, {Builder::eCmdParensLeftNone, '('}};
    for (const auto& [id, letter] : commands) out += apptest::UpdateCommand(builder, id).enabled == 1 ? letter : '-';
    return out;
  }

  // Not owned; the program must outlive the rig.
  grouppaneltest::Program& program;
  ProbeBuilder builder;
  bool created = false;
};

TEST(GroupBuilderWnd, DropsAndClicksBuildTheFormulaTheRowsShow) {
  if (!testsupport::InFreshProcess()) return;
  // Answers for the message boxes that the commands raise, 1 being IDOK, so that none waits for a
  // user. Set before the program starts and kept until the test ends.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  grouppaneltest::Program program(3, BuilderMessages());
  ASSERT_TRUE(program.ready);
  const auto& c = program.categories;
  BuilderRig rig(program);
  ASSERT_TRUE(rig.created);
  Builder& builder = rig.builder;
  const UINT builderId = program.Engine().GetBuilderGroupOid();

  // One action and the state expected after it. The steps build on each other: each starts from
  // the rows the one before left, so a step moved, added or removed changes what the later ones
  // must expect.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::string formula;
    std::vector<UINT> rows;
    std::string enabled;  // "" when not checked
  };
  // The lambdas are only stored here and run in the loop below. An operator and the parentheses
  // belong to their row and move with it; the first row's operator is kept but not shown. When C1
  // stands first its OR is hidden, and it appears once other rows come before it.
  const Step steps[] = {
      {"an empty builder", [] {}, "", {}, "-----"},
      {"one row: its name alone, quoted", [&] { rig.Drop({c[0]}, rig.Near(0, 1)); }, "\"C1\"", {c[0]}, "ACNR-"},
      {"a second row joins with OR", [&] { rig.Drop({c[1]}, rig.Near(0, 1)); }, "\"C1\" OR \"C2\"", {c[0], c[1]}, ""},
      {"AND on the second row", [&] { rig.Click(1, Builder::eKindAnd); }, "\"C1\" AND \"C2\"", {c[0], c[1]}, ""},
      {"then NOT leaves NOT", [&] { rig.Click(1, Builder::eKindNot); }, "\"C1\" NOT \"C2\"", {c[0], c[1]}, ""},
      {"three opening on the first row",
       [&] {
         // The click makes the first row the one that the parenthesis commands act on, so it must
         // come before the command.
         rig.Click(0, Builder::eKindOpen);
         // The commands are consecutive: None plus n sets n parentheses, here three.
         builder.SendMessage(WM_COMMAND, Builder::eCmdParensLeftNone + 3);
       },
       "(((\"C1\" NOT \"C2\"", {c[0], c[1]}, "ACNR("},
      {"COPY and NEW only check the formula and say why it fails",
       [&] {
         for (UINT command : {Builder::eCmdCopy, Builder::eCmdNew}) {
           // Captured separately for each command, so that the message of COPY cannot stand in for
           // a missing one from NEW. The formula fails because its three opening parentheses are
           // not closed yet.
           testing::internal::CaptureStderr();
           builder.SendMessage(WM_COMMAND, command);
           const std::string said = testing::internal::GetCapturedStderr();
           EXPECT_NE(said.find("An error occurred [15005]"), std::string::npos) << command << said;
         }
       },
       "(((\"C1\" NOT \"C2\"", {c[0], c[1]}, ""},
      {"three closing on the last row",
       [&] {
         // The closing side works the same way on the last row and balances the formula again.
         rig.Click(1, Builder::eKindClose);
         builder.SendMessage(WM_COMMAND, Builder::eCmdParensRightNone + 3);
       },
       "(((\"C1\" NOT \"C2\")))", {c[0], c[1]}, ""},
      {"three dropped above the first row come first in drag order",
       [&] { rig.Drop({c[2], c[3], c[4]}, rig.Near(0, -1)); },
       "\"C3\" OR \"C4\" OR \"C5\" OR (((\"C1\" NOT \"C2\")))", {c[2], c[3], c[4], c[0], c[1]}, ""},
      {"down on the first row", [&] { rig.Click(0, Builder::eKindDown); },
       "\"C4\" OR \"C3\" OR \"C5\" OR (((\"C1\" NOT \"C2\")))", {c[3], c[2], c[4], c[0], c[1]}, ""},
      {"up on the last row", [&] { rig.Click(4, Builder::eKindUp); },
       "\"C4\" OR \"C3\" OR \"C5\" NOT \"C2\"))) OR (((\"C1\"", {c[3], c[2], c[4], c[1], c[0]}, ""},
      {"remove the third row", [&] { rig.Click(2, Builder::eKindRemove); },
       "\"C4\" OR \"C3\" NOT \"C2\"))) OR (((\"C1\"", {c[3], c[2], c[1], c[0]}, ""},
      {"a drag holding the builder category is refused",
       [&] { EXPECT_EQ(rig.Drop({c[4], builderId}, rig.Near(0, 1)), DROPEFFECT_NONE); },
       "\"C4\" OR \"C3\" NOT \"C2\"))) OR (((\"C1\"", {c[3], c[2], c[1], c[0]}, ""},
      {"reset", [&] { builder.SendMessage(WM_COMMAND, Builder::eCmdReset); }, "", {}, "-----"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Formula and rows are both compared after the action, so a change that reaches only one of
    // them is noticed.
    step.act();
    EXPECT_EQ(rig.Formula(), step.formula);
    EXPECT_EQ(rig.RowIds(), step.rows);
    if (!step.enabled.empty()) {
      EXPECT_EQ(rig.Enabled(), step.enabled);
    }
  }
  // Exactly two menus over the whole table, left and then right: clicks on operators and tools ask
  // for none.
  EXPECT_EQ(rig.builder.menus, (std::vector<LONG>{Builder::kMenuParensLeft, Builder::kMenuParensRight}));

  // The first row shows only "("; the tools at the ends.
  rig.Drop({c[0], c[1]}, rig.Near(0, 1));
  // Below the second row, so it becomes the third. The reset at the end of the table left the
  // builder empty before these drops.
  rig.Drop({c[2]}, rig.Near(1, 1));
  // With nothing before it, the first row has no operator to choose.
  EXPECT_FALSE(builder.Rows()[0]->Entry(Builder::eKindOr).Visible);
  EXPECT_FALSE(builder.Rows()[0]->Entry(Builder::eKindNot).Visible);
  EXPECT_TRUE(builder.Rows()[0]->Entry(Builder::eKindOpen).Visible);
  EXPECT_TRUE(builder.Rows()[1]->Entry(Builder::eKindAnd).Visible);
  // The first row can't go up, the middle one can go both ways, and the last can't go down.
  EXPECT_EQ(rig.ToolsOf(0), "-6r");
  EXPECT_EQ(rig.ToolsOf(1), "56r");
  EXPECT_EQ(rig.ToolsOf(2), "5-r");
}

TEST(GroupBuilderWnd, QuotedNamesReadBackAndApplyGivesTheBuilderCategoryTheirFiles) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  grouppaneltest::Program program(4, BuilderMessages());
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  std::vector<UINT> named;
  UINT file = 1;
  // Each name would be misread without quotes: a bracket, an operator word between spaces, and
  // parentheses.
  for (const char16_t* name : {u"C]", u"x OR y", u"(a)"}) {
    named.push_back(grouptaskstest::Add(engine, name, 0));
    // One file per category, 1 to 3, so the files found after APPLY tell which names were
    // understood.
    ASSERT_EQ(engine.AddGroupFiles(named.back(), file++, false, 0), 10001u);
  }
  const UINT top = grouptaskstest::Add(engine, u"Ä", 0);
  // A child category. The formula has to give its path, "Ä|Ö", not just its own name.
  named.push_back(grouptaskstest::Add(engine, u"Ö", top));
  ASSERT_EQ(engine.AddGroupFiles(named.back(), 4u, false, 0), 10001u);
  CRKGroup5 quoted;
  quoted.Name() = u"A \"B\"";
  ASSERT_EQ(engine.AddGroup(&quoted, false), 10001u);
  BuilderRig rig(program);
  ASSERT_TRUE(rig.created);

  rig.Drop(named, rig.Near(0, 1));
  // To AND and back to OR, so the formula below also shows that an operator can be changed twice.
  rig.Click(2, Builder::eKindAnd);
  rig.Click(2, Builder::eKindOr);
  EXPECT_EQ(rig.Formula(), "\"C]\" OR \"x OR y\" OR \"(a)\" OR \"Ä|Ö\"");
  CRKGroup5 scratch;
  // Parses the builder's text against the same catalogue, independently of the rows, to show that
  // the text alone leads back to the categories.
  ASSERT_EQ(scratch.SetExpression(engine.Catalog(), rig.builder.GetFormulaText()).Code, CRKGroupParser::eParseSuccess);
  std::vector<UINT> read;
  for (const CRKGroup5::SExpr& e : scratch.InfixExpr())
    if (e.Id) read.push_back(e.Id);
  EXPECT_EQ(read, named);

  // The quoted name is refused whole; the rows and the formula stay.
  testing::internal::CaptureStderr();
  rig.Drop({quoted.Oid()}, rig.Near(0, 1));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Cannot go into a formula: A \"B\""), std::string::npos) << said;
  EXPECT_EQ(rig.RowIds(), named);

  rig.builder.SendMessage(WM_COMMAND, Builder::eCmdApply);
  // All four are joined with OR, so the result is the union of their files. File 4 is there only
  // if the path was resolved.
  EXPECT_EQ(program.FilesOf(engine.GetBuilderGroupOid()), (std::vector<UINT>{1, 2, 3, 4}));
}

TEST(GroupBuilderWnd, ARenameShowsAtOnceAndApplyUsesTheNewName) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program(3, BuilderMessages());
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  const auto& c = program.categories;
  ASSERT_EQ(engine.AddGroupFiles(c[0], 1u, false, 0), 10001u);
  ASSERT_EQ(engine.AddGroupFiles(c[1], 2u, false, 0), 10001u);
  BuilderRig rig(program);
  ASSERT_TRUE(rig.created);
  rig.Drop({c[0], c[1]}, rig.Near(0, 1));
  ASSERT_EQ(rig.Formula(), "\"C1\" OR \"C2\"");
  // Renamed in the engine first: the event sent next carries just the id, so the new name has to
  // be looked up.
  ASSERT_EQ(engine.RenameGroup(c[0], u"First"), 10001u);
  VXEvent renamed(SEventID{CRKEngine5::kEventGroup, CRKEngine5::eEventGroupChanged}, c[0], 0, nullptr, nullptr,
                  nullptr, 0, 0);
  rig.builder.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &renamed));
  EXPECT_EQ(rig.Formula(), "\"First\" OR \"C2\"");
  EXPECT_EQ(plat::ToUtf8(rig.builder.Rows()[0]->Name.GetString()), "First");
  rig.builder.SendMessage(WM_COMMAND, Builder::eCmdApply);
  // File 1 belongs to the renamed category, so it is found only if the applied formula uses
  // "First".
  EXPECT_EQ(program.FilesOf(engine.GetBuilderGroupOid()), (std::vector<UINT>{1, 2}));
  // A removed category's rows go.
  VXEvent removed(SEventID{CRKEngine5::kEventGroup, CRKEngine5::eEventGroupRemoved}, c[1], 0, nullptr, nullptr,
                  nullptr, 0, 0);
  // The category still exists in the engine here; the event alone makes the row go.
  rig.builder.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &removed));
  EXPECT_EQ(rig.RowIds(), std::vector<UINT>{c[0]});
}

TEST(GroupBuilderWnd, AReadOnlyDatabaseDisablesApplyCopyNewAndTheParentheses) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program(3, BuilderMessages());
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  const auto& c = program.categories;
  const CString path(program.framed.folder.Win(u"tasks.rkd5").c_str());
  // The categories were made while the database could be written. The same engine then opens the
  // same file again, and the rig is created only after that.
  engine.Close(nullptr, 0);
  ASSERT_EQ(engine.Open(path, nullptr, 0, true, true, false), 10001u);
  ASSERT_TRUE(engine.IsReadOnly());
  BuilderRig rig(program);
  ASSERT_TRUE(rig.created);
  rig.Drop({c[0], c[1]}, rig.Near(0, 1));
  rig.Click(0, Builder::eKindOpen);
  // The first row is the context row, so a disabled "(" below is due to the read-only database and
  // not to a missing row. RESET stays enabled.
  ASSERT_EQ(rig.builder.ContextRow(), rig.builder.Rows()[0].get());
  EXPECT_EQ(rig.Enabled(), "---R-");
}

TEST(GroupBuilderWnd, AnEmptyBuilderShowsTheHintAndARowTakesItsPlace) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program(3, BuilderMessages());
  ASSERT_TRUE(program.ready);
  BuilderRig rig(program);
  ASSERT_TRUE(rig.created);
  const CRect list = rig.builder.GetListRect();
  // The hint's band, and a band below the first row's place.
  const CRect hint(list.left + 8, list.top + 8, list.right - 8, list.top + 24);
  // RDW_UPDATENOW paints before the call returns, so the pixels can be read right after it.
  auto paint = [&] { ::RedrawWindow(rig.builder.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); };
  paint();
  const COLORREF back = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50));
  const POINT plain{list.left + 2, list.bottom - 5};
  // Checked first, at a spot away from the hint: unless the background is really this colour, the
  // pixel counts below prove nothing.
  ASSERT_EQ(testsupport::SurfacePixel(rig.builder.m_hWnd, plain), testsupport::SurfaceRgb(back)) << "painted";
  EXPECT_GT(BuilderPixelsOtherThan(rig.builder.m_hWnd, hint, back), 0) << "the hint is drawn";
  rig.Drop({program.categories[0]}, rig.Near(0, 1));
  paint();
  // Starts 4 pixels below the row, so the row's own drawing isn't counted, and is 36 pixels high.
  const CRect below(list.left + 8, rig.builder.Rows()[0]->Rect.bottom + 4, list.right - 8,
                    rig.builder.Rows()[0]->Rect.bottom + 40);
  EXPECT_EQ(BuilderPixelsOtherThan(rig.builder.m_hWnd, below, back), 0)
      << "no hint below the rows";
}

TEST(GroupBuilderWnd, TheWheelTheScrollBarAndADragNearTheEdgeScrollWithinTheRows) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program(3, BuilderMessages());
  ASSERT_TRUE(program.ready);
  BuilderRig rig(program);
  ASSERT_TRUE(rig.created);
  Builder& builder = rig.builder;
  // The wheel distance is a signed value in the high word: -120 is one notch towards the user, and
  // the cast to WORD keeps its bits.
  builder.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(builder.GetScrollPosition(), 0) << "nothing to scroll";
  std::vector<UINT> many;
  // Every category eight times, to get more rows than fit. Repeated ids are not merged, as the row
  // count below confirms.
  for (int i = 0; i < 8; ++i) many.insert(many.end(), program.categories.begin(), program.categories.end());
  rig.Drop(many, rig.Near(0, 1));
  ASSERT_EQ(builder.Rows().size(), many.size());
  // Measured from top to top, so any gap between rows is included.
  const int rowStep = builder.Rows()[1]->Rect.top - builder.Rows()[0]->Rect.top;
  const int range = static_cast<int>(many.size()) * rowStep + 2 - 1;
  const int page = builder.GetListRect().Height();
  // If all rows fitted, there would be nothing to scroll and the cases below could not tell right
  // from wrong.
  ASSERT_GT(range, page);
  // A notch moves a quarter of the page, but at least 8, the size of one line: a page of 400 gives
  // 100, one of 20 gives 8 instead of 5.
  const int wheel = page < 32 ? 8 : page / 4;
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    int expected;
  };
  // Each case starts where the one before ended: down a notch to wheel, a line further to wheel +
  // 8, a line back to wheel. The notches at both ends show that the position is held within 0 and
  // range - page.
  const Case cases[] = {
      {"a wheel notch down", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), wheel},
      {"a line down", WM_VSCROLL, SB_LINEDOWN, wheel + 8},
      {"a line up", WM_VSCROLL, SB_LINEUP, wheel},
      {"to the bottom: the last page", WM_VSCROLL, SB_BOTTOM, range - page},
      {"a wheel notch down stays at the bottom", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), range - page},
      {"to the top", WM_VSCROLL, SB_TOP, 0},
      {"a wheel notch up stays at the top", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    builder.SendMessage(c.message, c.wParam, 0);
    EXPECT_EQ(builder.GetScrollPosition(), c.expected);
    // The row rectangles move with the position: at 0 the first row starts 2 below the list's top,
    // at 8 it starts 6 above it.
    EXPECT_EQ(builder.Rows()[0]->Rect.top, builder.GetListRect().top + 2 - c.expected);
  }
  // A drag held near the list's bottom edge scrolls a line.
  const CPoint edge(builder.GetListRect().CenterPoint().x, builder.GetListRect().bottom - 3);
  plat::ui::WindowDropTarget* window = plat::ui::WindowDropTargetOf(builder.m_hWnd);
  ASSERT_TRUE(window);
  const plat::ui::DragFormats payload = rig.Payload({program.categories[0]});
  // The last case left the position at 0, so the 8 expected below is the one line that entering
  // and hovering scroll together.
  window->DragEnter(builder.m_hWnd, payload, 0, POINT{edge.x, edge.y}, DROPEFFECT_COPY);
  window->DragOver(builder.m_hWnd, payload, 0, POINT{edge.x, edge.y}, DROPEFFECT_COPY);
  EXPECT_EQ(builder.GetScrollPosition(), 8);
  window->DragLeave(builder.m_hWnd);
  // Leaving without a drop must clear the insertion mark that hovering may have set on a row.
  for (const auto& row : builder.Rows()) EXPECT_EQ(row->InsertMark, 0);
}

}  // namespace
