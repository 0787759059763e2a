// The Stack object on two regular stacks of scanned files of
// filescripttest::Catalogue: the File object's Stack, the top taken by the
// file's own stack, adding a member twice, removing the top and all but one
// (the rows gone from the file as another connection sees it), the state and
// the colour, a deleted stack's answers, the refusals of a read-only
// database and of a failing task; the undo list stays empty throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/catalog/RKRelationManager.h"
#include "src/app/atlclasses/RKStack.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "win32/TextConv.h"

namespace {

// For each test, builds a catalogue of scanned files, puts seven of them into two stacks through
// the relation manager, and then drives IRKStack objects against those stacks. A stack object is
// made from a bare id, so several can stand for the same stack at once. The helpers turn what the
// objects answer back into file ids, and StoredRows counts what the database file holds. Tests may
// use the ids only after SetUp has run to its end.
class StackObject : public filescripttest::Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    // An ASSERT that fails inside a called function leaves only that function, so the failure is
    // asked for after each step. Without this the ids below would be taken from a catalogue that
    // was not built.
    if (HasFatalFailure()) return;
    Build(false);
    if (HasFatalFailure()) return;
    for (int i = 1; i <= 12; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "batch\\IMG_%03d.jpg", i);
      // The vector counts from 0 and the names from 1: files[0] is IMG_001.jpg and files[11] is
      // IMG_012.jpg.
      files.push_back(Id(plat::FromUtf8(name)));
    }
    // Files 0 to 3 form the first stack with 0 on top, files 4 to 6 the second. Files 7 to 11 stay
    // in no stack, and the tests take 8, 9 and 10 from them.
    ASSERT_TRUE(Relations().StackStackFiles({files[0], files[1], files[2], files[3]}, files[0], &first));
    ASSERT_TRUE(Relations().StackStackFiles({files[4], files[5], files[6]}, files[4], &second));
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ASSERT_TRUE(m_app.StartTaskManagerForTesting());
  }
  void TearDown() override {
    // SetUp may have stopped before the task manager was started, hence the null check. EXPECT
    // instead of ASSERT lets the base class's TearDown run even when the count is wrong.
    if (m_app.GetTaskManager() != nullptr) EXPECT_EQ(m_app.GetTaskManager()->UndoQueueLength(), 0u);
    Catalogue::TearDown();
  }
  CRKRelationManager& Relations() { return Engine().RelationManager(); }
  static _com_ptr_t<IRKStack> Stack(UINT id) {
    _com_ptr_t<IRKStack> stack;
    // Attach takes over the reference the new object comes with and adds none, so the smart
    // pointer's release is the last one.
    stack.Attach(RKNewScriptObject<CRKStack>(id));
    return stack;
  }
  // 0 stands for no file, so a test can compare a missing top with 0u.
  static UINT FileIdOf(IFile* file) {
    if (file == nullptr) return 0;
    CFileScript* object = nullptr;
    EXPECT_EQ(RKGetScriptObject(file, IID_IFile, &object), S_OK);
    return object ? object->FileId() : 0;
  }
  // Each reading makes a stack object of its own, so the answer cannot come from something kept in
  // the object a test is changing.
  UINT TopOf(UINT stack) {
    _com_ptr_t<IFile> top;
    EXPECT_EQ(Stack(stack)->get_Top(&top), S_OK);
    return FileIdOf(top.GetInterfacePtr());
  }
  // The ids are sorted because the tests compare membership and not order; expected lists go
  // through Sorted for the same reason. A missing set and an empty one both give an empty vector.
  std::vector<UINT> MembersOf(UINT stack) {
    _com_ptr_t<IFiles> set;
    EXPECT_EQ(Stack(stack)->Files(&set), S_OK) << ErrorText();
    CFilesScript* object = nullptr;
    if (set) EXPECT_EQ(RKGetScriptObject(set.GetInterfacePtr(), IID_IFiles, &object), S_OK);
    std::vector<UINT> ids = object ? object->List() : std::vector<UINT>{};
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // What the file holds for the stack, read through another connection.
  int StoredRows(UINT stack) const {
    const std::u16string id = plat::FromUtf8(std::to_string(stack));
    const std::u16string stacks = u"SELECT COUNT(*) FROM rel_stack WHERE oid = " + id;
    const std::u16string elements = u"SELECT COUNT(*) FROM rel_stack_elem WHERE soid = " + id;
    // The stack's own row and its element rows are added up, so a leftover of either kind keeps
    // the sum above 0.
    return CountRows(stacks.c_str()) + CountRows(elements.c_str());
  }
  static std::vector<UINT> Sorted(std::vector<UINT> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // As the message of an assertion this runs only when the assertion fails, so a passing check
  // leaves the thread's error information alone.
  static std::string ErrorText() { return plat::ToUtf8(filescripttest::TakeThreadError().description); }

  std::vector<UINT> files;
  UINT first = 0, second = 0;
};

TEST_F(StackObject, TheFilesStackAndItsTopTheFileOfAnotherStackMovesThatStacksTop) {
  _com_ptr_t<IRKStack> found;
  // The file asked is a member below the top, so the stack has to be found from its membership and
  // not from its top.
  ASSERT_EQ(File(files[2])->Stack(&found), S_OK) << ErrorText();
  CRKStack* object = nullptr;
  ASSERT_EQ(RKGetScriptObject(found.GetInterfacePtr(), IID_IRKStack, &object), S_OK);
  EXPECT_EQ(object->StackId(), first);
  _com_ptr_t<IRKStack> none;
  ASSERT_EQ(File(files[10])->Stack(&none), S_OK);
  EXPECT_EQ(none, nullptr) << "a file in no stack";

  EXPECT_EQ(TopOf(first), files[0]);
  ASSERT_EQ(found->put_Top(File(files[2])), S_OK) << ErrorText();
  EXPECT_EQ(TopOf(first), files[2]);
  // The file's own stack takes it, whatever stack the object stands for.
  ASSERT_EQ(found->put_Top(File(files[5])), S_OK) << ErrorText();
  // The object stands for the first stack, but files[5] belongs to the second: that stack's top
  // becomes files[5], while the first keeps files[2] from the call before.
  EXPECT_EQ(TopOf(second), files[5]);
  EXPECT_EQ(TopOf(first), files[2]);
  EXPECT_EQ(found->put_Top(File(files[10])), E_FAIL) << "a file in no stack";
  // rfind with position 0 can match only at the very start, so this checks how the text begins and
  // leaves the rest open.
  EXPECT_EQ(ErrorText().rfind("[10002] '", 0), 0u);
  EXPECT_EQ(TopOf(first), files[2]);
}

TEST_F(StackObject, MembersComeOnceAndRemovingAllButOneDissolvesTheStack) {
  _com_ptr_t<IRKStack> stack = Stack(first);
  ASSERT_EQ(stack->AddFile(File(files[8])), S_OK) << ErrorText();
  // Adding a member again succeeds and changes nothing. The same holds for files[1] in the set
  // below, so the four first members plus files 8 and 9 make six.
  ASSERT_EQ(stack->AddFile(File(files[8])), S_OK) << ErrorText();
  ASSERT_EQ(stack->AddFiles(Files({files[9], files[1]})), S_OK) << ErrorText();
  EXPECT_EQ(MembersOf(first), Sorted({files[0], files[1], files[2], files[3], files[8], files[9]}));

  // Without its top the stack keeps the others, one of them on top.
  ASSERT_EQ(stack->RemoveFile(File(files[0])), S_OK) << ErrorText();
  const std::vector<UINT> rest = Sorted({files[1], files[2], files[3], files[8], files[9]});
  EXPECT_EQ(MembersOf(first), rest);
  EXPECT_NE(std::find(rest.begin(), rest.end(), TopOf(first)), rest.end()) << TopOf(first);

  // A member of the other stack leaves that stack.
  ASSERT_EQ(stack->RemoveFile(File(files[6])), S_OK) << ErrorText();
  EXPECT_EQ(MembersOf(second), Sorted({files[4], files[5]}));

  // The rows are shown to be there first, so the 0 after the removal cannot come from a query that
  // never finds any.
  ASSERT_GT(StoredRows(first), 0);
  // Five members are left, 1, 2, 3, 8 and 9. Taking four away would leave files[9] alone, and the
  // whole stack goes.
  ASSERT_EQ(stack->RemoveFiles(Files({files[1], files[2], files[3], files[8]})), S_OK) << ErrorText();
  EXPECT_EQ(StoredRows(first), 0) << "a stack of one is none";
  _com_ptr_t<IRKStack> gone;
  ASSERT_EQ(File(files[9])->Stack(&gone), S_OK);
  EXPECT_EQ(gone, nullptr);

  // The deleted stack answers Nothing, empty, False.
  EXPECT_EQ(TopOf(first), 0u);
  _com_ptr_t<IFiles> set;
  ASSERT_EQ(stack->Files(&set), S_OK);
  // Both no set and a set without files are accepted. The count stays at -1 when there is no set,
  // so the check below looks at the pointer first.
  LONG count = -1;
  if (set) ASSERT_EQ(set->get_Count(&count), S_OK);
  EXPECT_TRUE(set == nullptr || count == 0) << count;
  // 5 here and 7 below differ from the expected answers, so an out argument that the call leaves
  // unwritten is noticed.
  VARIANT_BOOL flag = 5;
  ASSERT_EQ(stack->get_Expanded(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  ULONG color = 7;
  ASSERT_EQ(stack->GetColor(&color, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(color, 0u);
}

TEST_F(StackObject, StateAndColourRoundTrip) {
  _com_ptr_t<IRKStack> stack = Stack(first);
  VARIANT_BOOL flag = 5;
  ULONG color = 7;
  // GetColor succeeds whether or not a colour is set: the flag tells the two apart, and without a
  // colour the value is written as 0.
  ASSERT_EQ(stack->GetColor(&color, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(color, 0u);
  // A system colour's value is stored as it is.
  for (const ULONG given : {0x00336699ul, 0x80000005ul}) {
    // The second value has its highest bit set, beyond the range of a signed 32-bit number, and
    // must come back unchanged. It also replaces the first colour without a RemoveColor in
    // between.
    ASSERT_EQ(stack->SetColor(given), S_OK);
    ASSERT_EQ(stack->GetColor(&color, &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    EXPECT_EQ(color, given);
  }
  // The flag is still True from the loop, so a False here was written by this call.
  EXPECT_EQ(Stack(second)->GetColor(&color, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE) << "the other stack keeps none";
  ASSERT_EQ(stack->RemoveColor(), S_OK);
  ASSERT_EQ(stack->GetColor(&color, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(color, 0u);

  // VARIANT_TRUE is -1. The plain 1 is taken as expanded too, and get_Expanded answers -1 for it.
  for (const VARIANT_BOOL state : {VARIANT_TRUE, VARIANT_FALSE, static_cast<VARIANT_BOOL>(1)}) {
    ASSERT_EQ(stack->put_Expanded(state), S_OK);
    ASSERT_EQ(stack->get_Expanded(&flag), S_OK);
    EXPECT_EQ(flag, state != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE) << state;
    EXPECT_EQ(Relations().StackIsExpanded(first, eRelationStack), state != VARIANT_FALSE);
  }

  // Neither out pointer of GetColor may be missing.
  filescripttest::ExpectPointersRefused(
      {
          {"GetColor Result", [&](void* p) { return stack->GetColor(&color, static_cast<VARIANT_BOOL*>(p)); }},
          {"GetColor Color", [&](void* p) { return stack->GetColor(static_cast<ULONG*>(p), &flag); }},
          {"Top", [&](void* p) { return stack->get_Top(static_cast<IFile**>(p)); }},
          {"Files", [&](void* p) { return stack->Files(static_cast<IFiles**>(p)); }},
          {"Expanded", [&](void* p) { return stack->get_Expanded(static_cast<VARIANT_BOOL*>(p)); }},
          {"Top put", [&](void* p) { return stack->put_Top(static_cast<IFile*>(p)); }, false},
          {"AddFile", [&](void* p) { return stack->AddFile(static_cast<IFile*>(p)); }, false},
          {"AddFiles", [&](void* p) { return stack->AddFiles(static_cast<IFiles*>(p)); }, false},
          {"RemoveFile", [&](void* p) { return stack->RemoveFile(static_cast<IFile*>(p)); }, false},
          {"RemoveFiles", [&](void* p) { return stack->RemoveFiles(static_cast<IFiles*>(p)); }, false},
      },
      IID_IRKStack);
}

TEST_F(StackObject, OnAReadOnlyDatabaseNothingChanges) {
  // Colour and state are settled while the database can still be written; the checks after the
  // refused calls compare with them.
  ASSERT_TRUE(Relations().StackSetColor(first, eRelationStack, 0x112233));
  const bool expanded = Relations().StackIsExpanded(first, eRelationStack);
  // The ids from SetUp are used again after the reopening, so Open has to bring back the same
  // database.
  ASSERT_EQ(Engine().Close(nullptr, 0), 10001u);
  ASSERT_EQ(Open(true), 10001u);
  _com_ptr_t<IRKStack> stack = Stack(first);
  // Each call would change something if it were let through: files[9] is no member, files[1] is
  // one, files[3] is not the top, and the state is set to its opposite. A call without effect
  // would prove nothing in the checks that follow.
  const struct {
    const char* member;
    std::function<HRESULT()> call;
  } changes[] = {
      {"Top put", [&] { return stack->put_Top(File(files[3])); }},
      {"AddFile", [&] { return stack->AddFile(File(files[9])); }},
      {"AddFiles", [&] { return stack->AddFiles(Files({files[9]})); }},
      {"RemoveFile", [&] { return stack->RemoveFile(File(files[1])); }},
      {"RemoveFiles", [&] { return stack->RemoveFiles(Files({files[1]})); }},
      {"Expanded put", [&] { return stack->put_Expanded(expanded ? VARIANT_FALSE : VARIANT_TRUE); }},
      {"SetColor", [&] { return stack->SetColor(0x445566); }},
      {"RemoveColor", [&] { return stack->RemoveColor(); }},
  };
  for (const auto& c : changes) {
    EXPECT_EQ(c.call(), E_FAIL) << c.member;
    EXPECT_EQ(ErrorText().rfind("[45010] '", 0), 0u) << c.member;
  }
  EXPECT_EQ(TopOf(first), files[0]);
  EXPECT_EQ(MembersOf(first), Sorted({files[0], files[1], files[2], files[3]}));
  VARIANT_BOOL flag = 5;
  ULONG color = 0;
  ASSERT_EQ(stack->get_Expanded(&flag), S_OK);
  EXPECT_EQ(flag, expanded ? VARIANT_TRUE : VARIANT_FALSE);
  ASSERT_EQ(stack->GetColor(&color, &flag), S_OK);
  EXPECT_EQ(color, 0x112233u);
  // A File object where Files is wanted is no object of the right class.
  _com_ptr_t<IFile> file = File(files[1]);
  // With the database writable again, the refusal below is due to the object's class and not to
  // the read-only state.
  Engine().Close(nullptr, 0);
  ASSERT_EQ(Open(false), 10001u);
  // The thread's error information is emptied first, so whatever the last check finds can only
  // come from AddFiles.
  SetErrorInfo(0, nullptr);
  // Unlike the refusals above, which give E_FAIL with a text, this one gives E_POINTER and leaves
  // no error information.
  EXPECT_EQ(stack->AddFiles(reinterpret_cast<IFiles*>(file.GetInterfacePtr())), E_POINTER);
  EXPECT_FALSE(filescripttest::TakeThreadError().present);
}

}  // namespace
