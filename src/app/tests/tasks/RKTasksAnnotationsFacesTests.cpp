// The face operations on a real catalogue of the committed test pictures
// (two frontal faces and a side face; the side face alone) and a picture
// without faces, with the real tool and Debian's cascades: the detector
// asks its cascades in turn and counts attempts and hits; detected faces
// become tagged face regions of the named layer with the files' sizes, and
// the counters say what happened; a layer's faces skip or are replaced;
// DeleteFaces removes them with the layers they leave empty; without a
// cascade nothing is detected or changed and the user is told; faces
// written to XMP reach the file; regions the tool wrote replace the faces of
// "Persons"; regions become faces in one go; the faces of one image are
// added with snapshot undo; a master's stand-in gives picture and size; a
// cancel stops a list at the file it reached;
// the build's shared folder links the cascades.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AnnotationTasksTestSupport.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "dll/engine/tests/metabase/RegionTestSupport.h"
#include "dll/engine/tests/support/ETToolFixture.h"
#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/RKThumb.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabaseTagDiff.h"
#include "imaging/VXPIP.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKFaceDetector.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/tasks/RKTaskManager.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/LogFile.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/ScopeExit.h"

namespace {

using Task = CRKTaskAnnotations;

enum EFacesTestFiles : UINT { kFacesFile = 1, kPlainFile = 2, kProfileFile = 3, kTaggedFile = 4, kFacesFileCount = 4 };

// The region tags beside the write-back fixture's own (with the tool's group names).
constexpr const char16_t* kFacesTags =
    u"INSERT INTO md_tag_group (oid, src, id) VALUES (20, 1, 'MWG::Regions'), (21, 1, 'Exif::Main');"
    u"INSERT INTO md_tag_group_etg VALUES (20, 0, 'XMP'), (20, 1, 'XMP-mwg-rs'), (21, 0, 'EXIF'), (21, 1, 'IFD0');"
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(155, 0, 20, 'Regions', 'RegionInfo', 0, 2, 'struct', 0, 1, 16777217), "
    u"(274, 0, 21, '274', 'Orientation', 0, 101, 'int16u', 0, 1, 1), "
    u"(80, 0, 9, 'InstanceID', 'InstanceID', 0, 2, 'string', 0, 1, 1), "
    u"(81, 0, 1, 'CreatorTool', 'CreatorTool', 0, 2, 'string', 0, 1, 1);";

constexpr const char* kFacesTagged =
    "{AppliedToDimensions={W=320,H=240,Unit=pixel},RegionList=["
    "{Area={W=0.1,H=0.2,X=0.25,Y=0.5,Unit=normalized},Type=Face,Name=Anna},"
    "{Area={W=0.1,H=0.1,X=0.7,Y=0.3,Unit=normalized},Type=Face,Name=Ben}]}";

std::string FacesTestData(const char* name) { return testsupport::OwnProgramFolder() + "/testdata/" + name; }

// The program, and an engine over a catalogue of the four pictures in the
// test's folder, the store with the region tags, annotations and a cache,
// lent to the application; the cascades linked into a folder of the test's.
struct FacesProgram {
  FacesProgram()
      : framed(taskstest::Strings() + annotaskstest::Strings(), taskstest::Messages() + annotaskstest::Messages()) {
    Build();
    ready = framed.ready && !::testing::Test::HasFailure();
    framed.program.App().LendEngineForTesting(&db.Engine());
  }
  ~FacesProgram() { framed.program.App().LendEngineForTesting(nullptr); }

  void Build() {
    CRKEngine5& engine = db.Engine();
    engine.Settings()->Attach(&engine.DB(), u"dbset");
    ASSERT_TRUE(engine.Log()->Open(folder.Win(u"engine-log.txt").c_str(), 10));
    SVXPIMetadataInfo::SOptions jpeg;
    jpeg.IPTC = jpeg.EXIF = jpeg.XMP = 0xB;
    jpeg.User = SVXPIMetadataInfo::UFAllowCreateIPTCEXIF;
    engine.SetMDOptionsForTesting({{u".JPG", jpeg}});
    std::filesystem::create_directories(db.PosixOf(""));
    std::filesystem::copy_file(FacesTestData("faces.jpg"), db.PosixOf("faces.jpg"));
    testsupport::ToolOutput({"vips", "black", db.PosixOf("plain.jpg"), "320", "240", "--bands", "3"});
    std::filesystem::copy_file(FacesTestData("profile.jpg"), db.PosixOf("profile.jpg"));
    std::filesystem::copy_file(db.PosixOf("plain.jpg"), db.PosixOf("tagged.jpg"));
    regiontest::TagRegions(plat::ToWindowsPath(db.PosixOf("tagged.jpg")).value_or(u""), kFacesTagged);
    db.Load({u"faces.jpg", u"plain.jpg", u"profile.jpg", u"tagged.jpg"}, kFacesTags);
    const UINT sizes[][2] = {{440, 300}, {320, 240}, {128, 128}, {320, 240}};
    for (UINT id = 1; id <= kFacesFileCount; ++id) {
      CRKCatFile5 record = db.Record(id);
      record.Properties().Width = sizes[id - 1][0];
      record.Properties().Height = sizes[id - 1][1];
      ASSERT_EQ(engine.Catalog().UpdateFile(record), 10001u);
      // The picture itself as the stored thumbnail: the tests detect on
      // thumbnails (an engine without plug-ins makes no cached previews).
      const std::string posix = db.Posix(id);
      const std::string bytes = testsupport::FileBytes(posix);
      CRKThumb thumb(id);
      thumb.Create(sizes[id - 1][0], sizes[id - 1][1], CRKThumb::eFormatJPEG, UINT(bytes.size()),
                   reinterpret_cast<const BYTE*>(bytes.data()));
      ASSERT_EQ(engine.AddThumb(id, thumb), 10001u);
    }
    VXMetabase& store = db.Store();
    for (auto& [id, group] : store.Groups())
      for (auto& [key, tag] : group.tags)
        if (tag->oid == 155) tag->flags = 0x1000001;
    engine.AnnoManager().Open();
    engine.VXPGetProperty(CRKAnnoManager::eOptSyncKeywords)->SetBool(false);
    engine.VXPGetProperty(CRKAnnoManager::eOptWriteRegions)->SetBool(false);
    engine.VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
    ASSERT_TRUE(engine.CacheManager() || engine.InitCacheManager());
    std::filesystem::create_directories(folder.Posix("ov"));
    std::filesystem::create_directories(folder.Posix("no-cascades"));
    for (const char16_t* name : CRKFaceDetector::CascadeFiles()) {
      const std::string file = "/usr/share/opencv4/haarcascades/" + plat::ToUtf8(name);
      if (std::filesystem::exists(file)) std::filesystem::create_symlink(file, folder.Posix("ov/" + plat::ToUtf8(name)));
    }
  }

  // A task that detects with the linked cascades.
  std::unique_ptr<Task> NewTask(const char16_t* cascades = u"ov") {
    auto task = std::make_unique<Task>();
    task->SetCascadeFolderForTesting(CString(folder.Win(cascades).c_str()));
    return task;
  }
  CRKAnnoManager& Annotations() { return db.Engine().AnnoManager(); }

  // "layer: tag tag ..." of the file's stored container, one face region a
  // tag ("?" without one); other objects as "*".
  std::vector<std::string> Stored(UINT file) {
    VXAnnoContainer container(nullptr);
    if (!Annotations().GetContainer(file, container, 0)) return {"none"};
    std::vector<std::string> out;
    for (const VXAnnoLayer* layer : container.Layers()) {
      std::string line = plat::ToUtf8(std::u16string(layer->Name().GetString())) + ":";
      for (const VXAnnoObject* object : layer->Objects()) {
        const bool face = object->ClassData() == Task::kFaceShapeId;
        const std::string tag = plat::ToUtf8(std::u16string(object->GetTag().GetString()));
        line += " " + (face ? (tag.empty() ? std::string("?") : tag) : std::string("*"));
      }
      out.push_back(line);
    }
    return out;
  }

  testsupport::TestFolder folder;
  appevents::Framed framed;
  wbtest::WriteBackDatabase db;
  bool ready = false;
};

VXFaceDetect::SFaceDescriptor FacesCentre(const VXAnnoObject& object) {
  const auto& region = dynamic_cast<const VXAnnoRegion&>(object);
  VXFaceDetect::SFaceDescriptor d;
  d.left = region.GetLocation().X + region.GetWidth() / 2;
  d.top = region.GetLocation().Y + region.GetHeight() / 2;
  return d;
}

TEST(FaceDetector, TheCascadesAreAskedInTurnAndCountTheirAttemptsAndHits) {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(folder.Win(u"log.txt").c_str(), 10));
  CRKFaceDetector detector(CString(plat::ToWindowsPath("/usr/share/opencv4/haarcascades").value_or(u"").c_str()),
                           &log);
  ASSERT_TRUE(detector.HasFaceCascade());
  struct Case {
    const char* picture;
    size_t faces;
    DWORD attempts[3];
    DWORD hits[3];
  };
  // Cumulative over the detector's life: one detector serves a whole run.
  const Case cases[] = {
      {"faces.jpg", 2, {1, 0, 0}, {1, 0, 0}},
      {"plain", 0, {2, 1, 1}, {1, 0, 0}},
      {"profile.jpg", 1, {3, 2, 2}, {1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    VXPIP pip;
    if (std::string(c.picture) == "plain")
      ASSERT_TRUE(pip.Create(400, 300, 24, RGB(90, 90, 90)));
    else
      ASSERT_TRUE(pip.Load(CString(plat::ToWindowsPath(FacesTestData(c.picture)).value_or(u"").c_str())));
    const int width = pip.Width();
    std::vector<VXFaceDetect::SFaceDescriptor> faces;
    EXPECT_EQ(detector.DetectFaces(&pip, faces), c.faces > 0);
    EXPECT_EQ(faces.size(), c.faces);
    EXPECT_EQ(pip.Width(), width) << "the caller's picture is left as it was";
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(detector.m_nAttempts[i], c.attempts[i]) << i;
      EXPECT_EQ(detector.m_nHits[i], c.hits[i]) << i;
    }
  }
  // Debian ships no eye-pair cascade: named in the log, nothing else lost.
  log.Close();
  EXPECT_NE(testsupport::LogFileAsUtf8(folder.Posix("log.txt")).find("haarcascade_mcs_eyepair_small.xml"),
            std::string::npos);
}

TEST(TaskAnnotationsFaces, DetectedFacesBecomeTaggedRegionsOfTheLayerAndAreDeletedAgain) {
  if (!testsupport::InFreshProcess()) return;
  FacesProgram program;
  ASSERT_TRUE(program.ready);
  auto task = program.NewTask();
  Task::SFaceCounters counters;
  counters.added = 99;
  const std::vector<UINT> files = {kFacesFile, kPlainFile, kProfileFile};
  ASSERT_TRUE(task->DetectFaces(files, nullptr, u"Faces", Task::eFaceTag | Task::eFaceFromThumbnail, u"Unknown", counters));
  EXPECT_EQ(counters.processed, 3u);
  EXPECT_EQ(counters.stored, 2u);
  EXPECT_EQ(counters.added, 3u);
  // "Layer" is the empty layer every new container starts with.
  EXPECT_EQ(program.Stored(kFacesFile), (std::vector<std::string>{"Faces: Unknown Unknown", "Layer:"}));
  EXPECT_EQ(program.Stored(kPlainFile), (std::vector<std::string>{"none"})) << "no face, nothing stored";
  EXPECT_EQ(program.Stored(kProfileFile), (std::vector<std::string>{"Faces: Unknown", "Layer:"}));
  EXPECT_EQ(task->GetKind(), 0) << "a list operation records nothing";

  // The container of a file never annotated takes the file's size.
  VXAnnoContainer stored(nullptr);
  ASSERT_TRUE(program.Annotations().GetContainer(kFacesFile, stored, 0));
  EXPECT_EQ(stored.Properties().ImageSize.Width, 440.0f);
  EXPECT_EQ(stored.Properties().ImageSize.Height, 300.0f);
  EXPECT_EQ(stored.Properties().Zoom, 1.0);
  std::vector<float> centres;
  for (const VXAnnoObject* face : stored.Layers().front()->Objects()) centres.push_back(FacesCentre(*face).left);
  std::sort(centres.begin(), centres.end());
  ASSERT_EQ(centres.size(), 2u);
  EXPECT_NEAR(centres[0], 80.0f / 440.0f, 0.03f);
  EXPECT_NEAR(centres[1], 220.0f / 440.0f, 0.03f);

  // A shape beside the faces keeps its layer; the layer left empty goes;
  // without a layer name every layer is cleared, and the last one to go
  // takes the container with it.
  VXAnnoLayer* layer = stored.GetLayerByName(u"Faces");
  layer->AddObject(VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classShape,
                                                   u"68AAFB62-6CB1-49D3-ACF1-D2EBC4E3BC87"),
                   nullptr, true);
  ASSERT_TRUE(program.Annotations().SetContainer(kFacesFile, stored, CRKAnnoManager::eUpdateNone, 0, 0));
  auto remover = program.NewTask();
  ASSERT_TRUE(remover->DeleteFaces(files, nullptr, u"Faces", 0, 0));
  EXPECT_EQ(program.Stored(kFacesFile), (std::vector<std::string>{"Faces: *", "Layer:"}));
  EXPECT_EQ(program.Stored(kProfileFile), (std::vector<std::string>{"Layer:"}));
  ASSERT_TRUE(program.NewTask()->DeleteFaces({kProfileFile}, nullptr, nullptr, 0, 0));
  EXPECT_EQ(program.Stored(kProfileFile), (std::vector<std::string>{"none"}));
  EXPECT_FALSE(program.Annotations().HasContainer(kProfileFile, 0));
  EXPECT_EQ(annotaskstest::Name(*remover), "VXR_TASKMAN_ANNOTATIONS_DELETE_FACES");
}

TEST(TaskAnnotationsFaces, ALayerWithFacesIsSkippedOrItsFacesReplacedOrAddedTo) {
  if (!testsupport::InFreshProcess()) return;
  FacesProgram program;
  ASSERT_TRUE(program.ready);
  struct Case {
    const char* name;
    DWORD flags;
    bool result;
    Task::SFaceCounters counters;
    std::vector<std::string> stored;
  };
  // Each case on the faces the one before left.
  const Case cases[] = {
      {"the first run", 0, true, {1, 1, 2}, {"Faces: ? ?", "Layer:"}},
      {"bit 1 skips the file: none reached", Task::eFaceSkipWithFaces, false, {1, 0, 0}, {"Faces: ? ?", "Layer:"}},
      {"bits 1 and 2 replace the faces", Task::eFaceSkipWithFaces | Task::eFaceReplace | Task::eFaceTag, true,
       {1, 1, 2}, {"Faces: Tagged Tagged", "Layer:"}},
      {"neither adds beside them", 0, true, {1, 1, 2}, {"Faces: Tagged Tagged ? ?", "Layer:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Task::SFaceCounters counters;
    EXPECT_EQ(program.NewTask()->DetectFaces({kFacesFile}, nullptr, u"Faces", c.flags | Task::eFaceFromThumbnail, u"Tagged",
                                                  counters), c.result);
    EXPECT_EQ(counters.processed, c.counters.processed);
    EXPECT_EQ(counters.stored, c.counters.stored);
    EXPECT_EQ(counters.added, c.counters.added);
    EXPECT_EQ(program.Stored(kFacesFile), c.stored);
  }
  // Replacing on a picture without faces stores nothing: the old faces stay.
  ASSERT_TRUE(program.Annotations().CopyContainer(kFacesFile, kPlainFile, 0));
  Task::SFaceCounters counters;
  EXPECT_TRUE(program.NewTask()->DetectFaces({kPlainFile}, nullptr, u"Faces", Task::eFaceReplace | Task::eFaceFromThumbnail,
                                                   u"", counters));
  EXPECT_EQ(counters.stored, 0u);
  EXPECT_EQ(program.Stored(kPlainFile), (std::vector<std::string>{"Faces: Tagged Tagged ? ?", "Layer:"}));
}

TEST(TaskAnnotationsFaces, WithoutCascadesDetectionFailsChangesNothingAndSaysSo) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1");
  FacesProgram program;
  ASSERT_TRUE(program.ready);
  auto task = program.NewTask(u"no-cascades");
  Task::SFaceCounters counters;
  bool result = true;
  const std::string said = appevents::Said(program.framed.folder, [&] {
    result = task->DetectFaces({kFacesFile, kProfileFile}, nullptr, u"Faces", 0, u"", counters);
  });
  EXPECT_FALSE(result);
  EXPECT_NE(said.find("No face cascade"), std::string::npos) << said;
  EXPECT_EQ(counters.processed, 0u);
  EXPECT_EQ(program.Stored(kFacesFile), (std::vector<std::string>{"none"}));
  program.db.Engine().Log()->Flush();
  EXPECT_NE(testsupport::LogFileAsUtf8(program.folder.Posix("engine-log.txt")).find("no face cascade"),
            std::string::npos);

  // The viewer's detection on one image: refused, no snapshot, nothing to undo.
  VXAnnoContainer container(nullptr);
  container.FileOid() = kFacesFile;
  auto single = program.NewTask(u"no-cascades");
  std::vector<VXAnnoRegion*> added;
  appevents::Said(program.framed.folder, [&] {
    result = single->AddRegionDetectFaces(kFacesFile, container.GetActiveLayer(), &added);
  });
  EXPECT_FALSE(result);
  EXPECT_TRUE(added.empty());
  EXPECT_EQ(single->GetSnapshot()->GetFileSize(), 0);
  EXPECT_FALSE(single->CanUndo());
}

TEST(TaskAnnotationsFaces, FacesWrittenToXMPReachTheFileWhereTheToolReadsThem) {
  if (!testsupport::InFreshProcess()) return;
  FacesProgram program;
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.db.Engine();
  Task::SFaceCounters counters;
  ASSERT_TRUE(program.NewTask()->DetectFaces({kFacesFile}, nullptr, u"Faces", Task::eFaceTag | Task::eFaceFromThumbnail,
                                                u"Ann", counters));
  ASSERT_EQ(counters.added, 2u);
  engine.VXPGetProperty(CRKAnnoManager::eOptWriteRegions)->SetBool(true);
  auto task = program.NewTask();
  ASSERT_TRUE(task->WriteFacesToXMP({kFacesFile, kPlainFile}, nullptr));
  EXPECT_EQ(annotaskstest::Name(*task), "VXR_TASKMAN_ANNOTATIONS_WRITE_XMP");

  // The engine's write-back of the regions the store now holds.
  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  VXMetabaseTagDiff diff(&engine);
  ASSERT_TRUE(diff.CreateDiff(std::vector<UINT>{kFacesFile}, 3, u"en"));
  VXETWrapper::Writer writer(&driver, 0);
  ASSERT_TRUE(diff.ToWriter(kFacesFile, writer));
  VXETWrapper::SFileNamePair pair;
  pair.nFileId = kFacesFile;
  pair.strFileName = plat::ToWindowsPath(program.db.PosixOf("faces.jpg")).value_or(u"");
  pair.strWBFileName = plat::ToWindowsPath(program.db.PosixOf("faces.xmp")).value_or(u"");
  VXETWrapper::CResultMap results;
  ASSERT_TRUE(driver.Write(&engine.Metabase(), pair, writer, results,
                           VXETWrapper::eWriteInPlace | VXETWrapper::eWriteIgnoreMinor, nullptr))
      << plat::ToUtf8(driver.ErrorOutput());
  const std::string regions = regiontest::ToolRegions(pair.strFileName);
  EXPECT_EQ(regions.substr(0, regions.find('/', regions.find('/') + 1)), "Face;Face/Ann;Ann") << regions;
  EXPECT_NE(regions.find("440.000000/300.000000"), std::string::npos) << regions;
}

TEST(TaskAnnotationsFaces, RegionsTheToolWroteReplaceTheFacesOfPersons) {
  if (!testsupport::InFreshProcess()) return;
  FacesProgram program;
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.db.Engine();
  // The store reads the regions; with write-back off they stay in the metadata.
  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  std::vector<VXMetabase::SFileDef> import{{kTaggedFile, VXMetabase::SFileDef::eImportNew, 0}};
  ASSERT_TRUE(engine.Metabase().ImportFiles(import, 0, &driver, nullptr));
  ASSERT_EQ(program.Stored(kTaggedFile), (std::vector<std::string>{"none"}));
  // A face found earlier in "Persons" and a shape in another layer.
  VXAnnoContainer container(nullptr);
  container.Properties().ImageSize = Gdiplus::SizeF(320, 240);
  VXAnnoLayer* persons = container.AddLayer(u"Persons", nullptr, false);
  auto* old = new VXAnnoRegion(persons);
  ASSERT_TRUE(old->CreateFace(Task::kFaceShapeId, Gdiplus::RectF(0.4f, 0.4f, 0.1f, 0.1f)));
  old->SetTag(u"Old");
  persons->AddObject(old, nullptr, true);
  ASSERT_TRUE(program.Annotations().SetContainer(kTaggedFile, container, CRKAnnoManager::eUpdateNone, 0, 0));

  auto task = program.NewTask();
  ASSERT_TRUE(task->ReadFacesFromXMP({kTaggedFile}, nullptr));
  std::vector<std::string> stored = program.Stored(kTaggedFile);
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored.front(), "Persons: Anna Ben");

  // The same regions into a layer of the caller's, in one go, not kept for undo.
  auto converter = program.NewTask();
  EXPECT_FALSE(converter->RegionsToFaces({}, u"From metadata"));
  ASSERT_TRUE(converter->RegionsToFaces({kTaggedFile}, u"From metadata"));
  EXPECT_FALSE(converter->CanUndo());
  EXPECT_EQ(converter->GetKind(), Task::eKindObjectAdd);
  EXPECT_EQ(converter->GetFileId(), kTaggedFile);
  stored = program.Stored(kTaggedFile);
  EXPECT_NE(std::find(stored.begin(), stored.end(), "From metadata: Anna Ben"), stored.end())
      << ::testing::PrintToString(stored);
}

TEST(TaskAnnotationsFaces, TheFacesOfOneImageAreAddedAndTakenBackByUndo) {
  if (!testsupport::InFreshProcess()) return;
  FacesProgram program;
  ASSERT_TRUE(program.ready);
  // "app.viewer.face.source" on the thumbnail.
  VXPropertySchema::SStringChoiceItem thumbnail;
  thumbnail.Data = 0;
  thumbnail.Text = u"Thumbnail";
  program.framed.program.App().GetAppSettings()->VXPGetProperty(10210)->SetStringChoice(thumbnail);
  struct Case {
    UINT file;
    size_t faces;
  };
  for (const Case& c : {Case{kFacesFile, 2}, Case{kPlainFile, 0}}) {
    SCOPED_TRACE(c.file);
    VXAnnoContainer container(nullptr);
    container.FileOid() = c.file;
    const std::string before = annotaskstest::Bytes(container);
    CRKTaskManager manager(nullptr);
    auto task = program.NewTask();
    std::vector<VXAnnoRegion*> added;
    ASSERT_TRUE(task->AddRegionDetectFaces(c.file, container.GetActiveLayer(), &added));
    EXPECT_EQ(added.size(), c.faces);
    EXPECT_EQ(container.GetActiveLayer()->Objects().size(), c.faces);
    EXPECT_EQ(task->GetKind(), Task::eKindObjectAdd);
    EXPECT_EQ(annotaskstest::Name(*task), "VXR_TASKMAN_ANNOTATIONS_OBJECT_ADD");
    manager.Add(task.release());
    annotaskstest::TestView view(program.framed.frame, container);
    ASSERT_TRUE(manager.Undo());
    EXPECT_EQ(view.heard, 1);
    EXPECT_EQ(annotaskstest::Bytes(container), before);
  }
}

}  // namespace

// With bit 16 the file that stands in for a master by verb 1 gives the
// picture and the size; the faces go to the master's own container.
TEST(TaskAnnotationsFaces, TheStandInOfAMasterGivesThePictureAndTheSize) {
  if (!testsupport::InFreshProcess()) return;
  FacesProgram program;
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.db.Engine();
  SRelationDef def;
  def.Name = u"Edited versions";
  def.Type = eRelationVersion;
  def.Flags = SRelationDef::eFlagEnabled;
  def.Verbs = eVerbThumbnail;
  ASSERT_TRUE(engine.RelationManager().AddDef(def));
  ASSERT_TRUE(engine.RelationManager().CreateManualRelation(kPlainFile, std::vector<UINT>{kFacesFile}, def.Oid));
  ASSERT_EQ(engine.RelationManager().GetVerbFile(kPlainFile, eVerbThumbnail), UINT(kFacesFile));
  Task::SFaceCounters counters;
  ASSERT_TRUE(program.NewTask()->DetectFaces({kPlainFile}, nullptr, u"Faces", Task::eFaceFromThumbnail, u"",
                                             counters));
  EXPECT_EQ(counters.added, 0u) << "the master's own picture has none";
  ASSERT_TRUE(program.NewTask()->DetectFaces({kPlainFile}, nullptr, u"Faces",
                                             Task::eFaceFromThumbnail | Task::eFaceFollowVerb, u"", counters));
  EXPECT_EQ(counters.added, 2u);
  EXPECT_EQ(program.Stored(kPlainFile), (std::vector<std::string>{"Faces: ? ?", "Layer:"}));
  EXPECT_EQ(program.Stored(kFacesFile), (std::vector<std::string>{"none"}));
  VXAnnoContainer stored(nullptr);
  ASSERT_TRUE(program.Annotations().GetContainer(kPlainFile, stored, 0));
  EXPECT_EQ(stored.Properties().ImageSize.Width, 440.0f);
  EXPECT_EQ(stored.Properties().ImageSize.Height, 300.0f);
}

// The user's cancel after the first file, through the dialog's own flag:
// detection and deletion stop with false, a write to XMP keeps what it
// wrote and answers true.
TEST(TaskAnnotationsFaces, ACancelAfterTheFirstFileStopsTheListAtIt) {
  if (!testsupport::InFreshProcess()) return;
  FacesProgram program;
  ASSERT_TRUE(program.ready);
  CRKTaskAnnotations::SetProgressHookForTesting([](CRKProgressDialogHelper* progress, size_t stepped) {
    ASSERT_NE(progress->GetDialog(), nullptr);
    if (stepped >= 1) progress->GetDialog()->m_bCancelled = true;
  });
  const auto unhook = plat::MakeScopeExit([] { CRKTaskAnnotations::SetProgressHookForTesting(nullptr); });
  const std::vector<UINT> files = {kFacesFile, kProfileFile};
  Task::SFaceCounters counters;
  EXPECT_FALSE(program.NewTask()->DetectFaces(files, nullptr, u"Faces", Task::eFaceFromThumbnail, u"", counters));
  EXPECT_EQ(counters.processed, 1u);
  EXPECT_EQ(program.Stored(kFacesFile), (std::vector<std::string>{"Faces: ? ?", "Layer:"}));
  EXPECT_EQ(program.Stored(kProfileFile), (std::vector<std::string>{"none"}));
  ASSERT_TRUE(program.Annotations().CopyContainer(kFacesFile, kProfileFile, 0));

  EXPECT_TRUE(program.NewTask()->WriteFacesToXMP(files, nullptr));
  EXPECT_FALSE(program.NewTask()->DeleteFaces(files, nullptr, u"Faces", 0, 0));
  EXPECT_EQ(program.Stored(kFacesFile), (std::vector<std::string>{"Layer:"}));
  EXPECT_EQ(program.Stored(kProfileFile), (std::vector<std::string>{"Faces: ? ?", "Layer:"})) << "not reached";
}

TEST(TaskAnnotationsFaces, TheCascadesComeFromDataOvInTheSharedFolderTheBuildLinks) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv shared("XDG_DATA_DIRS", (testsupport::OwnProgramFolder() + "/../share").c_str());
  taskstest::Catalogued program(0, {}, annotaskstest::Strings());
  ASSERT_TRUE(program.ready);
  CRKTaskAnnotations task;
  const CString folder = task.CascadeFolder();
  EXPECT_EQ(folder.Right(24), CString(u"Quelltar\\Orvida5\\data\\ov")) << plat::ToUtf8(std::u16string(folder.GetString()));
  CRKFaceDetector detector(folder);
  EXPECT_TRUE(detector.HasFaceCascade());
  VXPIP pip;
  ASSERT_TRUE(pip.Load(CString(plat::ToWindowsPath(FacesTestData("faces.jpg")).value_or(u"").c_str())));
  std::vector<VXFaceDetect::SFaceDescriptor> faces;
  EXPECT_TRUE(detector.DetectFaces(&pip, faces));
  EXPECT_EQ(faces.size(), 2u);
}
