// The File object's Versions and Masters on scanned files with version
// definitions of the engine: a version found by two definitions listed once
// for each in the definitions' sequence, a disabled definition's link left
// out, a manual link, the linked files' paths taken when the list was made,
// and a definition deleted afterwards giving the empty name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/catalog/RKRelationManager.h"
#include "src/app/atlclasses/RelationLink.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "win32/TextConv.h"

namespace {

// Writes links between four scanned files straight into the rel_rel table and checks the lists
// that a File object's Versions and Masters make of them. One file is the master in all four rows:
// two definitions lead to the same version, one link is manual and one belongs to a disabled
// definition. Entries walks a list by enumerator and by position, and Read turns each link into a
// plain Entry, so that whole lists can be compared. The definitions have to be added before the
// rows, which carry their ids.
class RelationLinkObjects : public filescripttest::Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    if (HasFatalFailure()) return;
    Build(false);
    if (HasFatalFailure()) return;
    master = Id(u"named\\holiday.2026.jpg");
    version = Id(u"v1.0\\shot.jpg");
    manual = Id(u"named\\plain.png");
    hidden = Id(u"named\\README.jpg");
    // Made out of their sequence: the lists follow the sequence.
    crops = AddDef(u"Crops", 20, true);
    edits = AddDef(u"Edits", 10, true);
    handMade = AddDef(u"By hand", 30, true);
    // Its sequence 5 is the lowest, so this link would head the list if the disabled definition
    // were not left out.
    disabled = AddDef(u"Old", 5, false);
    // Each row gives the master, the linked file and the definition, and ends with the manual
    // flag, which is 1 only for the third. The patterns in AddDef ask for names ending in
    // -edit.jpg, which none of the four files has, so the links rest on these rows alone.
    CString rows;
    rows.Format(
        u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (%u,%u,%u,20,0),(%u,%u,%u,20,0),(%u,%u,%u,20,1),"
        u"(%u,%u,%u,20,0)",
        master, version, crops, master, version, edits, master, manual, handMade, master, hidden, disabled);
    ASSERT_EQ(Engine().DB().Execute(rows), 0);
  }
  // Hands back the id found in def.Oid after the relation manager's AddDef; the rows and DeleteDef
  // name a definition by it. EXPECT is used because ASSERT cannot stand in a function that returns
  // a value.
  UINT AddDef(const char16_t* name, int seq, bool enabled) {
    SRelationDef def;
    def.Name = name;
    def.Type = eRelationVersion;
    def.Seq = seq;
    def.MasterPattern = u"\\.jpg$";
    def.VersionPattern = u"^{name}-edit\\.jpg$";
    def.Flags = enabled ? SRelationDef::eFlagEnabled : 0;
    EXPECT_TRUE(Engine().RelationManager().AddDef(def)) << plat::ToUtf8(name);
    return def.Oid;
  }
  // The defaults are also what a link without content answers, so such a link can be compared with
  // Entry{}.
  struct Entry {
    std::u16string fileName;
    UINT file = 0;
    std::u16string definition;
    bool manual = false;
    bool operator==(const Entry&) const = default;
  };
  static Entry Read(IRelationLink* link) {
    Entry entry;
    BSTR text = nullptr;
    EXPECT_EQ(link->get_FileName(&text), S_OK);
    entry.fileName = filescripttest::Take(text);
    _com_ptr_t<IFile> file;
    EXPECT_EQ(link->get_File(&file), S_OK);
    CFileScript* object = nullptr;
    // A link may have no file: get_File then still succeeds with a null pointer, and the entry's
    // file id becomes 0.
    if (file) EXPECT_EQ(RKGetScriptObject(file.GetInterfacePtr(), IID_IFile, &object), S_OK);
    entry.file = object ? object->FileId() : 0;
    EXPECT_EQ(link->get_RelationDefinitionName(&text), S_OK);
    entry.definition = filescripttest::Take(text);
    VARIANT_BOOL flag = 5;
    EXPECT_EQ(link->get_IsManual(&flag), S_OK);
    entry.manual = flag == VARIANT_TRUE;
    return entry;
  }
  // The entries in the list's order, by enumeration and by position alike.
  static std::vector<Entry> Entries(IRelationLinks* list) {
    _com_ptr_t<IUnknown> unknown;
    EXPECT_EQ(list->__NewEnum(&unknown), S_OK);
    _com_ptr_t<IEnumVARIANT> items;
    EXPECT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)), S_OK);
    std::vector<Entry> entries;
    VARIANT item;
    ULONG fetched = 0;
    // The loop ends at the first Next that does not bring exactly one item, so an empty list gives
    // no entries and must then report a count of 0.
    while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      _com_ptr_t<IRelationLink> link;
      EXPECT_EQ(item.pdispVal->QueryInterface(IID_IRelationLink, reinterpret_cast<void**>(&link)), S_OK);
      entries.push_back(Read(link));
    }
    LONG count = -1;
    EXPECT_EQ(list->get_Count(&count), S_OK);
    EXPECT_EQ(count, static_cast<LONG>(entries.size()));
    for (LONG position = 1; position <= count; ++position) {
      EXPECT_EQ(list->Item(_variant_t(position), &item), S_OK);
      _com_ptr_t<IRelationLink> link;
      EXPECT_EQ(item.pdispVal->QueryInterface(IID_IRelationLink, reinterpret_cast<void**>(&link)), S_OK);
      // Positions count from 1 and the vector from 0, so position 1 is compared with entries[0].
      EXPECT_TRUE(Read(link) == entries[static_cast<size_t>(position) - 1]) << position;
    }
    // Both neighbours of the valid range are refused: 0 and 4 for three links, 0 and 1 for an
    // empty list. After a list with links, item still holds the last one, so the null check shows
    // that a failing Item clears it.
    for (const LONG outside : {LONG(0), count + 1}) {
      EXPECT_EQ(list->Item(_variant_t(outside), &item), E_INVALIDARG) << outside;
      EXPECT_EQ(item.pdispVal, nullptr);
    }
    return entries;
  }
  std::u16string PathOf(const std::u16string& relative) const { return Win(relative).GetString(); }

  UINT master = 0, version = 0, manual = 0, hidden = 0;
  UINT crops = 0, edits = 0, handMade = 0, disabled = 0;
};

TEST_F(RelationLinkObjects, VersionsInTheDefinitionsSequenceWithTheFilesPaths) {
  _com_ptr_t<IRelationLinks> versions;
  ASSERT_EQ(File(master)->Versions(&versions), S_OK);
  const std::u16string shot = PathOf(u"v1.0\\shot.jpg");
  // The order follows the sequences 10, 20 and 30, although the row for Crops was written before
  // the one for Edits. The same version appears twice, once for each definition, and README.jpg is
  // absent because its definition is disabled.
  const std::vector<Entry> expected = {
      {shot, version, u"Edits", false},
      {shot, version, u"Crops", false},
      {PathOf(u"named\\plain.png"), manual, u"By hand", true},
  };
  EXPECT_TRUE(Entries(versions) == expected);

  _com_ptr_t<IRelationLinks> masters;
  ASSERT_EQ(File(version)->Masters(&masters), S_OK);
  const std::u16string holiday = PathOf(u"named\\holiday.2026.jpg");
  // The same two rows read from the other end: the master appears once for each definition, again
  // with Edits before Crops.
  EXPECT_TRUE(Entries(masters) == (std::vector<Entry>{{holiday, master, u"Edits", false},
                                                      {holiday, master, u"Crops", false}}));

  // The list keeps its links; the definition's name is read at the call.
  ASSERT_TRUE(Engine().RelationManager().DeleteDef(handMade));
  const std::vector<Entry> after = Entries(versions);
  ASSERT_EQ(after.size(), 3u);
  // Index 2 is the manual link, last by its sequence 30. Its definition is gone, so the name is
  // empty, yet the link and its path remain.
  EXPECT_EQ(after[2].definition, u"");
  EXPECT_EQ(after[2].fileName, PathOf(u"named\\plain.png"));
}

TEST_F(RelationLinkObjects, AFileThatIsNoMasterHasNoVersions) {
  _com_ptr_t<IRelationLinks> versions;
  // In the rows this file is only ever the linked one and the other only the master. Asked the
  // wrong way round, both calls succeed and give an empty list, not a null pointer, since Entries
  // calls into it.
  ASSERT_EQ(File(version)->Versions(&versions), S_OK);
  EXPECT_TRUE(Entries(versions).empty());
  _com_ptr_t<IRelationLinks> masters;
  ASSERT_EQ(File(master)->Masters(&masters), S_OK);
  EXPECT_TRUE(Entries(masters).empty());

  // A link made without arguments belongs to no row; its getters still succeed, with empty names,
  // no file and False.
  _com_ptr_t<IRelationLink> empty;
  empty.Attach(RKNewScriptObject<CRelationLink>());
  EXPECT_TRUE(Read(empty) == Entry{});
  // The calls take a void pointer so that getters with different out types fit into one table; the
  // cast in each has to name the type that its getter writes.
  filescripttest::ExpectPointersRefused(
      {
          {"FileName", [&](void* p) { return empty->get_FileName(static_cast<BSTR*>(p)); }},
          {"File", [&](void* p) { return empty->get_File(static_cast<IFile**>(p)); }},
          {"RelationDefinitionName", [&](void* p) { return empty->get_RelationDefinitionName(static_cast<BSTR*>(p)); }},
          {"IsManual", [&](void* p) { return empty->get_IsManual(static_cast<VARIANT_BOOL*>(p)); }},
      },
      IID_IRelationLink);
  filescripttest::ExpectPointersRefused(
      {
          {"Count", [&](void* p) { return versions->get_Count(static_cast<LONG*>(p)); }},
          {"Item", [&](void* p) { return versions->Item(_variant_t(LONG(1)), static_cast<VARIANT*>(p)); }},
          {"__NewEnum", [&](void* p) { return versions->__NewEnum(static_cast<IUnknown**>(p)); }},
      },
      IID_IRelationLinks);
}

}  // namespace
