// The buddy files of a scanned JPEG by a buddy definition of the engine: a
// second picture in the database and an XMP sidecar outside it, kept as
// they were when the list was made; the look-up by position and the loop
// over an empty list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/catalog/RKRelationManager.h"
#include "src/app/atlclasses/BuddyFile.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "win32/TextConv.h"

namespace {

// Sets up one buddy relation over three files that share the stem shot and compares the list from
// File(master)->BuddyFiles with what is on disk and in the catalogue. SetUp writes the files
// before Build, since the ids read at its end come from the built catalogue, and adds the
// definition before a test asks for a list. The helpers turn a list into pairs of path and id,
// with id 0 for a buddy that has no file object, so that a whole list can be compared at once.
class BuddyFileObjects : public filescripttest::Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    // A failed ASSERT in the base SetUp leaves that function alone, so the check is needed to stop
    // here as well.
    if (HasFatalFailure()) return;
    WriteJpeg("buddy/shot.jpg");
    WriteJpeg("buddy/shot-1.jpg");
    Write("buddy/shot.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    Build(false);
    if (HasFatalFailure()) return;
    SRelationDef def;
    // For the master shot.jpg the second pattern takes shot-1.jpg and shot.xmp, since {name}
    // stands for shot, the name without its extension.
    def.Name = u"Sidecars";
    def.Type = eRelationBuddy;
    def.MasterPattern = u"^shot\\.jpg$";
    // The master's own name would match a looser pattern.
    def.VersionPattern = u"^{name}(-1\\.jpg|\\.xmp)$";
    def.SearchScope = 4;
    def.Flags = SRelationDef::eFlagEnabled;
    ASSERT_TRUE(Engine().RelationManager().AddDef(def));
    master = Id(u"buddy\\shot.jpg");
    catalogued = Id(u"buddy\\shot-1.jpg");
  }
  static std::u16string NameOf(IBuddyFile* buddy) {
    BSTR name = nullptr;
    EXPECT_EQ(buddy->get_FileName(&name), S_OK);
    return filescripttest::Take(name);
  }
  static UINT FileIdOf(IBuddyFile* buddy) {
    _com_ptr_t<IFile> file;
    EXPECT_EQ(buddy->get_File(&file), S_OK);
    // get_File answers S_OK with a null pointer for a buddy outside the database, which is told
    // here as 0.
    if (file == nullptr) return 0;
    CFileScript* object = nullptr;
    EXPECT_EQ(RKGetScriptObject(file.GetInterfacePtr(), IID_IFile, &object), S_OK);
    return object ? object->FileId() : 0;
  }
  // Each entry as its path and file id, in the list's order, by enumeration.
  static std::vector<std::pair<std::u16string, UINT>> Entries(IBuddyFiles* list) {
    _com_ptr_t<IUnknown> unknown;
    EXPECT_EQ(list->__NewEnum(&unknown), S_OK);
    _com_ptr_t<IEnumVARIANT> items;
    EXPECT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)), S_OK);
    std::vector<std::pair<std::u16string, UINT>> entries;
    VARIANT item;
    ULONG fetched = 0;
    while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      _com_ptr_t<IBuddyFile> buddy;
      EXPECT_EQ(item.pdispVal->QueryInterface(IID_IBuddyFile, reinterpret_cast<void**>(&buddy)), S_OK);
      entries.emplace_back(NameOf(buddy), FileIdOf(buddy));
    }
    return entries;
  }

  UINT master = 0, catalogued = 0;
};

TEST_F(BuddyFileObjects, ThePictureInTheDatabaseAndTheSidecarOutsideIt) {
  _com_ptr_t<IBuddyFiles> list;
  ASSERT_EQ(File(master)->BuddyFiles(&list), S_OK);
  ASSERT_NE(list, nullptr);
  auto entries = Entries(list);
  // The test does not rest on the order of enumeration. Sorted, shot-1.jpg comes before shot.xmp
  // because '-' (0x2D) is less than '.' (0x2E), and the expected pairs are written in that order.
  std::sort(entries.begin(), entries.end());
  const std::u16string sidecar(Win(u"buddy\\shot.xmp").GetString());
  const std::vector<std::pair<std::u16string, UINT>> expected = {
      {std::u16string(Win(u"buddy\\shot-1.jpg").GetString()), catalogued}, {sidecar, 0}};
  EXPECT_EQ(entries, expected);

  // The list keeps what it found: the sidecar renamed on disk stays as it was.
  std::filesystem::rename(Posix("buddy/shot.xmp"), Posix("buddy/renamed.xmp"));
  auto again = Entries(list);
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, expected);
  _com_ptr_t<IBuddyFiles> fresh;
  ASSERT_EQ(File(master)->BuddyFiles(&fresh), S_OK);
  LONG count = 0;
  ASSERT_EQ(fresh->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1) << "a new list finds the renamed sidecar no longer";

  ASSERT_EQ(list->get_Count(&count), S_OK);
  ASSERT_EQ(count, 2);
  VARIANT item;
  // Clears what earlier calls may have left, so that the last check speaks for the calls from here
  // on.
  SetErrorInfo(0, nullptr);
  ASSERT_EQ(list->Item(_variant_t(u"1"), &item), S_OK) << "a position given as a text";
  _com_ptr_t<IBuddyFile> first;
  ASSERT_EQ(item.pdispVal->QueryInterface(IID_IBuddyFile, reinterpret_cast<void**>(&first)), S_OK);
  EXPECT_EQ(NameOf(first), Entries(list).front().first);
  // Positions count from 1, so with two entries 0 and 3 lie just outside. A refused one still sets
  // the variant, to an object type with a null pointer.
  for (const LONG position : {LONG(0), LONG(3)}) {
    EXPECT_EQ(list->Item(_variant_t(position), &item), E_INVALIDARG) << position;
    EXPECT_EQ(item.vt, VT_DISPATCH);
    EXPECT_EQ(item.pdispVal, nullptr);
  }
  EXPECT_EQ(list->Item(_variant_t(u"x"), &item), E_INVALIDARG);
  EXPECT_FALSE(filescripttest::TakeThreadError().present);
}

TEST_F(BuddyFileObjects, AFileWithoutBuddiesGivesAnEmptyList) {
  _com_ptr_t<IBuddyFiles> list;
  ASSERT_EQ(File(Id(u"batch\\IMG_001.jpg"))->BuddyFiles(&list), S_OK);
  // Starts at a value no count can have, so the 0 below must have been written by the call.
  LONG count = -1;
  ASSERT_EQ(list->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(Entries(list).empty());

  _com_ptr_t<IBuddyFile> empty;
  // A buddy object with nothing behind it will do, as the out pointers are all that is tried on
  // it.
  empty.Attach(RKNewScriptObject<CBuddyFile>());
  filescripttest::ExpectPointersRefused(
      {
          {"FileName", [&](void* p) { return empty->get_FileName(static_cast<BSTR*>(p)); }},
          {"File", [&](void* p) { return empty->get_File(static_cast<IFile**>(p)); }},
      },
      IID_IBuddyFile);
  filescripttest::ExpectPointersRefused(
      {
          {"Count", [&](void* p) { return list->get_Count(static_cast<LONG*>(p)); }},
          {"Item", [&](void* p) { return list->Item(_variant_t(LONG(1)), static_cast<VARIANT*>(p)); }},
          {"__NewEnum", [&](void* p) { return list->__NewEnum(static_cast<IUnknown**>(p)); }},
      },
      IID_IBuddyFiles);
}

}  // namespace
