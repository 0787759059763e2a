// The history of a file for scripts, over a catalogue the test writes and
// scans and the engine's own history store: the events the engine wrote
// (added, renamed, metadata changed) and two user events listed oldest
// first with their kinds, names, user and local time stamps (the program's
// resource file loaded, in a zone far from UTC), a user event stored at once
// (read by the sqlite3 program), the purge options and time limits checked
// against the rows left, a time stamp that is no date refused, deleting an
// event twice, the refusals on a read-only and a closed database, a history
// the store cannot read refused rather than shown empty, an event of no file
// and no known user, a Basic script over the object model, the names of
// every event kind, and the pointer checks of both classes.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "com/TypeInfo.h"
#include "engine/history/RKFileHistory.h"
#include "script/ScriptEngine.h"
#include "sq/RKSQLite.h"
#include "src/app/atlclasses/FileHistory.h"
#include "src/app/atlclasses/FileHistoryEvent.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/ToolOutput.h"
#include "win32/OleDateTime.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using E = CRKFileHistoryEvent;

// The program's own resource file, so that the kinds have their names.
void FileHistoryLoadResources() {
  const std::optional<std::u16string> own =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(own);
  CString error;
  ASSERT_TRUE(CRKResManager::Instance()->Load(own->c_str(), error, false)) << plat::ToUtf8(error.view());
}

std::string FileHistoryText(BSTR text) { return plat::ToUtf8(filescripttest::Take(text)); }

// The number the thread's error information shows ("[45011] '...'"), 0 without one.
DWORD FileHistoryRefusal() {
  const filescripttest::ThreadError error = filescripttest::TakeThreadError();
  if (!error.present) return 0;
  EXPECT_EQ(error.helpContext, 46000u) << plat::ToUtf8(error.description);
  if (error.description.size() < 3 || error.description[0] != u'[') return 1;
  return static_cast<DWORD>(std::stoul(plat::ToUtf8(error.description.substr(1))));
}

class FileHistoryObject : public filescripttest::Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    if (HasFatalFailure()) return;
    m_started = COleDateTime::GetCurrentTime();
    WriteJpeg("h/a.jpg");
    WriteJpeg("h/b.jpg");
    ASSERT_EQ(Scan({u"h"}), 10001u) << LogText();
    m_a = Id(u"h\\a.jpg");
    m_b = Id(u"h\\b.jpg");
    Store().Flush(false);
  }

  CRKFileHistory& Store() { return *Engine().FileHistory(); }
  // The file's history as a script gets it, from its File object.
  _com_ptr_t<IFileHistory> History(UINT id) {
    _com_ptr_t<IFileHistory> history;
    EXPECT_EQ(File(id)->History(&history), S_OK);
    EXPECT_TRUE(history);
    return history;
  }
  static _com_ptr_t<IFileHistoryEvent> EventAt(IFileHistory* history, LONG position) {
    VARIANT item;
    EXPECT_EQ(history->Item(_variant_t(position), &item), S_OK) << position;
    EXPECT_EQ(item.vt, VT_DISPATCH);
    return _com_ptr_t<IFileHistoryEvent>(_com_ptr_t<IDispatch>(item.pdispVal));
  }
  static INT Count(IFileHistory* history) {
    INT count = -1;
    EXPECT_EQ(history->get_Count(&count), S_OK);
    return count;
  }
  // What another connection reads of the store.
  std::string Query(const std::string& sql) { return testsupport::ToolOutput({"sqlite3", dir_.Posix("db.rkd5"), sql}); }
  // The file's stored rows as "type:title", oldest first.
  std::string Rows(UINT id) {
    return Query("SELECT group_concat(type || ':' || ifnull(title, ''), ',') FROM (SELECT type, title FROM filehist "
                 "WHERE oid = " + std::to_string(id) + " ORDER BY ts, rowid);");
  }
  // The file's history made of these events alone, written through the store.
  struct SEvent {
    E::EType type;
    COleDateTime ts;
    const char16_t* title;
  };
  void WriteHistory(UINT id, const std::vector<SEvent>& events) {
    ASSERT_TRUE(Store().PurgeHistory(id, CRKFileHistory::ePurgeAll, nullptr));
    for (const SEvent& e : events) {
      E event(id, e.type, 0, 0, nullptr, e.title);
      event.Data().ts = e.ts;
      ASSERT_TRUE(Store().AppendHistory(&event, true)) << plat::ToUtf8(e.title);
    }
  }

  COleDateTime m_started;
  UINT m_a = 0, m_b = 0;
};

// The zone is set before anything of the test runs, in the new process only.
struct FileHistoryZone {
  FileHistoryZone() {
    if (testsupport::IsFreshProcess()) zone.emplace("Pacific/Kiritimati");  // UTC+14 all year
  }
  std::optional<testsupport::ScopedTimeZone> zone;
};
class FileHistoryInAZone : private FileHistoryZone, public FileHistoryObject {};

TEST_F(FileHistoryInAZone, EngineAndUserEventsAreListedOldestFirstWithTheirKindsUsersAndLocalTimes) {
  if (!testsupport::InFreshProcess()) return;
  FileHistoryLoadResources();
  ASSERT_EQ(Engine().RenameFile(m_a, u"renamed.jpg", true), 10001u);
  // The store's rating tag, which the tool's list would bring.
  sfvtest::PutTags(Engine(), {sfvtest::Tags()[sfvtest::kRating - 1]});
  ASSERT_EQ(File(m_a)->put_Rating(3), S_OK) << AppLog();
  Store().Flush(false);
  ASSERT_EQ(Rows(m_a), "1:,22:a.jpg,60:\n") << "the engine's own events";

  _com_ptr_t<IFileHistory> history = History(m_a);
  const COleDateTime checked(2020, 3, 1, 10, 30, 0);
  ASSERT_EQ(history->AppendUserEvent(apptest::Bstr(u"checked by Ann"), apptest::Bstr(u"all sharp"), checked), S_OK);
  const COleDateTime before = COleDateTime::GetCurrentTime();
  ASSERT_EQ(history->AppendUserEvent(apptest::Bstr(u"sent to the printer"), apptest::Bstr(u"A4, glossy"), 0), S_OK);
  const COleDateTime after = COleDateTime::GetCurrentTime();
  // Stored at once: another connection reads it, in UTC.
  EXPECT_EQ(Query("SELECT count(*) FROM filehist WHERE type = 1000 AND oid = " + std::to_string(m_a) + ";"), "2\n");
  const double storedChecked = std::stod(Query("SELECT ts FROM filehist WHERE title = 'checked by Ann';"));
  EXPECT_NEAR(storedChecked, DATE(checked) - 14.0 / 24, 1.0 / 86400);
  EXPECT_NE(AppLog().find("CFileHistory::AppendUserEvent"), std::string::npos);

  const CString user = Engine().UserInfo().name;
  ASSERT_FALSE(user.IsEmpty());
  struct Row {
    FileHistoryEventType type;
    std::string typeName, title, text;
  };
  const Row expected[] = {
      {rkfheUser, "checked by Ann", "checked by Ann", "all sharp"},
      {rkfheAdded, "Added", "", ""},
      {rkfheRenamed, "Renamed", "a.jpg", ""},
      {rkfheMetadataChanged, "Metadata changed", "", ""},
      {rkfheUser, "sent to the printer", "sent to the printer", "A4, glossy"},
  };
  ASSERT_EQ(Count(history), 5);
  std::vector<LONGLONG> ids;
  for (LONG i = 1; i <= 5; ++i) {
    const Row& row = expected[i - 1];
    SCOPED_TRACE(row.typeName);
    _com_ptr_t<IFileHistoryEvent> event = EventAt(history, i);
    ASSERT_TRUE(event);
    FileHistoryEventType type = rkfheUnknown;
    ASSERT_EQ(event->get_Type(&type), S_OK);
    EXPECT_EQ(type, row.type);
    BSTR text = nullptr;
    ASSERT_EQ(event->get_TypeName(&text), S_OK);
    EXPECT_EQ(FileHistoryText(text), row.typeName);
    ASSERT_EQ(event->get_Title(&text), S_OK);
    EXPECT_EQ(FileHistoryText(text), row.title);
    ASSERT_EQ(event->get_Text(&text), S_OK);
    EXPECT_EQ(FileHistoryText(text), row.text);
    ASSERT_EQ(event->get_UserName(&text), S_OK);
    EXPECT_EQ(FileHistoryText(text), plat::ToUtf8(user.view()));
    _com_ptr_t<IFile> file;
    ASSERT_EQ(event->get_File(&file), S_OK);
    ULONGLONG oid = 0;
    ASSERT_TRUE(file);
    ASSERT_EQ(file->get_OID(&oid), S_OK);
    EXPECT_EQ(oid, m_a);
    LONGLONG id = 0;
    ASSERT_EQ(event->get_ID(&id), S_OK);
    ids.push_back(id);
    // Local times: the engine's events were written during the test, the
    // user events with the stamps given and taken.
    DATE stamp = 0;
    ASSERT_EQ(event->get_Timestamp(&stamp), S_OK);
    if (i == 1) {
      EXPECT_NEAR(stamp, DATE(checked), 1.0 / 86400);
    } else if (i == 5) {
      EXPECT_GE(stamp, DATE(before));
      EXPECT_LE(stamp, DATE(after));
    } else {
      EXPECT_GE(stamp, DATE(m_started));
      EXPECT_LE(stamp, DATE(before));
    }
  }
  // The user events name no second file.
  _com_ptr_t<IFile> second;
  ASSERT_EQ(EventAt(history, 5)->get_SecondaryFile(&second), S_OK);
  EXPECT_FALSE(second);

  // The enumerator gives the same events in the same order.
  _com_ptr_t<IUnknown> unknown;
  ASSERT_EQ(history->__NewEnum(&unknown), S_OK);
  _com_ptr_t<IEnumVARIANT> events(unknown);
  ASSERT_TRUE(events);
  std::vector<LONGLONG> enumerated;
  VARIANT item;
  ULONG fetched = 0;
  while (events->Next(1, &item, &fetched) == S_OK && fetched == 1) {
    _com_ptr_t<IFileHistoryEvent> event(_com_ptr_t<IDispatch>(item.pdispVal));
    LONGLONG id = 0;
    ASSERT_TRUE(event);
    ASSERT_EQ(event->get_ID(&id), S_OK);
    enumerated.push_back(id);
  }
  EXPECT_EQ(enumerated, ids);

  // Positions outside 1 to Count, and an index that is no number, are refused without a text.
  for (const VARIANT& index : {_variant_t(LONG(0)), _variant_t(LONG(6)), _variant_t(u"first")}) {
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(history->Item(index, &item), E_INVALIDARG);
    EXPECT_EQ(item.vt, VT_DISPATCH);
    EXPECT_EQ(item.pdispVal, nullptr);
    EXPECT_EQ(FileHistoryRefusal(), 0u);
  }
}

// Each case starts from the same six events of the file; the rows left are
// read by another connection, and the other file's history is untouched.
TEST_F(FileHistoryObject, APurgeDeletesExactlyTheKindsAndTimesAsked) {
  const COleDateTime t(2024, 6, 15, 12, 0, 0);
  const COleDateTimeSpan day(1, 0, 0, 0);
  const std::vector<SEvent> events = {
      {E::eAdded, t - day - day, u"added"},          {E::eRenamed, t - day, u"renamed"},
      {E::eUserDefined, t - day, u"user before"},    {E::eUserDefined, t, u"user at"},
      {E::eMetadataChanged, t + day, u"metadata"},   {E::eUserDefined, t + day, u"user after"},
  };
  const std::string all = "1:added,22:renamed,1000:user before,1000:user at,60:metadata,1000:user after\n";
  const std::string other = Rows(m_b);
  ASSERT_EQ(other, "1:\n");
  struct Case {
    const char* what;
    FileHistoryPurgeOptions options;
    DATE limit;
    bool before;
    std::string left;
  };
  const Case cases[] = {
      {"every kind but the added event", fhpoAll, 0, true, "1:added\n"},
      {"every kind but the added event before t", fhpoAll, t, true,
       "1:added,1000:user at,60:metadata,1000:user after\n"},
      {"system events", fhpoSystem, 0, true, "1:added,1000:user before,1000:user at,1000:user after\n"},
      {"system events before t", fhpoSystem, t, true,
       "1:added,1000:user before,1000:user at,60:metadata,1000:user after\n"},
      {"user events", fhpoUser, 0, true, "1:added,22:renamed,60:metadata\n"},
      {"user events before t", fhpoUser, t, true, "1:added,22:renamed,1000:user at,60:metadata,1000:user after\n"},
      {"user events at or after t", fhpoUser, t, false, "1:added,22:renamed,1000:user before,60:metadata\n"},
      {"the options as given: 4 is every event", FileHistoryPurgeOptions(4), 0, true, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHistory(m_a, events);
    ASSERT_EQ(Rows(m_a), all);
    _com_ptr_t<IFileHistory> history = History(m_a);
    EXPECT_EQ(history->Purge(c.options, c.limit, c.before ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    EXPECT_EQ(Rows(m_a), c.left);
    EXPECT_EQ(Rows(m_b), other);
  }
  // Options with no kind purge nothing: the store refuses.
  WriteHistory(m_a, events);
  EXPECT_EQ(History(m_a)->Purge(FileHistoryPurgeOptions(0), 0, VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(FileHistoryRefusal(), 45011u);
  EXPECT_EQ(Rows(m_a), all);
}

// A time stamp that is no date (not a number, beyond the last date) would
// reach the store as a time of its own, and a purge limit beyond every event
// would delete them all: both are refused and nothing changes.
TEST_F(FileHistoryObject, ATimeStampThatIsNoDateIsRefusedAndNothingChanges) {
  const COleDateTime t(2024, 6, 15, 12, 0, 0);
  WriteHistory(m_a, {{E::eAdded, t, u"added"}, {E::eUserDefined, t, u"note"}});
  const std::string rows = Rows(m_a);
  _com_ptr_t<IFileHistory> history = History(m_a);
  for (const DATE stamp : {std::numeric_limits<double>::quiet_NaN(), 1.0e7, -1.0e7}) {
    SCOPED_TRACE(stamp);
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"AppendUserEvent",
         [&] { return history->AppendUserEvent(apptest::Bstr(u"late"), apptest::Bstr(u""), stamp); }},
        {"Purge before", [&] { return history->Purge(fhpoUser, stamp, VARIANT_TRUE); }},
        {"Purge from", [&] { return history->Purge(fhpoAll, stamp, VARIANT_FALSE); }},
    };
    for (const auto& [member, call] : calls) {
      SCOPED_TRACE(member);
      SetErrorInfo(0, nullptr);
      EXPECT_EQ(call(), E_INVALIDARG);
      EXPECT_EQ(filescripttest::TakeThreadError().description, u"Unknown Error");
      EXPECT_EQ(Rows(m_a), rows);
    }
  }
}

TEST_F(FileHistoryObject, DeletingAnEventAlreadyGoneSucceedsAndTheEventObjectStaysUsable) {
  const COleDateTime t(2024, 6, 15, 12, 0, 0);
  WriteHistory(m_a, {{E::eAdded, t, u"added"}, {E::eUserDefined, t, u"note"}, {E::eViewed, t, u"viewed"}});
  _com_ptr_t<IFileHistory> history = History(m_a);
  _com_ptr_t<IFileHistoryEvent> note = EventAt(history, 2);
  ASSERT_TRUE(note);
  EXPECT_EQ(history->DeleteEvent(note), S_OK);
  EXPECT_EQ(Rows(m_a), "1:added,100:viewed\n");
  EXPECT_EQ(Count(history), 2);
  EXPECT_EQ(History(m_a)->DeleteEvent(note), S_OK) << "gone already";
  EXPECT_EQ(Rows(m_a), "1:added,100:viewed\n");
  BSTR text = nullptr;
  ASSERT_EQ(note->get_TypeName(&text), S_OK);
  EXPECT_EQ(FileHistoryText(text), "note");
  LONGLONG id = 0;
  ASSERT_EQ(note->get_ID(&id), S_OK);
  EXPECT_NE(id, 0);

  // Only an event object of ours is taken.
  SetErrorInfo(0, nullptr);
  _com_ptr_t<IFile> file = File(m_a);
  EXPECT_EQ(history->DeleteEvent(reinterpret_cast<IFileHistoryEvent*>(static_cast<IFile*>(file))), E_POINTER);
  EXPECT_EQ(history->DeleteEvent(nullptr), E_INVALIDARG);
  EXPECT_EQ(Rows(m_a), "1:added,100:viewed\n");
}

// The three writing members are refused before anything else; reading
// needs no write access. With no database open nothing can be read.
TEST_F(FileHistoryObject, OnAReadOnlyDatabaseTheWritingMembersAreRefusedAndNothingChanges) {
  const std::string rows = Rows(m_a);
  ASSERT_EQ(rows, "1:\n");
  Engine().Close(nullptr, 0);
  ASSERT_EQ(Open(true), 10001u);
  _com_ptr_t<IFileHistory> history = History(m_a);
  ASSERT_EQ(Count(history), 1);
  _com_ptr_t<IFileHistoryEvent> added = EventAt(history, 1);
  const std::vector<std::pair<const char*, std::function<HRESULT()>>> writes = {
      {"AppendUserEvent", [&] { return history->AppendUserEvent(apptest::Bstr(u"note"), apptest::Bstr(u""), 0); }},
      {"DeleteEvent", [&] { return history->DeleteEvent(added); }},
      {"Purge", [&] { return history->Purge(fhpoAll, 0, VARIANT_TRUE); }},
  };
  for (const auto& [member, call] : writes) {
    SCOPED_TRACE(member);
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(call(), E_FAIL);
    EXPECT_EQ(FileHistoryRefusal(), 45010u);
    EXPECT_EQ(Rows(m_a), rows);
  }
  EXPECT_EQ(history->DeleteEvent(nullptr), E_INVALIDARG) << "the pointer is checked first";

  Engine().Close(nullptr, 0);
  INT count = 7;
  EXPECT_EQ(history->get_Count(&count), E_FAIL);
  EXPECT_EQ(FileHistoryRefusal(), 45011u);
  EXPECT_EQ(history->AppendUserEvent(apptest::Bstr(u"note"), apptest::Bstr(u""), 0), E_FAIL);
  EXPECT_EQ(FileHistoryRefusal(), 45010u);
  ASSERT_EQ(Open(false), 10001u);
}

// An event for a file the catalogue does not hold (removed since the
// script took its object) is refused: the store would drop it in silence.
TEST_F(FileHistoryObject, AnEventForAFileTheCatalogueDoesNotHoldIsRefused) {
  constexpr UINT kGone = 9999;
  _com_ptr_t<IFileHistory> history;
  history.Attach(CFileHistory::Create(kGone));
  ASSERT_TRUE(history);
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(history->AppendUserEvent(apptest::Bstr(u"note"), apptest::Bstr(u""), 0), E_FAIL);
  EXPECT_EQ(FileHistoryRefusal(), 45011u);
  EXPECT_EQ(Rows(kGone), "\n");
  EXPECT_EQ(History(m_a)->AppendUserEvent(apptest::Bstr(u"note"), apptest::Bstr(u""), 0), S_OK)
      << "a catalogued file's event is kept";
}

// A file without events has an empty history; a history the store cannot
// read is a refusal of every reading member, never an empty one.
TEST_F(FileHistoryObject, AHistoryTheStoreCannotReadIsRefusedAndNotShownEmpty) {
  ASSERT_TRUE(Store().PurgeHistory(m_b, CRKFileHistory::ePurgeAll, nullptr));
  _com_ptr_t<IFileHistory> history = History(m_b);
  EXPECT_EQ(Count(history), 0);
  VARIANT item;
  EXPECT_EQ(history->Item(_variant_t(LONG(1)), &item), E_INVALIDARG);
  _com_ptr_t<IUnknown> unknown;
  ASSERT_EQ(history->__NewEnum(&unknown), S_OK);
  ASSERT_TRUE(unknown);

  ASSERT_EQ(Engine().DB().Execute(u"DROP TABLE filehist"), 0);
  for (UINT id : {m_a, m_b}) {
    history = History(id);
    SetErrorInfo(0, nullptr);
    INT count = 7;
    EXPECT_EQ(history->get_Count(&count), E_FAIL);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(FileHistoryRefusal(), 45011u);
    item = _variant_t(u"left over");
    EXPECT_EQ(history->Item(_variant_t(LONG(1)), &item), E_FAIL);
    EXPECT_EQ(item.vt, VT_DISPATCH);
    EXPECT_EQ(item.pdispVal, nullptr);
    EXPECT_EQ(FileHistoryRefusal(), 45011u);
    unknown = nullptr;
    IUnknown* raw = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(history->__NewEnum(&raw), E_FAIL);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(FileHistoryRefusal(), 45011u);
  }
}

// The events of files outside the catalogue and of users the database does
// not know answer Nothing and an empty name.
TEST_F(FileHistoryObject, AnEventOfNoFileAndAnUnknownUserHasNoFileAndNoUserName) {
  E record(0, E::eCopied, 0, 0, nullptr, u"copied", 987654);
  _com_ptr_t<IFileHistoryEvent> event;
  event.Attach(RKNewScriptObject<CFileHistoryEvent>(record));
  _com_ptr_t<IFile> file(File(m_a));
  ASSERT_EQ(event->get_File(&file), S_OK);
  EXPECT_FALSE(file);
  file = File(m_a);
  ASSERT_EQ(event->get_SecondaryFile(&file), S_OK);
  EXPECT_FALSE(file);
  BSTR text = nullptr;
  ASSERT_EQ(event->get_UserName(&text), S_OK);
  EXPECT_EQ(FileHistoryText(text), "");
}

// What the script prints; its errors.
class FileHistoryScriptHost : public plat::script::IScriptHost {
 public:
  void OnDebugText(const CString& text) override { printed += plat::ToUtf8(text.GetString()); }
  void OnError(const plat::script::ScriptErrorInfo& error) override {
    errors += std::to_string(error.number) + " line " + std::to_string(error.line) + ": " +
              plat::ToUtf8(error.text.GetString()) + "\n";
  }
  std::string printed, errors;
};

// A script reaches the history through the object model, late bound: the
// optional time stamps and the default Before, the enumerator and the
// position as the default member. (The purge options are written as their
// numbers: the scripts' names do not include the library's enumerations.)
TEST_F(FileHistoryObject, ABasicScriptWalksAppendsAndPurgesAFilesHistory) {
  m_app.CreateApplicationObjectForTesting();
  m_app.CreateDatabaseObjectForTesting();
  ASSERT_NE(m_app.GetApplicationObject(), nullptr);
  _com_ptr_t<ITypeLib> library;
  ASSERT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &library), S_OK);
  FileHistoryScriptHost host;
  {
    plat::script::Engine engine(&host);
    engine.SetTypeLibrary(library);
    engine.SetApplicationClass(static_cast<IApplication*>(m_app.GetApplicationObject()));
    const CString source(CString(
        u"Option Explicit\r\n"
        u"Sub Main\r\n"
        u"  Dim h As FileHistory, e As FileHistoryEvent\r\n"
        u"  Set h = Database.GetFile(") + CString(plat::FromUtf8(std::to_string(m_a)).c_str()) + CString(
        u").History\r\n"
        u"  h.AppendUserEvent \"checked by Ann\", \"ok\"\r\n"
        u"  h.AppendUserEvent \"long ago\", \"\", DateSerial(2001, 2, 3)\r\n"
        u"  For Each e In h\r\n"
        u"    Debug.Print e.Type; \" \"; e.Title; \" \"; Year(e.Timestamp) > 2000\r\n"
        u"  Next\r\n"
        u"  Debug.Print h(1).Title; \" \"; h.Count\r\n"
        u"  h.Purge 2, DateSerial(2010, 1, 1)\r\n"
        u"  Debug.Print h.Count; \" \"; h(h.Count).Title\r\n"
        u"  h.Purge 3\r\n"
        u"  Debug.Print h.Count; \" \"; h(1).Type\r\n"
        u"End Sub\r\n"));
    EXPECT_EQ(engine.RunText(source, u"C:\\history.bas"), S_OK) << host.errors;
  }
  m_app.ReleaseApplicationObjectForTesting();
  EXPECT_EQ(host.printed,
            "1000 long ago True\r\n1  True\r\n1000 checked by Ann True\r\n"
            "long ago 3\r\n"
            "2 checked by Ann\r\n"
            "1 1\r\n");
  EXPECT_EQ(host.errors, "");
  EXPECT_EQ(Rows(m_a), "1:\n");
}

// Every kind the type library names, and one it does not, as a script sees them.
TEST(FileHistoryEventNames, EveryKindHasItsLocalisedNameAndAUserEventItsTitle) {
  if (!testsupport::InFreshProcess()) return;
  FileHistoryLoadResources();
  struct Case {
    int type;
    const char* name;
  };
  const Case cases[] = {
      {0, "Unknown event"},        {1, "Added"},         {2, "Updated"},     {20, "Moved"},
      {21, "Copied"},              {22, "Renamed"},      {50, "Categories changed"},
      {60, "Metadata changed"},    {70, "Annotations changed"},              {100, "Viewed"},
      {101, "Printed"},            {102, "Sent by e-mail"},                  {103, "Edited"},
      {1000, "the event's title"}, {77, "Unknown event"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    E record(5, static_cast<E::EType>(c.type), 0, 0, u"its text", u"the event's title");
    _com_ptr_t<IFileHistoryEvent> event;
    event.Attach(RKNewScriptObject<CFileHistoryEvent>(record));
    BSTR text = nullptr;
    ASSERT_EQ(event->get_TypeName(&text), S_OK);
    EXPECT_EQ(FileHistoryText(text), c.name);
    FileHistoryEventType type = rkfheUser;
    ASSERT_EQ(event->get_Type(&type), S_OK);
    EXPECT_EQ(static_cast<int>(type), c.type);
  }
}

TEST_F(FileHistoryObject, EveryMemberChecksItsPointersWithTheClasssErrorInformation) {
  _com_ptr_t<IFileHistory> history = History(m_a);
  const std::vector<filescripttest::PointerCase> historyCases = {
      {"__GetThis", [&](void* p) { return history->__GetThis(static_cast<ULONGLONG*>(p)); }},
      {"Count", [&](void* p) { return history->get_Count(static_cast<INT*>(p)); }},
      {"__NewEnum", [&](void* p) { return history->__NewEnum(static_cast<IUnknown**>(p)); }},
      {"Item", [&](void* p) { return history->Item(_variant_t(LONG(1)), static_cast<VARIANT*>(p)); }},
      {"DeleteEvent", [&](void* p) { return history->DeleteEvent(static_cast<IFileHistoryEvent*>(p)); }, false},
  };
  filescripttest::ExpectPointersRefused(historyCases, IID_IFileHistory);
  _com_ptr_t<IFileHistoryEvent> event = EventAt(history, 1);
  ASSERT_TRUE(event);
  const std::vector<filescripttest::PointerCase> eventCases = {
      {"__GetThis", [&](void* p) { return event->__GetThis(static_cast<ULONGLONG*>(p)); }},
      {"ID", [&](void* p) { return event->get_ID(static_cast<LONGLONG*>(p)); }},
      {"Type", [&](void* p) { return event->get_Type(static_cast<FileHistoryEventType*>(p)); }},
      {"TypeName", [&](void* p) { return event->get_TypeName(static_cast<BSTR*>(p)); }},
      {"File", [&](void* p) { return event->get_File(static_cast<IFile**>(p)); }},
      {"Timestamp", [&](void* p) { return event->get_Timestamp(static_cast<DATE*>(p)); }},
      {"UserName", [&](void* p) { return event->get_UserName(static_cast<BSTR*>(p)); }},
      {"SecondaryFile", [&](void* p) { return event->get_SecondaryFile(static_cast<IFile**>(p)); }},
      {"Title", [&](void* p) { return event->get_Title(static_cast<BSTR*>(p)); }},
      {"Text", [&](void* p) { return event->get_Text(static_cast<BSTR*>(p)); }},
  };
  filescripttest::ExpectPointersRefused(eventCases, IID_IFileHistoryEvent);
}

}  // namespace
