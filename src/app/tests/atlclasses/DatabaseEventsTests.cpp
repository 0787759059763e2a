// The database's events: _IDatabaseEvents as the library describes it (every
// event with its id, parameters and help in member order); the bridge from
// the engine's change events over a real catalogue, one table of engine
// events and what the sinks hear (the existence checks, the moves, the
// second-number file, the attribute events, the codes that fire nothing),
// each argument object let go once the event was delivered; and the sinks
// among themselves: one argument object for all, valid for each, a sink
// that unadvises itself, throws or fails leaving the next called.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/OrvidaModule.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/atlclasses/DatabaseCatalogue.h"
#include "src/app/tests/atlclasses/DatabaseEventsSupport.h"

namespace {

// Checks the event interface's type description against a table, then hands made-up engine events
// to a Database object and compares what its sinks noted. Raise wraps an event in an application
// record and calls OnAppEvent directly, so no queue, view or main frame takes part. The tests read
// a sink straight after Raise, without pumping messages, so they rely on the sinks being called
// before OnAppEvent returns. A sink has to be advised before the event is raised. The tests that
// watch object lifetimes compare the module's lock count with a value taken once the sink is
// advised.
class DatabaseEvents : public databasetest::Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    // Attach takes over the reference that comes with the new object and adds none, so the reset
    // in TearDown gives back the fixture's only one.
    m_database.Attach(RKNewScriptObject<CDatabase>());
  }
  void TearDown() override {
    // The object is let go while the catalogue it was made over still stands; the base class takes
    // that down next. The sinks and their connections are locals of the test bodies and have gone
    // by now.
    m_database = nullptr;
    Catalogue::TearDown();
  }
  // The engine's event as the database view hands it on.
  void Raise(UINT group, UINT code, UINT n1, UINT n2 = 0, const char16_t* text = u"") {
    // Event and record live on this stack frame, and the record holds only a pointer to the event.
    // This works as long as the receiver is done with both when OnAppEvent returns.
    VXEvent engineEvent(SEventID{group, code}, n1, n2, text, nullptr, nullptr, 100, 0);
    SAppEvent record(eAppEventEngine, 0, 0);
    record.m_pEvent = &engineEvent;
    m_database->OnAppEvent(record);
  }

  _com_ptr_t<CDatabase> m_database;
};

// The type information is read in two ways: GetFuncDesc by position, GetNames and GetDocumentation
// by member id. A row therefore has to be right in its place as well as in its id: position 2 must
// hold id 10, FileAdded.
TEST(DatabaseEventsLibrary, TheEventInterfaceHoldsEveryEventInOrderWithItsParametersAndHelp) {
  struct Event {
    MEMBERID id;
    std::vector<std::u16string> names;  // the event's, then its parameters'
    // One entry per parameter, so one fewer than the names: FileMoved has three names and two
    // kinds. File, Folder and Category parameters all appear as VT_USERDEFINED, so it is the
    // parameter's name that tells them apart here.
    std::vector<VARTYPE> kinds;
    const char16_t* help;
  };
  // The rows stand in member order, because the loop below uses a row's index as the function's
  // index. The ids have gaps (2 is followed by 10, 60 by 71) and cannot serve as positions. A new
  // event needs its row at the same place as in the library.
  const Event events[] = {
      {1, {u"Open"}, {}, u"This event is fired after the database has been opened"},
      {2, {u"Close"}, {}, u"This event is fired when the database is about to closed"},
      {10, {u"FileAdded", u"File"}, {VT_USERDEFINED}, u"A file has been added"},
      {11, {u"FileUpdated", u"File"}, {VT_USERDEFINED}, u"A file has been updated"},
      {12, {u"FileRemoved", u"OID"}, {VT_UI8}, u"A file has been deleted"},
      {13, {u"FileRenamed", u"File", u"OldName"}, {VT_USERDEFINED, VT_BSTR}, u"A file has been renamed"},
      {14, {u"FileMoved", u"File", u"NewFolder"}, {VT_USERDEFINED, VT_USERDEFINED}, u"A file has been moved"},
      {15, {u"FileTransformsChanged", u"File"}, {VT_USERDEFINED}, u"A file has been transformed"},
      {20, {u"CategoryAdded", u"Category"}, {VT_USERDEFINED}, u"A category has been added"},
      {21, {u"CategoryUpdated", u"Category", u"Flags"}, {VT_USERDEFINED, VT_UI4},
       u"A category has been updated. The 'Flags' parameter contains an ORed list from the RKCategoryUpdatedFlags "
       u"enumeration"},
      {22, {u"CategoryDeleted", u"OID"}, {VT_UI8}, u"A category has been deleted"},
      {23, {u"CategoryMoved", u"Category", u"NewParent"}, {VT_USERDEFINED, VT_USERDEFINED},
       u"A category has been moved to a new parent. The parent may be nothing if the category is now a child "
       u"category of @All"},
      {30, {u"FolderAdded", u"Folder"}, {VT_USERDEFINED}, u"A folder has been added"},
      {31, {u"FolderUpdated", u"Folder"}, {VT_USERDEFINED}, u"A folder has been updated"},
      {32, {u"FolderRenamed", u"Folder", u"OriginalName"}, {VT_USERDEFINED, VT_BSTR}, u"A folder has been renamed"},
      {33, {u"FolderDeleted", u"OID"}, {VT_UI8}, u"A folder has been deleted"},
      {40, {u"CollectionUpdated", u"Collection"}, {VT_USERDEFINED}, u"A collection has been updated"},
      {50, {u"MetadataUpdate", u"File"}, {VT_USERDEFINED}, u"The metadata for the given file has been updated"},
      {51, {u"MetadataRatingChanged", u"File"}, {VT_USERDEFINED}, u"The rating for the given file has been updated"},
      {52, {u"MetadataLabelChanged", u"File"}, {VT_USERDEFINED}, u"The label for the given file has been updated"},
      {60, {u"AnnotationsUpdate", u"File"}, {VT_USERDEFINED}, u"The annotations for the given file have been updated"},
      {71, {u"AttributeFileDataAdd", u"File", u"pAttribute"}, {VT_USERDEFINED, VT_USERDEFINED}, u"Attribute data was added for a file"},
      {72, {u"AttributeFileDataUpdate", u"File", u"pAttribute"}, {VT_USERDEFINED, VT_USERDEFINED},
       u"Attribute data for a file was changed"},
      {73, {u"AttributeFileDataDelete", u"File", u"pAttribute"}, {VT_USERDEFINED, VT_USERDEFINED},
       u"Attribute data for a file was removed"},
  };
  _com_ptr_t<ITypeLib> lib;
  ASSERT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &lib), S_OK);
  _com_ptr_t<ITypeInfo> info;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(DIID__IDatabaseEvents, &info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  // A dispatch interface without the dual flag has no vtable methods of its own for the events, so
  // a sink hears them through Invoke alone. That is why the test sink can answer for this
  // interface with its plain IDispatch pointer.
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  EXPECT_EQ(attr->wTypeFlags & TYPEFLAG_FDUAL, 0);
  // Fatal on a mismatch, since the loop below walks the table and the interface with one index. It
  // also catches an event added to the library without a row here.
  ASSERT_EQ(attr->cFuncs, std::size(events));
  info->ReleaseTypeAttr(attr);
  BSTR help = nullptr;
  // MEMBERID_NIL asks for the help text of the interface itself rather than of one member.
  ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, nullptr, &help, nullptr, nullptr), S_OK);
  EXPECT_EQ(filescripttest::Take(help), u"Orvida Database Events");
  for (UINT i = 0; i < std::size(events); ++i) {
    const Event& e = events[i];
    const std::string label = plat::ToUtf8(e.names[0]);
    FUNCDESC* f = nullptr;
    ASSERT_EQ(info->GetFuncDesc(i, &f), S_OK) << label;
    EXPECT_EQ(f->memid, e.id) << label;
    EXPECT_EQ(f->invkind, INVOKE_FUNC) << label;
    EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_VOID) << label;
    // Fatal, because the next loop indexes the parameter array by the table's count and would read
    // past its end if the function had fewer parameters.
    ASSERT_EQ(UINT(f->cParams), e.kinds.size()) << label;
    for (UINT p = 0; p < e.kinds.size(); ++p) EXPECT_EQ(f->lprgelemdescParam[p].tdesc.vt, e.kinds[p]) << label << p;
    info->ReleaseFuncDesc(f);
    // The longest rows need three names, the event's and two parameters'. The fourth slot lets an
    // unexpected extra parameter name show up in the comparison.
    BSTR names[4] = {};
    UINT count = 0;
    // GetNames puts the member's own name first and its parameters after it, the order of the
    // table: FileMoved, File, NewFolder gives a count of 3.
    ASSERT_EQ(info->GetNames(e.id, names, 4, &count), S_OK) << label;
    std::vector<std::u16string> got;
    for (UINT n = 0; n < count; ++n) got.push_back(filescripttest::Take(names[n]));
    EXPECT_EQ(got, e.names) << label;
    ASSERT_EQ(info->GetDocumentation(e.id, nullptr, &help, nullptr, nullptr), S_OK) << label;
    EXPECT_EQ(filescripttest::Take(help), e.help) << label;
  }
}

// Catalogue: files 1 to 1000, folders 1 to 5, categories 4 to 6; file
// 5000, folder 99 and category 99 are none of its.
TEST_F(DatabaseEvents, EachEngineEventGivesTheEventOfTheBridgesTable) {
  struct Case {
    UINT group, code, n1, n2;
    const char16_t* text;
    const char* heard;  // "" for nothing
  };
  // Rows with an id outside the catalogue show where existence matters: 501 for category 99 fires
  // nothing, while 503 for it still fires, as a deletion passes on just the number. Several codes
  // may share one event, as 102 and 103 do, or 600 and 601. For 1102 the file is the second
  // number: 7 and 24 give File 24. The attribute codes fire even for file 0, and definition 77,
  // which is unknown, arrives as Nothing.
  const Case cases[] = {
      {10000, 100, 3, 0, u"", "FolderAdded(Folder 3)"},
      {10000, 101, 3, 0, u"", "FolderUpdated(Folder 3)"},
      {10000, 101, 99, 0, u"", ""},
      {10000, 102, 3, 0, u"Beta", "FolderRenamed(Folder 3, 'Beta')"},
      {10000, 103, 3, 0, u"Gamma", "FolderRenamed(Folder 3, 'Gamma')"},
      {10000, 105, 99, 0, u"", "FolderDeleted(oid 99)"},
      {10000, 200, 24, 0, u"", "FileAdded(File 24)"},
      {10000, 201, 24, 0, u"", "FileUpdated(File 24)"},
      {10000, 201, 5000, 0, u"", ""},
      {10000, 202, 24, 0, u"old.jpg", "FileRenamed(File 24, 'old.jpg')"},
      {10000, 203, 24, 5, u"", "FileMoved(File 24, Folder 5)"},
      {10000, 205, 5000, 0, u"", "FileRemoved(oid 5000)"},
      {10000, 240, 24, 0, u"", "FileTransformsChanged(File 24)"},
      {10000, 400, 2, 0, u"", "CollectionUpdated(Collection 2)"},
      {10000, 500, 4, 0, u"", "CategoryAdded(Category 4)"},
      {10000, 501, 4, 4, u"", "CategoryUpdated(Category 4, flags 4)"},
      {10000, 501, 5, 0, u"", "CategoryUpdated(Category 5, flags 0)"},
      {10000, 501, 99, 4, u"", ""},
      {10000, 503, 99, 0, u"", "CategoryDeleted(oid 99)"},
      {10000, 504, 5, 4, u"", "CategoryMoved(Category 5, Category 4)"},
      {10000, 504, 5, 0, u"", "CategoryMoved(Category 5, Nothing)"},
      {10000, 600, 24, 0, u"", "MetadataUpdate(File 24)"},
      {10000, 601, 24, 0, u"", "MetadataUpdate(File 24)"},
      {10000, 601, 5000, 0, u"", ""},
      {10000, 602, 24, 0, u"", "MetadataLabelChanged(File 24)"},
      {10000, 603, 24, 0, u"", "MetadataRatingChanged(File 24)"},
      {10000, 1100, 24, 0, u"", "AnnotationsUpdate(File 24)"},
      {10000, 1101, 24, 0, u"", "AnnotationsUpdate(File 24)"},
      {10000, 1102, 7, 24, u"", "AnnotationsUpdate(File 24)"},
      {5700, 300, 24, 77, u"", "AttributeFileDataAdd(File 24, Nothing)"},
      {5700, 310, 24, 0, u"", "AttributeFileDataUpdate(File 24, Nothing)"},
      {5700, 320, 0, 0, u"", "AttributeFileDataDelete(File 0, Nothing)"},
      // Codes of the two groups that fire nothing, and other groups.
      {10000, 230, 24, 0, u"", ""},
      {10000, 301, 24, 0, u"", ""},
      {10000, 650, 24, 0, u"", ""},
      {10000, 820, 24, 0, u"", ""},
      {10000, 834, 24, 0, u"", ""},
      {5700, 100, 24, 0, u"", ""},
      {5700, 110, 24, 0, u"", ""},
      {5700, 120, 24, 0, u"", ""},
      {5700, 130, 24, 0, u"", ""},
      {5700, 200, 24, 0, u"", ""},
      {5700, 210, 24, 0, u"", ""},
      {5700, 220, 24, 0, u"", ""},
      {110, 200, 24, 0, u"", ""},
      {80, 1, 24, 0, u"", ""},
  };
  _com_ptr_t<dbevents::Sink> sink(new dbevents::Sink);
  dbevents::Advised advised(static_cast<IDatabase*>(m_database), sink);
  ASSERT_NE(advised.Cookie(), 0u);
  // Taken after the Database object exists and the sink is advised, so that a later difference can
  // only come from objects made for an event and still held.
  const LONG locks = COrvidaModule::Instance().GetLockCount();
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.group) + "/" + std::to_string(c.code) + " " + std::to_string(c.n1);
    sink->heard.clear();
    Raise(c.group, c.code, c.n1, c.n2, c.text);
    // The whole list is compared, so an event fired twice fails as well as a missing one. An empty
    // text in the row stands for an empty list.
    EXPECT_EQ(sink->heard, *c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{}) << label;
    // Each argument object went once the event had been delivered.
    EXPECT_EQ(COrvidaModule::Instance().GetLockCount(), locks) << label;
  }
  // Only heard is cleared between the rows; locales and methods go on growing, so this loop covers
  // each event heard over the whole table.
  for (size_t i = 0; i < sink->locales.size(); ++i) {
    EXPECT_EQ(sink->locales[i], 1024u);
    EXPECT_TRUE(sink->methods[i]);
  }
  // Records of other types are no engine events; with no sink the objects go at once.
  SAppEvent other(3, 0, 0);
  m_database->OnAppEvent(other);
  // Unadvise sets the stored cookie to 0, so the destructor of advised does not disconnect a
  // second time. The last check still uses the old lock count, which holds only if a connection is
  // not counted in it.
  ASSERT_EQ(advised.Unadvise(), S_OK);
  sink->heard.clear();
  Raise(10000, 200, 24);
  EXPECT_TRUE(sink->heard.empty());
  EXPECT_EQ(COrvidaModule::Instance().GetLockCount(), locks);
}

// An attribute event of a definition the attribute database holds hands its
// Attribute object on; one it does not know, nothing (the cases above).
TEST_F(DatabaseEvents, AnAttributeEventOfAKnownDefinitionGivesItsAttributeObject) {
  VXSimpleDB& attributes = m_engine->SimpleDB();
  ASSERT_TRUE(attributes.DomainCreate(u"Notes", 10, u"", 0));
  VXSimpleDB::SAttribute note;
  // The domain has to exist first, since the attribute refers to it by its id. AttributeCreate
  // then fills in note.oid, which the event below passes as its second number.
  note.domain_oid = attributes.GetDomainOid(u"Notes");
  note.name = u"note";
  note.dtype = VXSimpleDB::DataTypeString;
  ASSERT_TRUE(attributes.AttributeCreate(note));
  _com_ptr_t<dbevents::Sink> sink(new dbevents::Sink);
  dbevents::Advised advised(static_cast<IDatabase*>(m_database), sink);
  ASSERT_NE(advised.Cookie(), 0u);
  const LONG locks = COrvidaModule::Instance().GetLockCount();
  // The same code with second number 77 gives Nothing in the table above; here the number is a
  // definition the database holds, so the sink gets an object whose name can be read.
  Raise(5700, 300, 24, note.oid);
  EXPECT_EQ(sink->heard, std::vector<std::string>{"AttributeFileDataAdd(File 24, Attribute note)"});
  EXPECT_EQ(COrvidaModule::Instance().GetLockCount(), locks) << "the Attribute object went after the event";
}

// Three sinks of one event: the first notes the File object and unadvises
// itself, the second throws, the third reads the same object's OID after
// both. The next event reaches only the two left, the second failing now
// by its result; the log tells of the exception.
TEST_F(DatabaseEvents, AllSinksShareOneArgumentObjectAndOneThatLeavesThrowsOrFailsLeavesTheOthers) {
  _com_ptr_t<dbevents::Sink> first(new dbevents::Sink), second(new dbevents::Sink), third(new dbevents::Sink);
  // The order of advising matters: the first sink must record the pointer before the third
  // compares it, and the log text below names the second sink as connection 2.
  dbevents::Advised a(static_cast<IDatabase*>(m_database), first), b(static_cast<IDatabase*>(m_database), second),
      c(static_cast<IDatabase*>(m_database), third);
  // A bare pointer without a reference, good only for comparing while the event is being
  // delivered.
  IDispatch* seenFirst = nullptr;
  first->whileHeard = [&](DISPID, DISPPARAMS* p) {
    seenFirst = p->rgvarg[0].pdispVal;
    // The connection is removed in the middle of the firing that is calling it, so the firing has
    // to cope with its list of sinks changing and still reach the other two.
    EXPECT_EQ(a.Unadvise(), S_OK);
  };
  // Limits the throw to the first event, so that the second event tests a failing result alone.
  // The sink notes an event before it runs this function, which is why the throwing sink still has
  // FileAdded in its list.
  bool thrown = false;
  second->whileHeard = [&](DISPID, DISPPARAMS*) {
    if (thrown) return;
    thrown = true;
    throw std::runtime_error("a script's fault");
  };
  std::string read;
  third->whileHeard = [&](DISPID id, DISPPARAMS* p) {
    // The second event carries a 64-bit id instead of an object; without this check that number
    // would be used as an object pointer.
    if (id != CProxy_IDatabaseEvents::kDispidFileAdded) return;
    EXPECT_EQ(p->rgvarg[0].pdispVal, seenFirst);
    _variant_t oid;
    // A real call on the object, after one sink has left and another has thrown, shows that
    // neither cost it its last reference.
    EXPECT_EQ(apptest::Call(p->rgvarg[0].pdispVal, u"OID", {}, &oid), S_OK);
    read = std::to_string(oid.ullVal);
  };
  Raise(10000, 200, 24);
  EXPECT_EQ(first->heard, std::vector<std::string>{"FileAdded(File 24)"});
  EXPECT_EQ(second->heard, std::vector<std::string>{"FileAdded(File 24)"});
  EXPECT_EQ(third->heard, std::vector<std::string>{"FileAdded(File 24)"});
  EXPECT_EQ(read, "24");
  EXPECT_NE(AppLog().find("Event 10: the sink of connection 2 raised an exception; the other sinks were called"),
            std::string::npos)
      << AppLog();
  second->result = E_FAIL;
  // Removal passes the number on as it is, so the sinks hear oid 24 although the catalogue still
  // holds file 24.
  Raise(10000, 205, 24);
  EXPECT_EQ(first->heard.size(), 1u);
  EXPECT_EQ(second->heard.back(), "FileRemoved(oid 24)");
  EXPECT_EQ(third->heard.back(), "FileRemoved(oid 24)");
}

}  // namespace
