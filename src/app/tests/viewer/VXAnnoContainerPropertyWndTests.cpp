// The annotation panel's property window on the offscreen platform, over
// the test's catalogue, the program's own resource file, an annotation
// catalogue with one sticker, and a shown JPEG whose container holds a
// sticker, a rectangle, a callout and an open polyline (layer "Notes") and
// three faces tagged Bert, Anna and Bert (layer "Faces"). The window sits
// in a panel of the test between two windows that record what the panel
// relays to them. Covered: the rows each kind of object and the layer
// give, with their values (percentages truncated, colours opaque or empty,
// font style bits, the polyline without fill colour, the persons sorted);
// the edits through the grid's notification, each one undo step with the
// change flags the other windows hear, and undo bringing each value back;
// an edit whose task cannot end, and a database reopened read-only; a
// committed tag with and without the thesaurus keyword; a face's tag
// chosen in the tag dialog (the persons row follows, the kept dialog drops
// its suggestions when the thesaurus changes), another object's typed in
// place; the help height kept for the next window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "annotations/VXAnnoShape.h"
#include "annotations/VXAnnoText.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "dll/annotations/tests/AnnoTestCatalogue.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/application/AppEvent.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/tests/viewer/ViewerSetTestSupport.h"
#include "src/app/viewer/RKViewerAnnoContainer.h"
#include "src/app/viewer/VXAnnoContainerPropertyWnd.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"
#include "src/app/dialogs/DlgAnnoTag.h"
#include "testsupport/Eventually.h"
#include "testsupport/ModalScript.h"

namespace {

using PropWnd = VXAnnoContainerPropertyWnd;
using Schema = VXPropertySchema;

// The three ids go to CreateInstance in Show as the data string; the object kind passed with each
// must fit the shape it names.
constexpr const char16_t* kPropTestRectangle = u"747CFC14-CBCF-4283-8B4D-34B36E482454";
constexpr const char16_t* kPropTestPolyline = u"D5FA3200-0530-4C8C-B63C-8DF36A9C9B50";
constexpr const char16_t* kPropTestCallout = u"C720B321-93A1-4772-8FEE-81E7D901D204";

// A window of the panel that keeps every change it is told of.
class PropTestSpy : public VXAnnoContainerBaseWnd {
 public:
  explicit PropTestSpy(VXAnnoContainerWnd* owner) : VXAnnoContainerBaseWnd(owner, false) {}
  // Keeps the flags and the sender but not the object, so the record holds no pointer to an object
  // that an undo or a reload may replace.
  void OnObjectChanged(VXAnnoObject*, DWORD flags, void* sender) override { heard.push_back({flags, sender}); }
  struct SHeard {
    DWORD flags;
    void* sender;
  };
  // Grows through a whole test and is not cleared between cases, so tests compare its size before
  // and after an edit or look at the last entry.
  std::vector<SHeard> heard;
};

// The panel of the test: the property window between two spies.
class PropTestPanel : public VXAnnoContainerWnd {
 public:
  // The order matters: the spies are children 0 and 2, which the tests ask for by number, and the
  // property window between them must stand where eChildProperty points, because Props()
  // dereferences the cast without a check.
  PropTestPanel()
      : VXAnnoContainerWnd(Children{std::make_unique<PropTestSpy>(this), std::make_unique<VXAnnoContainerPropertyWnd>(this),
                                    std::make_unique<PropTestSpy>(this)}) {}
};

// Dispatches waiting messages before each look at the condition, for results that arrive through
// the queue at an unknown time. The limit of 64 messages a turn lets the condition be tested even
// if handlers keep posting new ones.
template <class Condition>
bool PropTestPump(Condition&& condition) {
  return testsupport::Eventually([&] {
    MSG msg;
    for (int i = 0; i < 64 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) ::DispatchMessageW(&msg);
    return condition();
  });
}

// Runs what is queued now (the posted notices of an edit).
void PropTestDrain() {
  // Stops at an empty queue or after 256 messages and does not wait, so a notice posted later is
  // missed; PropTestPump is for those.
  MSG msg;
  for (int i = 0; i < 256 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) ::DispatchMessageW(&msg);
}

std::string PropTestUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// Show() must have succeeded before the other helpers are used, since they dereference image_ and
// panel_. Marks are remembered by id and looked up again on each call, so a test need not hold an
// object pointer across an edit or an undo.
class AnnoPropsTest : public viewersettest::ViewerSetTest {
 protected:
  void SetUp() override {
    // A fatal assertion in a called function leaves just that function; the wrapper stops this one
    // too. The tests wrap Show() and UndoTop() for the same reason.
    ASSERT_NO_FATAL_FAILURE(ViewerSetTest::SetUp());
    // Resolved from the running program's folder, so the result does not depend on the working
    // directory.
    const auto own = plat::ToWindowsPath(testsupport::OwnProgramFolder() +
                                         "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
    ASSERT_TRUE(own.has_value());
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(CString(own->c_str()), error, false)) << PropTestUtf8(error);
    // The picture's name must match the file element of the entry below, and the entry's id "moon"
    // is what Show() later passes to create the sticker.
    cat_.WritePng(u"moon.png", 20, 20, 0xFFFFFF00);
    cat_.WriteCatalogue("a.rkad", AnnoTestCatalogue::Entry("sticker", "moon",
                                                           "<name>Full moon</name><desc>Round and bright</desc>"
                                                           "<file>moon.png</file>"));
    ASSERT_TRUE(cat_.Use());
  }
  void TearDown() override {
    // The switch is static and would outlive the test, so it is put back here even if the test
    // that set it stopped early.
    CRKTaskAnnotations::FailEndUpdateForTesting(false);
    // The panel was given the container that belongs to image_, so it goes before the base fixture
    // takes down its own windows.
    panel_.reset();
    ViewerSetTest::TearDown();
  }

  // The viewer with the first file and its marks; the test's panel on it.
  void Show() {
    CRKViewerWnd& viewer = Make();
    viewer.MoveWindow(0, 0, 800, 600);
    viewer.ShowWindow(SW_SHOW);
    Give(2, 0);
    viewer.RecalcLayout();
    image_ = viewer.GetImageWnds().front();
    // The picture becomes ready while messages are pumped; the marks are made after that, so
    // loading cannot interfere with them.
    ASSERT_TRUE(dxcachetest::PumpUntil([&] { return image_->GetState() == CRKDXWnd::eStateReady; }));
    CRKAnnoContainer& c = Container();
    // Clears whatever marks the file came with. The next line relies on a layer being left after
    // Clear(), because front() needs one.
    c.Clear();
    VXAnnoLayer* notes = c.Layers().front();
    notes->Name() = u"Notes";
    // Uses EXPECT and not ASSERT because the lambda returns a value, which a fatal assertion
    // cannot do. A failed creation gives -1, the same value the id members start with.
    const auto add = [&](VXAnnoObject::EClassID kind, const CString& data) {
      VXAnnoObject* object = VXAnnoContainer::CreateInstance(notes, kind, data);
      EXPECT_TRUE(object);
      if (object) notes->AddObject(object, nullptr, true);
      return object ? object->ID() : -1;
    };
    sticker_ = add(VXAnnoObject::classSticker, u"moon");
    rectangle_ = add(VXAnnoObject::classShape, kPropTestRectangle);
    callout_ = add(VXAnnoObject::classCallout, kPropTestCallout);
    polyline_ = add(VXAnnoObject::classPolygon, kPropTestPolyline);
    VXAnnoLayer* faces = c.AddLayer(u"Faces", nullptr, false);
    // Out of order and with a repeat on purpose: the persons row must sort them and keep both
    // Berts. The face test counts on Anna being at index 1.
    for (const char16_t* name : {u"Bert", u"Anna", u"Bert"}) {
      auto* face = new VXAnnoRegion(faces);
      ASSERT_TRUE(face->CreateFace(CRKTaskAnnotations::kFaceShapeId, Gdiplus::RectF(0.1f, 0.1f, 0.2f, 0.2f)));
      faces->AddObject(face, nullptr, true);
      face->SetTag(name);
    }
    // The tests start with "Notes" active; the layer rows they edit are those of the active layer.
    c.SetActiveLayer(c.GetLayerByName(u"Notes"));
    image_->SyncAnnotationView();

    panel_ = std::make_unique<PropTestPanel>();
    // Placed at x = 820, to the right of the 800 pixel wide viewer, so the two windows do not
    // cover each other.
    ASSERT_TRUE(panel_->CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(820, 0, 1120, 700), &owner_, 0));
    panel_->SetContainer(&c, CString());
  }

  CRKAnnoContainer& Container() const { return image_->Annotations(); }
  PropWnd& Props() const { return *dynamic_cast<PropWnd*>(panel_->GetChild(VXAnnoContainerWnd::eChildProperty)); }
  PropTestSpy& Spy(int index) const { return *dynamic_cast<PropTestSpy*>(panel_->GetChild(index)); }
  VXAnnoLayer* Layer(const char16_t* name) const { return Container().GetLayerByName(name); }
  // Searches "Notes" alone and gives null for an unknown id; the faces are reached through
  // Layer(u"Faces").
  VXAnnoObject* Object(int id) const {
    for (VXAnnoObject* o : Layer(u"Notes")->Objects())
      if (o->ID() == id) return o;
    return nullptr;
  }
  // The object focused on the image, as the image window tells the panel.
  void Focus(int id) {
    // The layer is made active and its focus set before the panel is told, so the panel finds both
    // in place when it fills the rows. A negative id clears the focus, which brings up the rows of
    // the layer.
    VXAnnoLayer* notes = Layer(u"Notes");
    Container().SetActiveLayer(notes);
    notes->FocusObject(id < 0 ? nullptr : Object(id));
    panel_->OnObjectFocused(id < 0 ? nullptr : Object(id));
  }
  // Null if the grid has no such row at the moment. Rows are fetched anew after an edit, since the
  // grid may have been refilled meanwhile.
  VXPropertyXTPGridItem* Row(int id) const { return Props().GetGrid().FindItemByID(id); }
  std::string Shown(int id) const {
    VXPropertyXTPGridItem* row = Row(id);
    // The marker text keeps a missing row apart from a row whose value is empty.
    return row ? PropTestUtf8(VXPropertyXTPGrid::ValueText(*row->GetProperty())) : "(no row)";
  }
  std::vector<int> Rows() const {
    std::vector<int> ids;
    // Probes the ids in rising order, so the result is sorted whatever the grid's order, and
    // expected lists must be sorted too. A row with an id above ePropPersons would go unnoticed.
    for (int id = 0; id <= PropWnd::ePropPersons; ++id)
      if (Row(id)) ids.push_back(id);
    return ids;
  }
  std::vector<std::string> Categories() const {
    std::vector<std::string> names;
    CXTPPropertyGridItems* categories = Props().GetGrid().GetCategories();
    // In the grid's own order, unlike Rows(), so the tests check the order of the categories as
    // well.
    for (int i = 0; i < categories->GetCount(); ++i) names.push_back(PropTestUtf8(categories->GetAt(i)->GetCaption()));
    return names;
  }
  int Undos() const { return int(app_.GetTaskManager()->UndoQueueLength()); }
  void UndoTop() {
    auto* task = dynamic_cast<CRKTaskAnnotations*>(app_.GetTaskManager()->GetTopUndo());
    ASSERT_TRUE(task);
    // One event serves both windows: the viewer gets it before the undo runs, the panel
    // afterwards, when the old values are already back and can be read into the rows.
    const SAppEvent event(rktask::kAppEventTaskUndone, task, 0, 0, task->ID().GetString(), nullptr, nullptr);
    viewer_->OnAppEvent(event);
    ASSERT_TRUE(app_.GetTaskManager()->Undo());
    panel_->OnAppEvent(event);
  }
  // The row's value committed as the user's edit, with the text typed.
  void Type(int id, const char16_t* text) {
    VXPropertyXTPGridItem* row = Row(id);
    ASSERT_TRUE(row) << id;
    // Goes in as text through the notification a user's edit causes, so parsing is tested too. The
    // drain then delivers the posted notices before the caller checks anything; the row pointer is
    // not used after it.
    row->OnValueChanged(text);
    PropTestDrain();
  }
  // The row's property set as an editor of its kind would, then committed.
  void Commit(int id, const std::function<void(VXProperty&)>& set) {
    VXPropertyXTPGridItem* row = Row(id);
    ASSERT_TRUE(row) << id;
    set(*row->GetProperty());
    // For values that are awkward or impossible to give as text, such as a whole font or an
    // alignment with no choice. The property is changed first and then committed, the order
    // CommitProperty needs to pick up the new value.
    row->CommitProperty();
    PropTestDrain();
  }

  AnnoTestCatalogue cat_;
  CRKViewerImageWnd* image_ = nullptr;
  std::unique_ptr<PropTestPanel> panel_;
  int sticker_ = -1, rectangle_ = -1, callout_ = -1, polyline_ = -1;
};

}  // namespace

namespace {

// Both test the alpha byte. The second has alpha 0 but colour bits that are not 0, so code that
// compared the whole value with 0 would wrongly show it as a colour.
constexpr Gdiplus::ARGB kPropTestHalfRed = 0x80FF0000, kPropTestNoFrame = 0x00123456;

class AnnoPropsFillTest : public AnnoPropsTest {
 protected:
  void Style() {
    auto* rectangle = dynamic_cast<VXAnnoShape*>(Object(rectangle_));
    ASSERT_TRUE(rectangle);
    // The fractions are picked so that truncating and rounding differ: 0.579 gives 57 and not 58,
    // a frame of 3.9 gives 3, a font size of 14.7 gives 14.
    rectangle->SetAlpha(0.579f);
    rectangle->SetFillColor(Gdiplus::Color(kPropTestHalfRed));
    rectangle->SetFrameColor(Gdiplus::Color(kPropTestNoFrame));
    rectangle->SetFrameWidth(3.9f);
    // Leaves out rotation, so the rectangle's angle row has to be read-only, while the polyline
    // keeps its default features and can be turned.
    rectangle->SetFeatures(VXAnnoObject::featureBasic | VXAnnoObject::featureResize);
    VXAnnoText* text = rectangle->Text();
    ASSERT_TRUE(text);
    text->SetFontFace(u"DejaVu Sans");
    text->SetFontSize(14.7f);
    text->SetFontStyle(1 | 4);  // bold, underline
    text->SetHorzAlignment(Gdiplus::StringAlignmentFar);
    text->SetOutlineWidth(2.5f);
  }
};

TEST_F(AnnoPropsFillTest, EachKindShowsItsOwnRowsAndTheLayerShowsWithoutAFocusedObject) {
  ASSERT_NO_FATAL_FAILURE(Show());
  ASSERT_NO_FATAL_FAILURE(Style());
  // The separator comes from the open catalogue, so the expected text is built from it; each name
  // after the first follows the separator and a blank.
  const std::string sep = PropTestUtf8(engine->Metabase().SepChar());
  const std::string persons = "Anna" + sep + " Bert" + sep + " Bert";
  // The rows that all four kinds of object share; the ids particular to a kind are added by the
  // lambda below, which works on a copy.
  std::vector<int> base{2, 3, 4, 5, 6, 7, 8, 9};
  const auto with = [&base](std::initializer_list<int> more) {
    std::vector<int> ids = base;
    ids.insert(ids.end(), more);
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  // Appended after the sorting in with(), which keeps the lists in order because these ids are all
  // above 15. The last one, 25, is the persons row and not a text row.
  const std::vector<int> text{16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
  struct FillCase {
    const char* what;
    int object;  // -1: none focused
    std::vector<int> rows;
    std::vector<std::string> categories;
  };
  // The polyline's list differs from the other shapes' by id 14, the fill colour.
  std::vector<int> stickerRows = with({10, 11, 12}), shapeRows = with({13, 14, 15}), polyRows = with({13, 15});
  for (auto* rows : {&stickerRows, &shapeRows, &polyRows}) rows->insert(rows->end(), text.begin(), text.end());
  const FillCase cases[] = {
      {"a sticker", sticker_, stickerRows, {"Annotation", "Sticker", "Text", "Persons"}},
      {"a rectangle", rectangle_, shapeRows, {"Annotation", "Shape", "Text", "Persons"}},
      {"a callout", callout_, shapeRows, {"Annotation", "Shape", "Text", "Persons"}},
      {"an open polyline has no fill", polyline_, polyRows, {"Annotation", "Shape", "Text", "Persons"}},
      {"the layer", -1, {0, 1, 25}, {"", "Persons"}},
  };
  for (const FillCase& k : cases) {
    SCOPED_TRACE(k.what);
    Focus(k.object);
    EXPECT_TRUE(Props().GetGrid().IsWindowVisible());
    EXPECT_EQ(Rows(), k.rows);
    EXPECT_EQ(Categories(), k.categories);
    EXPECT_EQ(Shown(PropWnd::ePropPersons), persons);
    EXPECT_FALSE(Row(PropWnd::ePropPersons)->OnRequestEdit()) << "the persons are never edited";
    EXPECT_TRUE(Row(PropWnd::ePropPersons)->GetReadOnly());
  }

  // The values of the rectangle.
  Focus(rectangle_);
  const auto property = [this](int id) -> const VXProperty& { return *Row(id)->GetProperty(); };
  // 0.579 is 57.9 per cent, cut to 57.
  EXPECT_EQ(property(PropWnd::ePropAlpha).GetInt(), 57) << "0.579 truncated";
  EXPECT_TRUE(property(PropWnd::ePropFrameColor).IsNull()) << "alpha 0 is no colour";
  EXPECT_FALSE(property(PropWnd::ePropFillColor).IsNull());
  // The property's colour has red in the lowest byte, so the ARGB value 0x80FF0000 reads 0x0000FF
  // here and its alpha is gone.
  EXPECT_EQ(property(PropWnd::ePropFillColor).GetColor(), 0x0000FFu) << "the half-transparent red shown opaque";
  EXPECT_EQ(property(PropWnd::ePropFrameWidth).GetInt(), 3);
  EXPECT_EQ(property(PropWnd::ePropOutlineWidth).GetInt(), 2);
  const Schema::SFontDef& font = property(PropWnd::ePropFont).GetFont();
  EXPECT_EQ(PropTestUtf8(font.FaceName), "DejaVu Sans");
  EXPECT_EQ(font.Size, 14);
  // Bold is bit 1 in the text but bit 2 in the property, underline is 4 in both: 1 | 4 becomes 2 |
  // 4.
  EXPECT_EQ(font.Style, DWORD(Schema::SFontDef::StyleBold | Schema::SFontDef::StyleUnderline));
  Schema::SStringChoiceItem choice;
  ASSERT_TRUE(property(PropWnd::ePropHAlign).GetSelectedStringChoice(choice));
  EXPECT_EQ(choice.Data, DWORD(Gdiplus::StringAlignmentFar));
  EXPECT_TRUE(Row(PropWnd::ePropAngle)->GetReadOnly()) << "not rotatable";
  Focus(polyline_);
  EXPECT_FALSE(Row(PropWnd::ePropAngle)->GetReadOnly()) << "rotatable";
  Focus(sticker_);
  EXPECT_EQ(Shown(PropWnd::ePropStickerId), "moon");
  EXPECT_EQ(Shown(PropWnd::ePropStickerName), "Full moon");
  EXPECT_EQ(Shown(PropWnd::ePropStickerDesc), "Round and bright");

  // Without a tag on any face there is no persons row.
  for (VXAnnoObject* face : Layer(u"Faces")->Objects()) face->SetTag(u"");
  // Checked with an object focused and with the layer alone, since the two fill different sets of
  // rows. The category must go along with its row.
  for (int object : {rectangle_, -1}) {
    Focus(object);
    EXPECT_EQ(Row(PropWnd::ePropPersons), nullptr);
    const std::vector<std::string> categories = Categories();
    EXPECT_EQ(std::count(categories.begin(), categories.end(), "Persons"), 0);
  }
  // Without a container the grid is hidden.
  panel_->SetContainer(nullptr, CString());
  EXPECT_FALSE(Props().GetGrid().IsWindowVisible());

  // The help area's height is the user's: kept by the panel's settings, taken by the next window.
  EXPECT_EQ(Props().GetGrid().GetHelpHeight(), PropWnd::kDefaultHelpHeight);
  Props().GetGrid().SetHelpHeight(57);
  // Saved before the panel is replaced below. The new panel gets no container, so the height it
  // shows can come from the settings alone.
  panel_->SaveSettings();
  panel_ = std::make_unique<PropTestPanel>();
  ASSERT_TRUE(panel_->CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(820, 0, 1120, 700), &owner_, 0));
  EXPECT_EQ(Props().GetGrid().GetHelpHeight(), 57);
}

// Needs no fixture: the functions under test are static and work on plain values, without an
// engine or a window.
TEST(AnnoPropsRules, PersonsSortByExactTextAndFontStylesMapBothWays) {
  struct JoinCase {
    std::vector<CString> tags;
    const char* joined;
  };
  // Empty tags are dropped before joining, so no separator is left over: four tags with two empty
  // ones give "Anna; bert". Repeats stay, and a list with nothing to show gives an empty string.
  const JoinCase joins[] = {
      {{u"Bert", u"Anna", u"Bert"}, "Anna; Bert; Bert"},
      {{u"", u"bert", u"Anna", u""}, "Anna; bert"},
      {{u"", u""}, ""},
      {{}, ""},
  };
  for (const JoinCase& k : joins) EXPECT_EQ(PropTestUtf8(PropWnd::JoinPersonNames(k.tags, u";")), k.joined);
  struct StyleCase {
    int text;
    DWORD property;
  };
  // Bits 1 and 2 change places while 4 and 8 stay: 2 | 4 = 6 becomes 1 | 4 = 5. A combination such
  // as 3 maps to itself, so the single bits are what prove the exchange. The loop runs each pair
  // in both directions.
  const StyleCase styles[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {4, 4}, {8, 8}, {1 | 8, 2 | 8}, {2 | 4, 1 | 4}};
  for (const StyleCase& k : styles) {
    EXPECT_EQ(PropWnd::FontStyleToProperty(k.text), k.property) << k.text;
    EXPECT_EQ(PropWnd::FontStyleFromProperty(k.property), k.text) << k.property;
  }
}

TEST_F(AnnoPropsTest, EachEditIsOneUndoStepTheOtherWindowsHearAndUndoTakesBack) {
  ASSERT_NO_FATAL_FAILURE(Show());
  // Starting values that the edits below visibly change: the fill is half transparent and the
  // alpha is 0.9, not the value typed later.
  dynamic_cast<VXAnnoShape*>(Object(rectangle_))->SetFillColor(Gdiplus::Color(kPropTestHalfRed));
  Object(rectangle_)->SetAlpha(0.9f);
  const Gdiplus::StringAlignment valign =
      dynamic_cast<VXAnnoShapeBase*>(Object(rectangle_))->Text()->GetVertAlignment();
  // Kept because one case renames the layer; until that is undone, a search for "Notes" finds
  // nothing and the check must go by id.
  const CString notesId = Layer(u"Notes")->ID();
  using Check = std::function<void(bool edited)>;
  const auto shape = [this](int id) { return dynamic_cast<VXAnnoShape*>(Object(id)); };
  const auto text = [this](int id) { return dynamic_cast<VXAnnoShapeBase*>(Object(id))->Text(); };
  // For a case with step set, check runs with true after the edit and with false after the undo.
  // Without a step it runs once, with false, straight after the edit, and must find the old value.
  struct EditCase {
    const char* what;
    int object;  // -1: the layer
    std::function<void()> edit;
    DWORD flags;  // what the other windows hear; 0 for none
    bool step;
    Check check;
  };
  // The cases share one set of objects and run in order; each undo restores what the next one
  // starts from. In particular the layer must be called "Notes" again before the next Focus(). The
  // layer's own edits make an undo step but send no object change, hence flags 0.
  const EditCase cases[] = {
      {"transparency 57", rectangle_, [&] { Type(PropWnd::ePropAlpha, u"57"); }, PropWnd::eChangeAlpha, true,
       [&](bool edited) { EXPECT_NEAR(Object(rectangle_)->GetAlpha(), edited ? 0.57 : 0.9, 1e-6); }},
      {"scale width on a proportional object", callout_,
       [&] {
         // Set directly, outside any task, so the undo does not take it back. With the aspect
         // kept, typing 2 for the width must set the height to 2 as well.
         Object(callout_)->SetFeatures(VXAnnoObject::featureBasic | VXAnnoObject::featureResize |
                                       VXAnnoObject::featureKeepAspect);
         Type(PropWnd::ePropScaleX, u"2");
       },
       PropWnd::eChangeScale, true,
       [&](bool edited) {
         const Gdiplus::SizeF scale = Object(callout_)->GetScale();
         if (edited) {
           EXPECT_FLOAT_EQ(scale.Width, 2.0f);
           EXPECT_FLOAT_EQ(scale.Height, 2.0f);
           // The height's row was not the one edited, so both its property and the text its item
           // displays have to be brought up to date.
           EXPECT_DOUBLE_EQ(Row(PropWnd::ePropScaleY)->GetProperty()->GetReal(), 2.0);
           EXPECT_EQ(PropTestUtf8(Row(PropWnd::ePropScaleY)->GetValue()), Shown(PropWnd::ePropScaleY));
         } else {
           EXPECT_FLOAT_EQ(scale.Width, 1.0f);
         }
       }},
      {"angle of a rotatable polyline", polyline_, [&] { Type(PropWnd::ePropAngle, u"30"); }, PropWnd::eChangeAngle,
       true, [&](bool edited) { EXPECT_FLOAT_EQ(Object(polyline_)->GetAngle(), edited ? 30.0f : 0.0f); }},
      {"an emptied frame colour is transparent", callout_, [&] { Type(PropWnd::ePropFrameColor, u""); },
       PropWnd::eChangeFrameColor, true,
       [&](bool edited) { EXPECT_EQ(shape(callout_)->GetFrameColor().GetValue(), edited ? 0u : 0xFF000000u); }},
      {"a half-transparent fill is stored opaque", rectangle_,
       [&] { Type(PropWnd::ePropFillColor, Row(PropWnd::ePropFillColor)->GetValue().GetString()); },
       PropWnd::eChangeFillColor, true,
       [&](bool edited) { EXPECT_EQ(shape(rectangle_)->GetFillColor().GetValue(), edited ? 0xFFFF0000u : kPropTestHalfRed); }},
      {"font style bits mapped back", rectangle_,
       [&] {
         // Italic is bit 1 in the property and bit 2 in the text, strikeout is 8 in both, so the
         // text ends up with 2 | 8 = 10.
         Commit(PropWnd::ePropFont, [](VXProperty& p) {
           Schema::SFontDef font;
           font.FaceName = u"DejaVu Serif";
           font.Size = 20;
           font.Style = Schema::SFontDef::StyleItalic | Schema::SFontDef::StyleStrikeOut;
           p.SetFont(font);
         });
       },
       PropWnd::eChangeTextStyle, true,
       [&](bool edited) {
         EXPECT_EQ(text(rectangle_)->GetFontStyle(), edited ? 2 | 8 : 0);
         EXPECT_FLOAT_EQ(text(rectangle_)->GetFontSize(), edited ? 20.0f : 12.0f);
       }},
      {"an alignment without a choice drops the task", rectangle_,
       [&] { Commit(PropWnd::ePropVAlign, [](VXProperty& p) { p.SetNull(true); }); }, 0, false,
       [&](bool) { EXPECT_EQ(text(rectangle_)->GetVertAlignment(), valign); }},
      {"a layer name of blanks", -1, [&] { Type(PropWnd::ePropLayerName, u"   "); }, 0, false,
       [&](bool) { EXPECT_TRUE(Layer(u"Notes")); }},
      {"a layer name trimmed", -1, [&] { Type(PropWnd::ePropLayerName, u"  Sky "); }, 0, true,
       [&](bool edited) { EXPECT_EQ(Container().GetLayer(notesId)->Name(), CString(edited ? u"Sky" : u"Notes")); }},
      {"the layer's transparency", -1, [&] { Type(PropWnd::ePropLayerAlpha, u"40"); }, 0, true,
       [&](bool edited) { EXPECT_FLOAT_EQ(Container().GetLayer(notesId)->GetAlpha(), edited ? 0.4f : 1.0f); }},
  };
  for (const EditCase& k : cases) {
    SCOPED_TRACE(k.what);
    Focus(k.object);
    const int before = Undos();
    // Counted afresh for each case, so notices caused by the undo of the case before do not
    // disturb the comparison.
    const size_t heard = Spy(0).heard.size();
    k.edit();
    EXPECT_EQ(Undos(), before + (k.step ? 1 : 0));
    k.check(k.step);
    ASSERT_EQ(Spy(0).heard.size(), heard + (k.flags ? 1 : 0));
    ASSERT_EQ(Spy(2).heard.size(), Spy(0).heard.size()) << "every other window hears it";
    if (k.flags) {
      EXPECT_EQ(Spy(2).heard.back().flags, k.flags);
      // The sender is the property window itself, which lets a listener tell where the change came
      // from.
      EXPECT_EQ(Spy(2).heard.back().sender, &Props());
    }
    if (!k.step) continue;
    ASSERT_NO_FATAL_FAILURE(UndoTop());
    EXPECT_EQ(Undos(), before);
    k.check(false);
  }
}

TEST_F(AnnoPropsTest, AnEditThatCannotBeRecordedAndOneOnAReadOnlyCatalogueLeaveTheObjectAsItWas) {
  ASSERT_NO_FATAL_FAILURE(Show());
  // Shown as 57 but stored as 0.579: if the shown number were written back, the object would hold
  // 0.57 and the comparison below would fail.
  Object(rectangle_)->SetAlpha(0.579f);
  // Creating the marks and setting the alpha may have marked the container as modified; cleared so
  // that the later check speaks of the failed edit alone.
  Container().SetModified(false);
  Focus(rectangle_);
  const int before = Undos();
  CRKTaskAnnotations::FailEndUpdateForTesting(true);
  Type(PropWnd::ePropAlpha, u"20");
  CRKTaskAnnotations::FailEndUpdateForTesting(false);
  // The object is looked up again by its id, which must still lead to it after the edit was taken
  // back.
  ASSERT_TRUE(Object(rectangle_));
  EXPECT_NEAR(Object(rectangle_)->GetAlpha(), 0.579, 1e-6);
  EXPECT_FALSE(Container().Modified());
  EXPECT_EQ(Undos(), before);
  EXPECT_TRUE(Spy(0).heard.empty());
  // The correction of the grid may come later than the drain in Type(), so this waits. The row is
  // tested first because it can be absent while the grid is being refilled.
  ASSERT_TRUE(PropTestPump([&] { return Row(PropWnd::ePropAlpha) && Row(PropWnd::ePropAlpha)->GetProperty()->GetInt() == 57; }))
      << "the grid shows the stored value again";
  EXPECT_EQ(Container().GetActiveLayer(), Layer(u"Notes"));
  EXPECT_EQ(Layer(u"Notes")->GetFocusedObject(), Object(rectangle_)) << "the focus is kept";

  // The catalogue reopened read-only after the window was made.
  engine->Close(nullptr, 0);
  ASSERT_EQ(engine->Open(CString(dir.Win(u"viewer.rkd5").c_str()), nullptr, 0, true, true, false), 10001u);
  ASSERT_TRUE(engine->IsReadOnly());
  // Focusing again makes the window fill its rows once more, now with the catalogue read-only.
  Focus(rectangle_);
  // Ids 10 to 12 are left out because a rectangle has no sticker rows and Row() would give null.
  for (int id : {2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 17, 18, 19})
    EXPECT_TRUE(Row(id)->GetReadOnly()) << id;
  for (int id : {20, 21, 22, 23, 24}) EXPECT_FALSE(Row(id)->GetReadOnly()) << id;
  // An edit that arrives anyway writes nothing.
  Type(PropWnd::ePropAlpha, u"20");
  EXPECT_NEAR(Object(rectangle_)->GetAlpha(), 0.579, 1e-6);
  EXPECT_EQ(Undos(), before);
  EXPECT_TRUE(PropTestPump([&] { return Row(PropWnd::ePropAlpha)->GetProperty()->GetInt() == 57; }));
}

TEST_F(AnnoPropsTest, ACommittedTagBecomesAPersonsKeywordOnlyWhenAskedAndNeverAnUndoStep) {
  ASSERT_NO_FATAL_FAILURE(Show());
  // New keywords for tags go below this path, which is why the test looks for "Persons|Carla" and
  // "Persons|Dora".
  engine->VXPGetProperty(CRKAnnoManager::eOptKeywordBasePaths)->SetString(u"Persons");
  VXThesaurus& thesaurus = *engine->Thesaurus();
  const CString keywords(VXThesaurus::VIRTUAL_KEYWORDS);
  // Asks for a successful lookup and an element together, so an answer without an element does not
  // count as known.
  const auto known = [&](const char16_t* path) {
    VXThesaurus::SElement* element = nullptr;
    return thesaurus.GetElemFromPath(keywords, path, element, u"|", true, true) && element;
  };
  struct TagCase {
    bool sync;
    const char16_t* tag;
    const char16_t* path;
  };
  // Each pass has its own name, so a keyword made in one cannot satisfy the check of the other.
  for (const TagCase& k : {TagCase{false, u"Carla", u"Persons|Carla"}, TagCase{true, u"Dora", u"Persons|Dora"}}) {
    SCOPED_TRACE(k.sync ? "option 250 on" : "option 250 off");
    engine->VXPGetProperty(CRKAnnoManager::eOptSyncKeywords)->SetBool(k.sync);
    Focus(rectangle_);
    const int before = Undos();
    ASSERT_TRUE(Props().SetTagItemText(k.tag));
    Props().CommitTagItem();
    PropTestDrain();
    EXPECT_EQ(Object(rectangle_)->GetTag(), CString(k.tag));
    EXPECT_EQ(known(k.path), k.sync);
    // With the option on, a keyword is created besides the tag, yet the queue may grow by one step
    // and no more.
    EXPECT_EQ(Undos(), before + 1) << "the tag alone is the undo step";
    EXPECT_TRUE(dynamic_cast<CRKTaskAnnotations*>(app_.GetTaskManager()->GetTopUndo()));
    EXPECT_EQ(Spy(0).heard.back().flags, DWORD(PropWnd::eChangeTag));
  }

  // Another object's tag is typed in place: the editor opens over the whole text.
  panel_->EditObjectTag(Object(rectangle_));
  EXPECT_EQ(Props().GetGrid().GetSelectedItem(), Row(PropWnd::ePropTag));
  CXTPPropertyGridInplaceEdit* edit = Props().GetGrid().GetInplaceEdit();
  ASSERT_TRUE(edit && edit->m_hWnd);
  int from = -1, to = -1;
  // A selection from 0 to 4 covers the whole of the tag left by the last pass, so typing replaces
  // it.
  edit->GetSel(from, to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 4) << "Dora";
  const int before = Undos();
  edit->SetWindowText(u"Ella");
  // Ends the editing with the text accepted, which commits it like any other edit of the row.
  Props().GetGrid().EndEditItem(TRUE);
  PropTestDrain();
  EXPECT_EQ(Object(rectangle_)->GetTag(), CString(u"Ella"));
  EXPECT_EQ(Undos(), before + 1);
}

TEST_F(AnnoPropsTest, AFaceRegionsTagIsChosenInTheTagDialogAndThePersonsRowFollows) {
  ASSERT_NO_FATAL_FAILURE(Show());
  VXAnnoLayer* faces = Layer(u"Faces");
  VXAnnoObject* anna = faces->Objects()[1];
  // The id is kept because the edit may replace the object behind the pointer; the face is found
  // by it again after each dialog.
  const int annaId = anna->ID();
  // Done by hand, since Focus() works on "Notes" alone.
  Container().SetActiveLayer(faces);
  faces->FocusObject(anna);
  panel_->OnObjectFocused(anna);
  const std::string sep = PropTestUtf8(engine->Metabase().SepChar());
  ASSERT_EQ(Shown(PropWnd::ePropPersons), "Anna" + sep + " Bert" + sep + " Bert");
  engine->VXPGetProperty(CRKAnnoManager::eOptKeywordBasePaths)->SetString(u"Persons");
  // Put into the thesaurus before the dialog first opens, as its suggestions are then kept. No
  // face is tagged Eve, so the name can be offered only because of the keyword.
  ASSERT_EQ(engine->Thesaurus()->AddElemFromPath(CString(VXThesaurus::VIRTUAL_KEYWORDS), u"Persons|Eve", u"|",
                                                 engine->Metabase().LangID().GetString(), 0),
            VXThesaurus::Ok);
  const int before = Undos();
  struct DialogCase {
    const char16_t* typed;
    int button;
    const char* tag;
  };
  // Cancel comes first and must leave Anna in place; the confirmed pass then accounts for the
  // single undo step checked after the loop.
  for (const DialogCase& k : {DialogCase{u"Zoe", IDCANCEL, "Anna"}, DialogCase{u"Carla", IDOK, "Carla"}}) {
    SCOPED_TRACE(k.tag);
    bool shown = false;
    testsupport::ModalScript script;
    // EditObjectTag does not return while the dialog is open, so the answers are prepared before
    // the call. The step reports false until the dialog is visible, then fills in the name and
    // presses the button.
    script.step = [&] {
      CDlgAnnoTag* dialog = Props().GetTagDialog();
      if (!dialog || !dialog->GetSafeHwnd() || !dialog->IsWindowVisible()) return false;
      shown = true;
      ::SetDlgItemTextW(dialog->m_hWnd, CDlgAnnoTag::kIDTag, k.typed);
      // Sent as a click on the button would arrive: the control's id in the low word and the
      // notification code 0.
      dialog->SendMessage(WM_COMMAND, WPARAM(k.button), 0);
      return true;
    };
    script.Start();
    panel_->EditObjectTag(Layer(u"Faces")->Objects()[1]);
    PropTestDrain();
    EXPECT_TRUE(shown);
    VXAnnoObject* face = nullptr;
    for (VXAnnoObject* o : Layer(u"Faces")->Objects())
      if (o->ID() == annaId) face = o;
    ASSERT_TRUE(face);
    EXPECT_EQ(PropTestUtf8(face->GetTag()), k.tag);
  }
  EXPECT_EQ(Undos(), before + 1) << "the cancelled dialog changed nothing";
  EXPECT_EQ(Shown(PropWnd::ePropTag), "Carla");
  // The renamed face moves from the front to the end, as Carla sorts after both Berts.
  EXPECT_EQ(Shown(PropWnd::ePropPersons), "Bert" + sep + " Bert" + sep + " Carla");

  // The dialog is kept with its suggestions until the thesaurus changes.
  CDlgAnnoTag* dialog = Props().GetTagDialog();
  ASSERT_TRUE(dialog);
  // Reads the list anew on each call, through the dialog pointer, which stays valid because the
  // property window keeps the dialog.
  const auto offered = [dialog] {
    const std::vector<CString>& all = dialog->Suggestions();
    return std::find(all.begin(), all.end(), CString(u"Eve")) != all.end();
  };
  EXPECT_TRUE(offered());
  struct EventCase {
    UINT group, code;
    bool kept;
  };
  // Group and code must both match: the first event has the right group, the second the right
  // code, and neither may drop the list. The matching one comes last, because once the suggestions
  // are gone the kept cases could not be checked.
  for (const EventCase& k : {EventCase{5000, 130, true}, EventCase{10000, 110, true}, EventCase{5000, 110, false}}) {
    SCOPED_TRACE(std::to_string(k.group) + "/" + std::to_string(k.code));
    VXEvent event;
    event.Major() = k.group;
    event.Minor() = k.code;
    panel_->OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
    EXPECT_EQ(offered(), k.kept);
  }
}

}  // namespace
