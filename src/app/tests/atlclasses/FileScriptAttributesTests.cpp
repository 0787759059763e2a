// The File object's attribute members on a real database, and a Basic
// script that walks a file's attribute data through the scripting engine.
#include <gtest/gtest.h>

#include <string>

#include "com/TypeInfo.h"
#include "script/ScriptEngine.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/tests/atlclasses/AttributeCatalogue.h"

namespace {

using attributetest::LastCode;

// Checks the File object's attribute members against the stored rows, then reads the same kind of
// data from a Basic script. Written saves an item through the item interface and Titles reads the
// tables back by SQL, so what the members report is compared with what the database holds. The
// first test is one long sequence: its expected rows depend on the deletions before them, and it
// ends on a read-only database. The second gives the application object to a script engine and
// compares the text the script printed, so both objects must exist before the engine runs.
class FileAttributes : public attributetest::Catalogue {
 protected:
  // An item of the file set for the file, written with the title; its instance.
  ULONGLONG Written(UINT file, const char16_t* title) {
    _com_ptr_t<IRKAttributeItem> item = NewFileItem(file);
    // EXPECT and not ASSERT: a gtest ASSERT needs a function that returns void, and this one
    // returns the instance.
    EXPECT_EQ(ValueOf(item, u"Title")->put_Value(VARIANT(title)), S_OK);
    VARIANT_BOOL written = VARIANT_FALSE;
    EXPECT_EQ(item->WriteBack(&written), S_OK);
    return InstanceOf(item);
  }
  // One "file|instance|title" line per stored Title, for instance "1|2|One b". The ORDER BY makes
  // the whole text comparable as one string.
  std::string Titles() {
    return Rows("SELECT d.obj_oid, d.inst_oid, d.val FROM vxsdb_data d JOIN vxsdb_attribute a ON a.oid = "
                "d.attribute_oid WHERE a.name = 'Title' ORDER BY d.obj_oid, d.inst_oid");
  }
};

TEST_F(FileAttributes, AFilesItemsAreItsOwnAndGoOneByOneOrAllOfASet) {
  EXPECT_EQ(Written(1, u"One a"), 1u);
  EXPECT_EQ(Written(1, u"One b"), 2u);
  EXPECT_EQ(Written(2, u"Two a"), 1u) << "instance ids count per file";
  // This item lies under no file (obj_oid 0). It is the row that must still be counted once the
  // file deletions are done.
  Person(u"Ann");

  _com_ptr_t<IRKAttributeItems> items;
  LONG count = 0;
  ASSERT_EQ(File(1)->AttributeData(apptest::Bstr(u"Archive"), &items), S_OK);
  ASSERT_EQ(items->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(File(1)->AttributeData(apptest::Bstr(u"People"), &items), S_OK) << "a global set: its items lie under no file";
  ASSERT_EQ(items->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(File(1)->AttributeData(apptest::Bstr(u"Nowhere"), &items), E_FAIL);
  EXPECT_EQ(LastCode(), 45600u);
  _com_ptr_t<IRKAttributeItem> item;
  EXPECT_EQ(File(1)->AttributeCreateItem(apptest::Bstr(u"People"), &item), E_FAIL);
  EXPECT_EQ(LastCode(), 45600u);

  // An item of file 1 deleted through file 2 deletes file 2's instance of that id.
  ASSERT_EQ(File(1)->AttributeData(apptest::Bstr(u"Archive"), &items), S_OK);
  // Items count from 1. The variant keeps the item "One a" of file 1, instance 1, for both
  // deletions below.
  VARIANT first;
  ASSERT_EQ(items->Item(VARIANT(LONG(1)), &first), S_OK);
  VARIANT_BOOL deleted = VARIANT_FALSE;
  ASSERT_EQ(File(2)->AttributeDeleteItem(attributetest::As<IRKAttributeItem>(first), &deleted), S_OK);
  EXPECT_EQ(deleted, VARIANT_TRUE);
  EXPECT_EQ(Titles(), "1|1|One a\n1|2|One b\n");
  // The same item, now through its own file: instance 1 of file 1 goes and "One b" stays.
  ASSERT_EQ(File(1)->AttributeDeleteItem(attributetest::As<IRKAttributeItem>(first), &deleted), S_OK);
  EXPECT_EQ(Titles(), "1|2|One b\n");

  // A row of another file in the same set, to show that clearing the set for file 1 leaves file 3
  // alone.
  Written(3, u"Three a");
  ASSERT_EQ(File(1)->AttributeDeleteItems(apptest::Bstr(u"Archive"), &deleted), S_OK);
  EXPECT_EQ(deleted, VARIANT_TRUE);
  EXPECT_EQ(Titles(), "3|1|Three a\n");
  EXPECT_EQ(File(3)->AttributeDeleteItems(apptest::Bstr(u"People"), &deleted), E_FAIL);
  EXPECT_EQ(LastCode(), 45600u);
  EXPECT_EQ(Rows("SELECT count(*) FROM vxsdb_data WHERE obj_oid = 0"), "1\n");

  // From here on the database is read-only. Creating and both ways of deleting must fail with
  // 45010, and the last Titles shows that the refused calls changed nothing.
  ASSERT_EQ(Reopen(true), 10001u);
  EXPECT_EQ(File(3)->AttributeCreateItem(apptest::Bstr(u"Archive"), &item), E_FAIL);
  EXPECT_EQ(LastCode(), 45010u);
  ASSERT_EQ(File(3)->AttributeData(apptest::Bstr(u"Archive"), &items), S_OK) << "reading needs no write access";
  ASSERT_EQ(items->Item(VARIANT(LONG(1)), &first), S_OK);
  EXPECT_EQ(File(3)->AttributeDeleteItem(attributetest::As<IRKAttributeItem>(first), &deleted), E_FAIL);
  EXPECT_EQ(LastCode(), 45010u);
  EXPECT_EQ(File(3)->AttributeDeleteItems(apptest::Bstr(u"Archive"), &deleted), E_FAIL);
  EXPECT_EQ(LastCode(), 45010u);
  EXPECT_EQ(Titles(), "3|1|Three a\n");
}

// What the script prints; its errors.
class FileAttributesScriptHost : public plat::script::IScriptHost {
 public:
  // Text is appended exactly as it arrives, so the "\r\n" in the expected text has to come from
  // the engine.
  void OnDebugText(const CString& text) override { printed += plat::ToUtf8(text.GetString()); }
  void OnError(const plat::script::ScriptErrorInfo& error) override {
    errors += std::to_string(error.number) + " line " + std::to_string(error.line) + ": " +
              plat::ToUtf8(error.text.GetString()) + "\n";
  }
  std::string printed, errors;
};

TEST_F(FileAttributes, ABasicScriptWalksAFilesAttributeDataAndPrintsEveryValue) {
  _com_ptr_t<IRKAttributeItem> ann = Person(u"Ann");
  _com_ptr_t<IRKAttributeItem> item = NewFileItem(3);
  ASSERT_EQ(ValueOf(item, u"Title")->put_Value(VARIANT(u"Harbour")), S_OK);
  ASSERT_EQ(ValueOf(item, u"Count")->put_Value(VARIANT(LONG(42))), S_OK);
  ASSERT_EQ(ValueOf(item, u"Ratio")->put_Value(VARIANT(0.0000001)), S_OK);
  ASSERT_EQ(ValueOf(item, u"Person")->put_Reference(ann), S_OK);
  VARIANT_BOOL written = VARIANT_FALSE;
  ASSERT_EQ(item->WriteBack(&written), S_OK);
  ASSERT_EQ(written, VARIANT_TRUE);
  Written(3, u"Second");

  m_app.CreateApplicationObjectForTesting();
  m_app.CreateDatabaseObjectForTesting();
  ASSERT_NE(m_app.GetApplicationObject(), nullptr);
  _com_ptr_t<ITypeLib> library;
  ASSERT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &library), S_OK);
  // Declared outside the block because the engine holds its address and the test reads the
  // collected text after the engine is gone.
  FileAttributesScriptHost host;
  {
    // The block ends the engine's life before the application object it was given is released.
    plat::script::Engine engine(&host);
    engine.SetTypeLibrary(library);
    engine.SetApplicationClass(static_cast<IApplication*>(m_app.GetApplicationObject()));
    const CString source(
        u"Option Explicit\r\n"
        u"Sub Main\r\n"
        u"  Dim item As RKAttributeItem, value As RKAttributeValue\r\n"
        u"  For Each item In Database.GetFile(3).AttributeData(\"Archive\")\r\n"
        u"    Debug.Print \"#\" & item.Instance\r\n"
        u"    For Each value In item.Values\r\n"
        u"      Debug.Print value.Attribute.Name & \"=\" & value.FormattedValue\r\n"
        u"    Next\r\n"
        u"  Next\r\n"
        u"End Sub\r\n");
    EXPECT_EQ(engine.RunText(source, u"C:\\attributes.bas"), S_OK) << host.errors;
  }
  m_app.ReleaseApplicationObjectForTesting();

  // The display texts are the store's (in the user's locale); the reference shows the name it points at.
  auto shown = [&](const char16_t* attribute, const char16_t* text) {
    // Builds a value from its stored text and lets the store format it, so the expected line
    // follows the user's locale: Ratio, put as 0.0000001, goes in as "1e-07".
    const UINT id = AttributeId(m_archive, attribute);
    const VXSimpleDB::SValue value(id, text, 0, DB().GetAttribute(id)->dtype);
    return plat::ToUtf8(attribute) + "=" + plat::ToUtf8(DB().DataFormat(value, nullptr, true).GetString()) + "\r\n";
  };
  // The second item was given a title and nothing else, so the script must list no Count, Ratio or
  // Person line under "#2".
  const std::string expected = "#1\r\nTitle=Harbour\r\n" + shown(u"Count", u"42") + shown(u"Ratio", u"1e-07") +
                               "Person=Ann\r\n#2\r\nTitle=Second\r\n";
  EXPECT_EQ(host.printed, expected);
  EXPECT_EQ(host.errors, "");
}

}  // namespace
