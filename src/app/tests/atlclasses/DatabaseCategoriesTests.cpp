// The Database object's category members on the scanned files and the
// category tree of categorytest::Catalogue: paths of categories made (levels
// that exist followed, a name the engine refuses ending the call), a
// category removed with its sub-categories, the refusals of a read-only
// database, the pending data-driven categories recalculated from the files'
// labels; a file's stored transforms applied to an image object as the
// image layer applies them; after every change the program's undo list is as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "imaging/VXPIP.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/ImageScript.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/atlclasses/CategoryCatalogue.h"

namespace {

// Fixture of the tests below. SetUp starts the task manager and puts one task on its undo list,
// then makes the Database object through which the tests call the members. Tests that change
// categories finish with ExpectUndoListUnchanged, which fails if a member left a task of its own
// behind.
class DatabaseCategories : public categorytest::Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    // A failed ASSERT in the base class only returns from its own SetUp, so without this check the
    // code below would go on with a half-built catalogue.
    if (HasFatalFailure()) return;
    // The undo list holds one task of the user's: the scripts' changes leave it alone.
    ASSERT_TRUE(m_app.StartTaskManagerForTesting());
    auto* users = new CRKTaskGroup(false);
    ASSERT_TRUE(users->Assign(locked, std::vector<UINT>{Id(u"named\\README.jpg")}));
    m_app.GetTaskManager()->Add(users);
    // Kept for comparing addresses. The manager holds the task from Add on, and the fixture does
    // not delete it.
    m_usersTask = users;
    // Attach takes the new object over without another AddRef, so the smart pointer's one Release
    // is enough.
    m_database.Attach(RKNewScriptObject<CDatabase>());
  }
  // The length shows that nothing was added or dropped, the pointer that the one entry is still
  // the same task and not a replacement. The text names the member in a failure message.
  void ExpectUndoListUnchanged(const char* after) {
    EXPECT_EQ(m_app.GetTaskManager()->UndoQueueLength(), 1u) << after;
    EXPECT_EQ(m_app.GetTaskManager()->GetTopUndo(), m_usersTask) << after;
  }
  // "Name<parent" of each category, in the list's order.
  std::vector<std::string> Described(const std::vector<UINT>& ids) {
    std::vector<std::string> described;
    for (UINT id : ids) {
      const CRKGroup5 record = Group(id);
      // Parents 0 and 1 both count as the top level. Any other parent is read from the engine, so
      // Beta made below Alpha gives "Beta<Alpha".
      const UINT parent = record.Parent();
      described.push_back(plat::ToUtf8(record.Name().GetString()) + "<" +
                          (parent == 0 || parent == 1 ? std::string("top")
                                                      : plat::ToUtf8(Group(parent).Name().GetString())));
    }
    return described;
  }
  // Passes null for the record because the code alone is wanted. Any answer but 10001 counts as
  // missing.
  bool Exists(UINT id) { return Engine().GetGroup(id, nullptr) == 10001u; }

  _com_ptr_t<IDatabase> m_database;
  const VXTask* m_usersTask = nullptr;
};

TEST_F(DatabaseCategories, PathsOfNamesAreMadeBelowTheParentFollowingLevelsThatExist) {
  struct Case {
    const char* what;
    // Called once per case, and the pointer it returns brings a reference that the loop must take
    // over. That is why the case with a parent detaches its smart pointer.
    std::function<ICategory*()> parent;
    const char16_t* names;
    HRESULT result;
    std::vector<std::string> made;  // "Name<parent" of the ids returned
    std::string error;              // the start of the error information
  };
  // Semicolons part the paths and bars part the levels of one path. The result lists new
  // categories alone: for "Top|Fresh;Top|Child|Deeper" the levels Top and Child exist already, so
  // just Fresh and Deeper come back. Invalid text gives E_INVALIDARG without error information, a
  // refused name E_FAIL with the engine's code.
  const Case cases[] = {
      {"a path and a name at the top", [] { return nullptr; }, u"Alpha|Beta;Gamma", S_OK,
       {"Alpha<top", "Beta<Alpha", "Gamma<top"}, ""},
      {"a level that exists is followed", [] { return nullptr; }, u"Top|Fresh;Top|Child|Deeper", S_OK,
       {"Fresh<Top", "Deeper<Child"}, ""},
      {"below a parent, empty parts dropped", [&] { return Category(other).Detach(); }, u";Inner|Most;;", S_OK,
       {"Inner<Other", "Most<Inner"}, ""},
      {"nothing but separators", [] { return nullptr; }, u";;", E_INVALIDARG, {}, ""},
      {"an empty text", [] { return nullptr; }, u"", E_INVALIDARG, {}, ""},
      {"a name the engine refuses ends the call", [] { return nullptr; }, u"Before;Bad@Name;After", E_FAIL, {},
       "[10123] '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _com_ptr_t<ICategory> parent;
    // Takes over the reference from the case's function. A null parent, meaning the top level,
    // passes through unchanged.
    parent.Attach(c.parent());
    _com_ptr_t<ICategories> made;
    // Clears the thread's error object, so that a text left by an earlier case cannot be taken for
    // this one's.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(m_database->CreateCategories(parent, apptest::Bstr(c.names), &made), c.result);
    const std::string error = ErrorText();
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
    // The prefix comparison above passes for any text when the expected start is empty, so the
    // absence of a text needs its own check.
    if (c.error.empty()) EXPECT_EQ(error, "");
    if (c.result != S_OK) {
      // A failed call hands out no list, even in the last case, where "Before" had already been
      // made.
      EXPECT_EQ(made.GetInterfacePtr(), nullptr);
      continue;
    }
    ASSERT_TRUE(made);
    EXPECT_EQ(Described(IdsOf(made)), c.made);
  }
  // What was made before the refused name stays; nothing after it is made.
  std::vector<std::string> top;
  std::vector<UINT> topIds;
  // The refused call returned no ids, so what it left behind has to be looked up in the engine by
  // name.
  ASSERT_EQ(Engine().GetTopLevelGroups(topIds), 10001u);
  for (UINT id : topIds) top.push_back(plat::ToUtf8(Group(id).Name().GetString()));
  EXPECT_NE(std::find(top.begin(), top.end(), "Before"), top.end());
  EXPECT_EQ(std::find(top.begin(), top.end(), "After"), top.end());
  // A script's Nothing for the parent, through the dispatch table.
  VARIANT result;
  ASSERT_EQ(apptest::Call(m_database, u"CreateCategories",
                          {_variant_t(static_cast<IDispatch*>(nullptr)), _variant_t(u"Via|Script")}, &result),
            S_OK);
  ASSERT_EQ(result.vt, VT_DISPATCH);
  _com_ptr_t<ICategories> called;
  ASSERT_EQ(result.pdispVal->QueryInterface(IID_ICategories, reinterpret_cast<void**>(&called)), S_OK);
  // QueryInterface added a reference for the smart pointer, so the list outlives the one that is
  // released here.
  VariantClear(&result);
  EXPECT_EQ(Described(IdsOf(called)), (std::vector<std::string>{"Via<top", "Script<Via"}));
  ExpectUndoListUnchanged("CreateCategories");
}

TEST_F(DatabaseCategories, ACategoryGoesWithItsSubCategoriesAndAReadOnlyDatabaseKeepsThem) {
  _com_ptr_t<ICategories> made;
  Reopen(true);
  SetErrorInfo(0, nullptr);
  // The arguments are valid here, so the refusal comes from the state of the database and not from
  // the category.
  EXPECT_EQ(m_database->RemoveCategory(Category(top)), E_FAIL);
  // rfind with position 0 tests just the start of the text, so the message after the code may
  // change freely.
  EXPECT_EQ(ErrorText().rfind("[45010] '", 0), 0u);
  EXPECT_EQ(m_database->CreateCategories(nullptr, apptest::Bstr(u"Never"), &made), E_FAIL);
  EXPECT_EQ(ErrorText().rfind("[45010] '", 0), 0u);
  EXPECT_EQ(made.GetInterfacePtr(), nullptr);
  for (UINT id : {top, child, leaf, sibling}) EXPECT_TRUE(Exists(id)) << id;

  Reopen(false);
  // The same Database object and the ids noted before are used again after the reopening. One call
  // on Top has to take the whole branch with it, while Other has to survive.
  ASSERT_EQ(m_database->RemoveCategory(Category(top)), S_OK) << ErrorText();
  // The alias of a removed category goes with it, without a question.
  for (UINT id : {top, child, leaf, sibling, alias}) EXPECT_FALSE(Exists(id)) << id;
  EXPECT_TRUE(Exists(other));
  // Gone already: the task's own code.
  EXPECT_EQ(m_database->RemoveCategory(Category(top)), E_FAIL);
  EXPECT_EQ(ErrorText().rfind("[", 0), 0u);
  _com_ptr_t<IFile> file = File(Id(u"named\\README.jpg"));
  // A File passed as a category is told from Nothing by its result: E_POINTER for an object of the
  // wrong kind, E_INVALIDARG for null.
  EXPECT_EQ(m_database->RemoveCategory(reinterpret_cast<ICategory*>(file.GetInterfacePtr())), E_POINTER);
  EXPECT_TRUE(Exists(other));
  EXPECT_EQ(m_database->RemoveCategory(nullptr), E_INVALIDARG);
  ExpectUndoListUnchanged("RemoveCategory");
}

TEST_F(DatabaseCategories, PendingDataDrivenCategoriesAreRecalculatedFromTheFilesLabels) {
  VXDataGrouperManager& grouper = *Engine().DataGrouperManager();
  const UINT labels = Add(0, u"Labels");
  VXDataGrouper::SData definition;
  VXDataGrouper::SLevel level;
  level.tag = Engine().Metabase().GetTagOid(mbslot::kLabel);
  ASSERT_NE(level.tag, 0u);
  level.flags = VXDataGrouper::SLevel::eEnabled | VXDataGrouper::SLevel::eTrimBlanks;
  // With one level in the definition the refresh makes one child per distinct label, here Blue and
  // Red, directly below Labels.
  definition.levels.push_back(level);
  ASSERT_TRUE(grouper.SetGroupData(labels, definition));
  const UINT red1 = Id(u"named\\README.jpg"), red2 = Id(u"v1.0\\shot.jpg"), blue = Id(u"named\\plain.png");
  ASSERT_TRUE(Engine().Metabase().SetLabel(std::vector<UINT>{red1, red2}, u"Red"));
  ASSERT_TRUE(Engine().Metabase().SetLabel(blue, u"Blue"));

  // Nothing pending: nothing is made.
  ASSERT_TRUE(grouper.SetGroupPending(labels, false));
  // The labels are stored by now, so an empty result shows that the pending flag decides whether a
  // category is recalculated, not the data.
  ASSERT_EQ(m_database->RefreshAllDataDrivenCategories(), S_OK);
  EXPECT_TRUE(Group(labels).Children().empty());

  ASSERT_TRUE(grouper.SetGroupPending(labels, true));
  ASSERT_EQ(m_database->RefreshAllDataDrivenCategories(), S_OK);
  // The refresh takes the flag away, so a further call would not recalculate this category again.
  EXPECT_FALSE(grouper.IsGroupPending(labels));
  std::vector<std::string> children;
  // The record has a name so that it outlives the loop over its children, which a temporary in the
  // loop header might not.
  const CRKGroup5 refreshed = Group(labels);
  for (UINT id : refreshed.Children()) {
    std::vector<UINT> files;
    Group(id).Files().Convert(files);
    std::vector<int> marks;
    // Ids differ from catalogue to catalogue, so files become fixed marks. An unexpected file
    // shows as 9, and sorting makes the order of the ids irrelevant.
    for (UINT file : files) marks.push_back(file == blue ? 0 : file == red1 ? 1 : file == red2 ? 2 : 9);
    std::sort(marks.begin(), marks.end());
    std::string line = plat::ToUtf8(Group(id).Name().GetString()) + ":";
    for (int mark : marks) line += " " + std::to_string(mark);
    children.push_back(line);
  }
  std::sort(children.begin(), children.end());
  EXPECT_EQ(children, (std::vector<std::string>{"Blue: 0", "Red: 1 2"}));
  ExpectUndoListUnchanged("RefreshAllDataDrivenCategories");
}

// The image objects hold a pattern of 24 coloured blocks, 96 x 64.
TEST_F(DatabaseCategories, AFilesStoredTransformsShapeTheImageAsTheImageLayerDoes) {
  using T = CRKFileTransform5::STransform;
  CRKFileTransform5 cropTurn, disabledOnly;
  T crop;
  crop.m_eType = T::eCrop;
  // The crop keeps half of each side: 96 x 64 becomes 48 x 32, and the quarter turn makes that 32
  // x 48. Cropping after the turn would also give 32 x 48, so sizes cannot reveal a wrong order;
  // the pixels compared below can.
  crop.m_fX1 = 0.25f;
  crop.m_fY1 = 0.0f;
  crop.m_fX2 = 0.75f;
  crop.m_fY2 = 0.5f;
  cropTurn.Crop(crop);
  cropTurn.Rotate(90.0f, false);
  disabledOnly.Rotate(90.0f, false);
  // Rotate has just added an entry, so front() exists. The transform stays stored but has to be
  // skipped when applied.
  disabledOnly.Transforms().front().m_nFlags = T::eFlagDisabled;
  const UINT turned = Id(u"named\\holiday.2026.jpg"), skipped = Id(u"v1.0\\shot.jpg"),
             untouched = Id(u"named\\README.jpg");
  ASSERT_EQ(Engine().SetFileTransforms(turned, &cropTurn, false), 10001u);
  ASSERT_EQ(Engine().SetFileTransforms(skipped, &disabledOnly, false), 10001u);

  const struct {
    const char* what;
    UINT file;
    const CRKFileTransform5* applied;  // what the layer applies directly; null: nothing
    int width, height;
  } cases[] = {
      {"a crop and a quarter turn", turned, &cropTurn, 32, 48},
      {"a disabled turn only", skipped, nullptr, 96, 64},
      {"no stored transforms", untouched, nullptr, 96, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    _com_ptr_t<IRKImage> image;
    image.Attach(RKNewScriptObject<CImageScript>());
    CImageScript* object = nullptr;
    // Gets the class behind the interface, whose picture the test fills and reads directly. The
    // pointer is good as long as the smart pointer holds the object.
    ASSERT_EQ(RKGetScriptObject(image, IID_IRKImage, &object), S_OK);
    ASSERT_TRUE(vxpiptest::MakePattern(object->Image()));
    VXPIP expected;
    ASSERT_TRUE(vxpiptest::MakePattern(expected));
    // The expected picture starts from the same pattern but goes straight through the image layer,
    // without the Database object.
    if (c.applied) ASSERT_TRUE(c.applied->Apply(expected));

    ASSERT_EQ(m_database->ApplyTransforms(File(c.file), image), S_OK);
    EXPECT_EQ(object->Image().Width(), c.width);
    EXPECT_EQ(object->Image().Height(), c.height);
    // Checks the table against the image layer as well, so both sides have to agree on the size.
    ASSERT_EQ(expected.Width(), c.width);
    // Two points in blocks of different colours.
    const CPoint points[] = {CPoint(2, 3), CPoint(c.width - 3, c.height - 2)};
    // For the cropped image the points are (2, 3) and (29, 46), for the others (2, 3) and (93,
    // 62), near opposite corners.
    COLORREF seen[2] = {}, wanted[2] = {};
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(object->Image().GetPixelColor(points[i], seen[i]));
      ASSERT_TRUE(expected.GetPixelColor(points[i], wanted[i]));
      EXPECT_EQ(seen[i], wanted[i]) << i;
    }
    // With equal colours at both points a picture turned the wrong way could pass unnoticed.
    EXPECT_NE(wanted[0], wanted[1]);
  }

  // An image without a picture stays empty; a file argument of another kind is refused.
  _com_ptr_t<IRKImage> empty;
  empty.Attach(RKNewScriptObject<CImageScript>());
  EXPECT_EQ(m_database->ApplyTransforms(File(turned), empty), S_OK);
  // Starts at a value other than 0, so that the 0 expected below must come from the call.
  ULONG width = 7;
  ASSERT_EQ(empty->get_Width(&width), S_OK);
  EXPECT_EQ(width, 0u);
  EXPECT_EQ(m_database->ApplyTransforms(reinterpret_cast<IFile*>(empty.GetInterfacePtr()), empty), E_POINTER);
  EXPECT_EQ(m_database->ApplyTransforms(File(turned), nullptr), E_POINTER);
}

}  // namespace
