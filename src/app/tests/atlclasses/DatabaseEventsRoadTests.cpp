// The database's events on their whole road, each test in a process of its
// own with the main frame on the offscreen platform: the engine's own
// operations on a real database (a scan of files the test writes, a rename,
// a move, ratings, a label, metadata, annotations, categories added and
// moved, an attribute row, a removal) travel through the engine's event
// queue, the database view's listener and the main frame to the
// application's Database object, whose sink hears them in order; no
// FileUpdated comes for a removed file. Open and Close come once per
// database opened and closed; nothing is heard with the database-script
// switch off, without a database script, or on a Database object made
// through the class object; the loading overlay keeps events from the
// views, not from the script. Another program (the client tool) takes the
// application's Database object, advises a sink and hears a scan; once it
// is killed its connection is dropped and no firing waits for it, and a sink of it
// that sleeps is cut off at the shortened call limit and disconnected.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMetabase.h"
#include "imaging/VXPIP.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/scripting/RKScriptManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/atlclasses/DatabaseEventsSupport.h"
#include "src/app/tests/atlclasses/OutsideCaller.h"
#include "src/app/atlclasses/Application.h"
#include "com/LocalServer.h"
#include "testsupport/FileBytes.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"

namespace {

// The frame with a database of the test's engine shown (its view's listener
// on the engine's queue), the application's Database object with the
// test's sink, and a stand-in of the database script.
struct Road {
  Road() : library(framed.folder) {
    plugins.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG .JPEG", 0, "<metadata><xmp>r,w,d</xmp></metadata>"));
    ready = framed.ready && library.Registered() && manager.Startup(&log, plugins.Win(), nullptr);
    engine = std::make_unique<CRKEngine5>(&log, &manager, &fs);
    engine->VXPGetProperty(1100)->SetString(CString(framed.folder.Win(u"cache").c_str()));
    engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(framed.folder.Win(u"no-tool\\exiftool").c_str()));
    engine->Metabase().SetCreateLoadsToolListForTesting(false);
    ready = ready && engine->Create(Path(), nullptr, 0, CRKEngine5::SCreateInfo()) == 10001u &&
            engine->Open(Path(), nullptr, 0, false, true, false) == 10001u;
    // The store's tags the tool's list would bring.
    const std::vector<sfvtest::TagSpec>& tags = sfvtest::Tags();
    if (ready)
      sfvtest::PutTags(*engine, {tags[sfvtest::kRating - 1], tags[sfvtest::kLabel - 1], tags[sfvtest::kHeadline - 1]});
    VXPIP pattern;
    VXBlob blob;
    ready = ready && vxpiptest::MakePattern(pattern, 8, 8) && pattern.SaveToMemory(blob, VXPIP::eFormatJPG, 24, 80, 0.1, true);
    jpeg.assign(reinterpret_cast<const char*>(blob.Buffer()), blob.Size());
    App().LendEngineForTesting(engine.get());
    App().CreateApplicationObjectForTesting();
    App().CreateDatabaseObjectForTesting();
    SetSwitch(true);
    advised = std::make_unique<dbevents::Advised>(static_cast<IDatabase*>(App().GetDatabaseObject()), sink);
    ready = ready && App().GetDatabaseObject() && advised->Cookie() != 0;
    framed.frame.SetAppEventListenerForTesting(appevents::Place::eDatabaseView, [this](const SAppEvent& e) {
      if (e.m_nType == eAppEventEngine && e.m_pEvent)
        viewHeard.emplace_back(e.m_pEvent->Major(), e.m_pEvent->Minor(), e.m_pEvent->Data1());
    });
  }
  ~Road() {
    framed.frame.SetAppEventListenerForTesting(appevents::Place::eDatabaseView, nullptr);
    framed.frame.CloseDatabase(false);
    App().SetDBScriptForTesting(nullptr);
    advised.reset();
    framed.frame.CloseProgressDialog();
    framed.frame.DestroyWindow();
    App().LendEngineForTesting(nullptr);
    engine->Close(nullptr, 0);
  }
  COrvidaApp& App() { return framed.program.App(); }
  CMainFrame& Frame() { return framed.frame; }
  CString Path() const { return CString(framed.folder.Win(u"road.rkd5").c_str()); }
  void SetSwitch(bool on) { App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefDatabaseScript)->SetBool(on); }
  bool Show() { return Frame().LoadDatabase(Path(), false, true, false); }
  // A picture below the test's folder, its folders made; its Windows path.
  CString Picture(const std::string& relative) {
    std::filesystem::create_directories(std::filesystem::path(framed.folder.Posix(relative)).parent_path());
    framed.folder.Write(relative, jpeg);
    return Win(relative);
  }
  CString Win(std::string relative) const {
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return CString(framed.folder.Win(plat::FromUtf8(relative)).c_str());
  }
  UINT FileId(const std::string& relative) const { return engine->GetFile(Win(relative), 0); }
  UINT FolderId(const std::string& relative) const { return engine->GetFolderOid(Win(relative + "\\"), nullptr, 0); }
  DWORD Scan(const std::string& folder) { return engine->ScanFolders({Win(folder)}, true, nullptr, nullptr, nullptr, 0); }
  // Waits until the sink heard the events, in this order, after what it
  // heard before; false when they did not come.
  bool HeardInOrder(const std::vector<std::string>& expected) {
    const bool came = testsupport::PumpUntil([&] {
      size_t at = mark;
      for (const std::string& e : expected) {
        auto found = std::find(sink->heard.begin() + long(at), sink->heard.end(), e);
        if (found == sink->heard.end()) return false;
        at = size_t(found - sink->heard.begin()) + 1;
      }
      next = at;
      return true;
    });
    if (came) mark = next;
    return came;
  }
  // Waits until the database view heard the engine's event.
  bool ViewHeard(UINT group, UINT code, UINT n1) {
    return testsupport::PumpUntil([&] {
      return std::find(viewHeard.begin(), viewHeard.end(), std::make_tuple(group, code, n1)) != viewHeard.end();
    });
  }
  std::string Heard() const {
    std::string all;
    for (const std::string& e : sink->heard) all += e + "\n";
    return all;
  }

  // The log outlives the plug-in manager, which logs its shutdown.
  CTZLLogfile log;
  VXFileSystem fs;
  appevents::Framed framed;
  apptest::RegisteredLibrary library;
  vxpimgrtest::PlugInFolder plugins;
  vxpimgrtest::TestManager manager;
  std::unique_ptr<CRKEngine5> engine;
  std::string jpeg;
  _com_ptr_t<dbevents::Sink> sink{new dbevents::Sink};
  _com_ptr_t<dbevents::Sink> script{new dbevents::Sink};
  std::unique_ptr<dbevents::Advised> advised;
  std::vector<std::tuple<UINT, UINT, UINT>> viewHeard;
  size_t mark = 0, next = 0;
  bool ready = false;
};

std::string RoadText(const char* what, UINT id) { return std::string(what) + " " + std::to_string(id); }

}  // namespace

TEST(DatabaseEventsRoad, TheEnginesOwnOperationsReachTheSinkInOrder) {
  if (!testsupport::InFreshProcess()) return;
  Road road;
  ASSERT_TRUE(road.ready);
  CRKEngine5& engine = *road.engine;
  road.App().SetDBScriptForTesting(road.script);
  ASSERT_TRUE(road.Show());
  ASSERT_TRUE(road.HeardInOrder({"Open()"})) << road.Heard();
  UINT a = 0, b = 0, moved = 0, other = 0, trips = 0, places = 0;
  struct Step {
    const char* what;
    std::function<void()> act;
    std::function<std::vector<std::string>()> heard;
  };
  const Step steps[] = {
      {"scan",
       [&] {
         road.Picture("new/a.jpg");
         road.Picture("new/b.jpg");
         ASSERT_EQ(road.Scan("new"), 10001u);
         a = road.FileId("new/a.jpg");
         b = road.FileId("new/b.jpg");
         ASSERT_NE(a, 0u);
         ASSERT_NE(b, 0u);
       },
       [&] {
         return std::vector<std::string>{"FolderAdded(" + RoadText("Folder", road.FolderId("new")) + ")",
                                         "FileAdded(" + RoadText("File", std::min(a, b)) + ")",
                                         "FileAdded(" + RoadText("File", std::max(a, b)) + ")"};
       }},
      {"rename", [&] { ASSERT_EQ(engine.RenameFile(a, u"renamed.jpg", false), 10001u); },
       [&] { return std::vector<std::string>{"FileRenamed(" + RoadText("File", a) + ", 'a.jpg')"}; }},
      {"move",
       [&] {
         std::filesystem::create_directories(road.framed.folder.Posix("other"));
         ASSERT_EQ(engine.AddFolder(road.Win("other\\"), other), 10001u);
         ASSERT_EQ(engine.MoveFileW(a, other, moved, nullptr, false, false), 10001u);
       },
       [&] {
         return std::vector<std::string>{"FolderAdded(" + RoadText("Folder", other) + ")",
                                         "FileMoved(" + RoadText("File", moved) + ", " + RoadText("Folder", other) + ")"};
       }},
      {"rate", [&] { ASSERT_TRUE(engine.Metabase().SetRating(b, 3)); },
       [&] { return std::vector<std::string>{"MetadataRatingChanged(" + RoadText("File", b) + ")"}; }},
      {"label", [&] { ASSERT_TRUE(engine.Metabase().SetLabel(b, u"Red")); },
       [&] { return std::vector<std::string>{"MetadataLabelChanged(" + RoadText("File", b) + ")"}; }},
      {"metadata",
       [&] {
         VXMetabase::CTagValues values(&engine.Metabase());
         values.AddValue(sfvtest::V(sfvtest::kHeadline, u"Harbour", VXMetabase::eValueUpdate), false, false);
         ASSERT_TRUE(engine.Metabase().SetFileValues(b, values, 0, 0));
       },
       [&] { return std::vector<std::string>{"MetadataUpdate(" + RoadText("File", b) + ")"}; }},
      {"annotate",
       [&] {
         VXAnnoContainer container(nullptr);
         container.AddLayer(u"Notes", nullptr, false);
         ASSERT_TRUE(engine.AnnoManager().SetContainer(b, container, CRKAnnoManager::eUpdateNone, 0, 0));
       },
       [&] { return std::vector<std::string>{"AnnotationsUpdate(" + RoadText("File", b) + ")"}; }},
      {"categories",
       [&] {
         CRKGroup5 first, second;
         first.Name() = u"Trips";
         second.Name() = u"Places";
         ASSERT_EQ(engine.AddGroup(&first, false), 10001u);
         ASSERT_EQ(engine.AddGroup(&second, false), 10001u);
         trips = first.Oid();
         places = second.Oid();
         ASSERT_EQ(engine.MoveGroup(trips, places, nullptr), 10001u);
         ASSERT_EQ(engine.MoveGroup(trips, 0, nullptr), 10001u);
       },
       [&] {
         return std::vector<std::string>{"CategoryAdded(" + RoadText("Category", trips) + ")",
                                         "CategoryAdded(" + RoadText("Category", places) + ")",
                                         "CategoryMoved(" + RoadText("Category", trips) + ", " +
                                             RoadText("Category", places) + ")",
                                         "CategoryMoved(" + RoadText("Category", trips) + ", Nothing)"};
       }},
      {"attribute row",
       [&] {
         VXSimpleDB& attributes = engine.SimpleDB();
         ASSERT_TRUE(attributes.DomainCreate(u"Notes", 10, u"", 0));
         VXSimpleDB::SAttribute note;
         note.domain_oid = attributes.GetDomainOid(u"Notes");
         note.name = u"note";
         note.dtype = VXSimpleDB::DataTypeString;
         ASSERT_TRUE(attributes.AttributeCreate(note));
         VXSimpleDB::InstanceMap values;
         values[0].emplace_back(note.oid, u"by the sea", VXSimpleDB::SValue::FlagUpdated, VXSimpleDB::DataTypeString);
         UINT instance = 0;
         ASSERT_TRUE(attributes.DataSet(b, values, false, &instance, 0));
       },
       [&] { return std::vector<std::string>{"AttributeFileDataUpdate(" + RoadText("File", b) + ", Nothing)"}; }},
      {"remove", [&] { ASSERT_EQ(engine.RemoveFile(moved, true, true), 10001u); },
       [&] { return std::vector<std::string>{"FileRemoved(oid " + std::to_string(moved) + ")"}; }},
      // What follows the removal is heard once this rating is.
      {"rate again", [&] { ASSERT_TRUE(engine.Metabase().SetRating(b, 4)); },
       [&] { return std::vector<std::string>{"MetadataRatingChanged(" + RoadText("File", b) + ")"}; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(road.HeardInOrder(step.heard())) << road.Heard();
  }
  // Nothing told of the removed file as updated after it went.
  const auto removed = std::find(road.sink->heard.begin(), road.sink->heard.end(), "FileRemoved(oid " + std::to_string(moved) + ")");
  EXPECT_EQ(std::find(removed, road.sink->heard.end(), "FileUpdated(" + RoadText("File", moved) + ")"), road.sink->heard.end())
      << road.Heard();
  // The script was never advised: only the sink hears.
  EXPECT_TRUE(road.script->heard.empty());
}

TEST(DatabaseEventsRoad, OpenAndCloseComeOncePerDatabaseAndNothingWithoutTheScriptOrItsSwitch) {
  if (!testsupport::InFreshProcess()) return;
  Road road;
  ASSERT_TRUE(road.ready);
  // A Database object of the class object, as another program makes one.
  IClassFactory* factory = CDatabase::MakeClassFactory();
  _com_ptr_t<IDispatch> made;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&made)), S_OK);
  factory->Release();
  _com_ptr_t<dbevents::Sink> stranger(new dbevents::Sink);
  dbevents::Advised strangerAdvised(made, stranger);
  ASSERT_NE(strangerAdvised.Cookie(), 0u);

  road.App().SetDBScriptForTesting(road.script);
  ASSERT_TRUE(road.Show());
  EXPECT_EQ(road.sink->heard, std::vector<std::string>{"Open()"});
  EXPECT_EQ(plat::ToUtf8(road.App().GetDBEventClass().view()),
            plat::ToUtf8(RKGetDatabaseScriptFileName(road.engine.get()).view()) + "|-Database");
  EXPECT_NE(road.App().GetDBEventClass().Find(u"road.bas|-Database"), -1);
  road.Picture("one/a.jpg");
  ASSERT_EQ(road.Scan("one"), 10001u);
  const UINT a = road.FileId("one/a.jpg");
  ASSERT_TRUE(road.HeardInOrder({"FileAdded(" + RoadText("File", a) + ")"})) << road.Heard();

  // Each condition off in turn: the view still hears the engine's event, the sink nothing.
  struct Off {
    const char* what;
    std::function<void()> off, on;
    const char* file;
  };
  const Off offs[] = {
      {"switch off", [&] { road.SetSwitch(false); }, [&] { road.SetSwitch(true); }, "one/b.jpg"},
      {"no script", [&] { road.App().SetDBScriptForTesting(nullptr); },
       [&] { road.App().SetDBScriptForTesting(road.script); }, "one/c.jpg"},
  };
  for (const Off& o : offs) {
    SCOPED_TRACE(o.what);
    o.off();
    const size_t before = road.sink->heard.size();
    road.Picture(o.file);
    ASSERT_EQ(road.Scan("one"), 10001u);
    const UINT id = road.FileId(o.file);
    ASSERT_TRUE(road.ViewHeard(10000, 200, id));
    EXPECT_EQ(road.sink->heard.size(), before) << road.Heard();
    o.on();
  }
  // The loading overlay keeps the event from the view, not from the script.
  road.Frame().SetLoaderOverlayForTesting(true);
  road.Picture("one/d.jpg");
  ASSERT_EQ(road.Scan("one"), 10001u);
  const UINT d = road.FileId("one/d.jpg");
  ASSERT_TRUE(road.HeardInOrder({"FileAdded(" + RoadText("File", d) + ")"})) << road.Heard();
  EXPECT_FALSE(std::count(road.viewHeard.begin(), road.viewHeard.end(), std::make_tuple(10000u, 200u, d)));
  road.Frame().SetLoaderOverlayForTesting(false);

  // Close once, with the database still open; the script goes with it.
  road.sink->heard.clear();
  road.Frame().CloseDatabase(false);
  EXPECT_EQ(road.sink->heard, std::vector<std::string>{"Close()"});
  EXPECT_FALSE(road.App().IsDBScriptLoaded());
  EXPECT_TRUE(road.App().GetDBEventClass().IsEmpty());
  // A second close has no database to tell of.
  road.Frame().CloseDatabase(false);
  EXPECT_EQ(road.sink->heard, std::vector<std::string>{"Close()"});
  // Opened again, the script is loaded again and hears Open once.
  ASSERT_TRUE(road.Frame().LoadDatabase(road.Path(), false, false, false));
  EXPECT_EQ(road.sink->heard, (std::vector<std::string>{"Close()", "Open()"}));
  EXPECT_TRUE(road.App().IsDBScriptLoaded());
  road.Frame().CloseDatabase(false);
  EXPECT_EQ(road.sink->heard, (std::vector<std::string>{"Close()", "Open()", "Close()"}));
  EXPECT_TRUE(stranger->heard.empty());
}

TEST(DatabaseEventsRoad, AnotherProgramsSinkHearsAScanIsDroppedWhenItGoesAndCutOffWhenItSleeps) {
  if (!testsupport::InFreshProcess()) return;
  Road road;
  ASSERT_TRUE(road.ready);
  road.App().SetDBScriptForTesting(road.script);
  ASSERT_TRUE(road.Show());
  const COutsideCallerForTesting caller(road.framed.folder, CLSID_Application);
  _com_ptr_t<IClassFactory> factory;
  factory.Attach(CApplication::MakeClassFactory());
  DWORD registered = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_Application, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &registered), S_OK);
  // Waits for the tool to print the text (what else it says on standard
  // error does not end the wait); its calls arrive through this thread's messages.
  auto said = [&](const std::string& out, const std::string& text, const testsupport::ProgramChild&) {
    return testsupport::PumpUntil([&] { return testsupport::FileBytes(out + ".out").find(text) != std::string::npos; });
  };
  const std::vector<std::string> listen = {"--events", "_IDatabaseEvents"};
  const std::string first = road.framed.folder.Posix("listener");
  auto tool = caller.Start({"Database"}, first, listen);
  ASSERT_TRUE(said(first, "(listening)", *tool)) << tool->Err();
  road.Picture("far/a.jpg");
  ASSERT_EQ(road.Scan("far"), 10001u);
  const UINT a = road.FileId("far/a.jpg");
  ASSERT_TRUE(road.HeardInOrder({"FileAdded(" + RoadText("File", a) + ")"})) << road.Heard();
  // The tool has no library of ours to read the names from: FileAdded by its id.
  EXPECT_TRUE(said(first, "#10((object))", *tool)) << tool->Err();

  // Killed: its connection goes (as the connection closes, or at the next
  // firing at the latest), and that firing does not wait for it.
  tool->Signal(SIGKILL);
  tool->Wait();
  const auto killed = std::chrono::steady_clock::now();
  road.Picture("far/b.jpg");
  ASSERT_EQ(road.Scan("far"), 10001u);
  ASSERT_TRUE(road.HeardInOrder({"FileAdded(" + RoadText("File", road.FileId("far/b.jpg")) + ")"})) << road.Heard();
  EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(20));
  auto connections = [&] {
    _com_ptr_t<IEnumConnections> all;
    EXPECT_EQ(dbevents::EventsPoint(static_cast<IDatabase*>(road.App().GetDatabaseObject()))->EnumConnections(&all), S_OK);
    CONNECTDATA data[4];
    ULONG fetched = 0;
    all->Next(4, data, &fetched);
    for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();
    return fetched;
  };
  EXPECT_EQ(connections(), 1u);

  // A sink that sleeps longer than the shortened limit is cut off and disconnected.
  const std::string second = road.framed.folder.Posix("sleeper");
  std::vector<std::string> sleepy = listen;
  sleepy.insert(sleepy.end(), {"--sink-sleep", "8000"});
  auto sleeper = caller.Start({"Database"}, second, sleepy);
  ASSERT_TRUE(said(second, "(listening)", *sleeper)) << sleeper->Err();
  EXPECT_EQ(connections(), 2u);
  plat::com::SetCallLimit(500);
  const auto fired = std::chrono::steady_clock::now();
  road.Picture("far/c.jpg");
  ASSERT_EQ(road.Scan("far"), 10001u);
  ASSERT_TRUE(road.HeardInOrder({"FileAdded(" + RoadText("File", road.FileId("far/c.jpg")) + ")"})) << road.Heard();
  EXPECT_TRUE(testsupport::PumpUntil([&] { return connections() == 1u; }));
  const auto took = std::chrono::steady_clock::now() - fired;
  plat::com::SetCallLimit(0);
  EXPECT_GE(took, std::chrono::milliseconds(500));
  EXPECT_LT(took, std::chrono::milliseconds(8000));
  // It heard the first event of the scan, whichever that was, and no other.
  EXPECT_TRUE(said(second, "((object))", *sleeper)) << sleeper->Err();
  EXPECT_NE(road.framed.program.LogText().find("did not answer in time"), std::string::npos);
  sleeper->Signal(SIGKILL);
  sleeper->Wait();
  EXPECT_EQ(CoRevokeClassObject(registered), S_OK);
}
