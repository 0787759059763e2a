/*
 * Runs the plug-in manager against a temporary plug-in folder whose test libraries record when
 * their instances are created, terminated and deleted. A test copies libraries, writes a
 * configuration, starts the manager and asks for plug-ins by extension; the manager then loads the
 * library and keeps one instance per plug-in name and thread until SignOffThread or Shutdown. The
 * checks compare instance pointers, recorded counts and log lines. The folder has to be filled and
 * configured before Startup, and instance pointers must not be used after a sign-off or shutdown.
 * The icon tests swap the process-wide shell providers and put them back.
 */
#include "VXPlugInManagerTests.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "gdi/ShellIcons.h"
#include "imaging/VXPIP.h"
#include "testsupport/IconTheme.h"
#include "win32/Shell.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

using vxpimgrtest::Format;
using vxpimgrtest::PlugInFolder;
using vxpimgrtest::TestManager;

namespace {

// A failed lookup becomes the text "(none)", so a comparison reports a readable mismatch and no
// null pointer is followed.
CString PlugInManagerTestsName(VXPIFileFormat* plugIn) {
  return plugIn ? plugIn->GetPlugInInfo()->ShortName : CString(u"(none)");
}

bool PlugInManagerTestsHas(const std::vector<CString>& list, const char16_t* item) {
  return std::find(list.begin(), list.end(), CString(item)) != list.end();
}

// JPEG and THM through the first counting plug-in; .SHR claimed by two
// formats; .BRK first claimed by a plug-in that does not exist.
class PlugInManager : public ::testing::Test {
 protected:
  // The fifth argument of Format decides who comes first for a shared extension: AAA has -1 and
  // goes before BBB with the default, although BBB stands earlier in the text. The file names on
  // disk are lower-case while most configured names are upper-case, so finding a library must not
  // depend on case.
  void SetUp() override {
    folder.Copy("vxpicounta5E.rkpi");
    folder.Copy("vxpicountb5E.rkpi");
    folder.Configure(Format("JPEG", 1, "VXPICOUNTA", ".JPG .JPEG", 0, "<metadata><iptc>r,w</iptc></metadata>") +
                     Format("THM", 2, "vxpicounta", ".THM") + Format("BBB", 4, "VXPICOUNTA", ".SHR") +
                     Format("AAA", 3, "VXPICOUNTB", ".SHR", -1) + Format("CCC", 5, "VXPIMISSING", ".BRK", -2) +
                     Format("DDD", 6, "VXPICOUNTA", ".BRK"));
    // A fatal failure here makes the test framework skip the test body, so the tests can rely on a
    // started manager.
    ASSERT_TRUE(manager.Startup(&folder.log, folder.Win(), nullptr));
  }
  // Declared before the manager and so destroyed after it: the manager holds a pointer to the
  // folder's log.
  PlugInFolder folder;
  TestManager manager;
};

TEST_F(PlugInManager, ExtensionSpellingsFindTheSameFormat) {
  // The forms differ in the dot, in case and in surrounding blanks and tabs; each has to be
  // brought to .JPG before the lookup.
  for (const char16_t* spelling : {u"jpg", u".jpg", u".Jpg", u"  .JPG \t"}) {
    SCOPED_TRACE(plat::ToUtf8(spelling));
    EXPECT_EQ(PlugInManagerTestsName(manager.GetPlugInForExtension(spelling)), CString(u"VXPICOUNTA"));
    VXPIConfigFormatList::const_iterator found;
    ASSERT_TRUE(manager.GetFormatForExtension(spelling, found));
    EXPECT_EQ(found->Tag, CString(u"JPEG"));
    EXPECT_TRUE(manager.IsSupportedExtension(spelling));
    EXPECT_TRUE(manager.IsJPEG(spelling));
  }
  EXPECT_TRUE(manager.IsJPEG(u"thm"));
  // The JPEG set does not follow the plug-in: BBB claims .SHR with the same plug-in that JPEG
  // uses, and still .SHR is not in the set.
  EXPECT_FALSE(manager.IsJPEG(u".SHR"));
  EXPECT_EQ(PlugInManagerTestsName(manager.GetPlugInForFile(u"C:\\photos\\b.jpeg")), CString(u"VXPICOUNTA"));
  // Metadata options: upper-cased only, no dot added.
  EXPECT_EQ(manager.GetMDOptions(u".jpg").IPTC, DWORD(SVXPIMetadataInfo::MDRead | SVXPIMetadataInfo::MDWrite));
  // Without the dot nothing is found and a default record comes back: no abilities, and 14 as the
  // user word, which switches IPTC, EXIF and PDF off.
  EXPECT_EQ(manager.GetMDOptions(u"jpg").IPTC, 0u);
  EXPECT_EQ(manager.GetMDOptions(u"jpg").User, 14u);
  // One instance serves every spelling, the THM format's lower-case name included.
  EXPECT_EQ(folder.Count("VXPICOUNTA", "create"), 1);
  // Compares the instances themselves: two formats that name the same plug-in share one instance
  // on one thread.
  EXPECT_EQ(manager.GetPlugInForExtension(u".THM"), manager.GetPlugInForExtension(u"JPG"));
  VXPIConfigFormatList::const_iterator none;
  EXPECT_FALSE(manager.GetFormatForExtension(u".XYZ", none));
  // A failed search leaves the iterator at the end of the manager's own list, so it must not be
  // dereferenced.
  EXPECT_TRUE(none == manager.Formats().end());
}

// Instances are kept under the pair of plug-in name and thread id, and the name is compared
// without regard to case.
TEST_F(PlugInManager, SignOffThreadReleasesOnlyThatThreadsInstances) {
  const DWORD self = GetCurrentThreadId();
  VXPIFileFormat* first = manager.GetPlugIn({u"VXPICOUNTA", self});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(manager.GetPlugIn({u"vxpiCountA", self}), first);
  EXPECT_NE(manager.GetPlugIn({u"VXPICOUNTB", self}), nullptr);
  // An id that owns no instance here: the call must leave this thread's two instances alone.
  manager.SignOffThread(self + 1);
  EXPECT_EQ(folder.Count("VXPICOUNTA", "delete"), 0);
  manager.SignOffThread(self);
  EXPECT_EQ(folder.Count("VXPICOUNTA", "terminate"), 1);
  EXPECT_EQ(folder.Count("VXPICOUNTA", "delete"), 1);
  EXPECT_EQ(folder.Count("VXPICOUNTB", "delete"), 1);
  // After the sign-off, first points to a deleted instance. The same request makes a new one,
  // which raises the create count to 2.
  EXPECT_NE(manager.GetPlugIn({u"VXPICOUNTA", self}), nullptr);
  EXPECT_EQ(folder.Count("VXPICOUNTA", "create"), 2);
  EXPECT_TRUE(folder.Logged("VXPlugInManager: new instance for VXPICOUNTA"));
}

// Walks through three switches in turn: one format off, all formats off and on, and the alpha
// flag. Later steps depend on the earlier ones having been undone, so the order matters.
TEST_F(PlugInManager, DisabledFormatsAreInvisibleOnlyToTheEnabledOnlyCalls) {
  manager.EnableFormats({1}, false);
  EXPECT_TRUE(folder.Logged("VXPlugInManager: Disabled Formats: .JPG;.JPEG"));
  EXPECT_EQ(manager.GetPlugInForExtension(u".JPG"), nullptr);
  EXPECT_FALSE(manager.IsSupportedExtension(u".JPG"));
  std::vector<CString> list;
  // With true the entries come as file patterns such as *.JPG, with false as bare extensions such
  // as .JPG.
  manager.GetExtensionList(list, true);
  EXPECT_FALSE(PlugInManagerTestsHas(list, u"*.JPG"));
  EXPECT_TRUE(PlugInManagerTestsHas(list, u"*.THM"));
  // The JPEG set keeps what it had.
  EXPECT_TRUE(manager.IsJPEG(u".JPG"));
  VXPIConfigFormatList::const_iterator found;
  EXPECT_TRUE(manager.GetFormatForExtension(u".JPG", found));
  UINT id = 0;
  CString tag, formatClass;
  // Finds the disabled format too, and accepts the extension without a dot and in lower case.
  EXPECT_TRUE(manager.GetFormatTagFromExtension(u"jpeg", id, tag, formatClass));
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(tag, CString(u"JPEG"));
  EXPECT_EQ(formatClass, CString(u"image"));
  // Asking by id lists disabled formats as well and keeps the order in which each format names its
  // extensions: .JPG before .JPEG. The full list further down is sorted and has .JPEG first.
  manager.GetExtensionList({1, 2}, list, false);
  EXPECT_EQ(list, (std::vector<CString>{u".JPG", u".JPEG", u".THM"}));
  manager.GetExtensionListForClasses({u"image"}, list, false);
  EXPECT_TRUE(PlugInManagerTestsHas(list, u".JPG"));

  // No ids switch every format; an unknown id changes nothing.
  manager.EnableFormats({}, false);
  // The list still holds the extensions of the previous call, so finding it empty also shows that
  // the call replaces the contents and does not append.
  manager.GetExtensionList(list, false);
  EXPECT_TRUE(list.empty());
  manager.EnableFormats({}, true);
  manager.EnableFormats({999}, false);
  manager.GetExtensionList(list, false);
  // .SHR and .BRK are each claimed by two formats but appear once.
  EXPECT_EQ(list, (std::vector<CString>{u".BRK", u".JPEG", u".JPG", u".SHR", u".THM"}));
  EXPECT_NE(manager.GetPlugInForExtension(u".JPG"), nullptr);

  // Alpha: disable sets AlphaOff on the record, no ids apply to all.
  manager.EnableAlpha({2}, false);
  // Goes through all the formats, so that a flag set on a wrong one is noticed as well as a
  // missing one on id 2.
  for (const auto& format : manager.Formats())
    EXPECT_EQ((format.Flags & SVXPIConfigFormat::AlphaOff) != 0, format.Id == 2) << format.Id;
  manager.EnableAlpha({}, true);
  for (const auto& format : manager.Formats()) EXPECT_FALSE(format.Flags & SVXPIConfigFormat::AlphaOff);
}

TEST_F(PlugInManager, AnExtensionOfTwoFormatsGoesToTheFirstOnly) {
  // AAA and BBB both claim .SHR; AAA's -1 wins, so the instance comes from VXPICOUNTB.
  EXPECT_EQ(PlugInManagerTestsName(manager.GetPlugInForExtension(u".SHR")), CString(u"VXPICOUNTB"));
  // The first plug-in cannot load: no second try.
  EXPECT_EQ(manager.GetPlugInForExtension(u".BRK"), nullptr);
  EXPECT_TRUE(folder.Logged("Load failed for plug-in "));
  // The library's file name is the plug-in name with 5E.rkpi added.
  EXPECT_TRUE(folder.Logged("VXPIMISSING5E.rkpi ("));
  EXPECT_TRUE(folder.Logged("VXPIMgr: No plug-in for extension '.BRK'"));
  // DDD could have served .BRK, and BBB .SHR, both through VXPICOUNTA. A count of zero shows that
  // neither lookup fell through to the second format.
  EXPECT_EQ(folder.Count("VXPICOUNTA", "create"), 0);
}

// Class names are matched without regard to case, and a class is listed once however many formats
// belong to it.
TEST_F(PlugInManager, ClassesAndSortedCopies) {
  SVXPIClassInfo info;
  EXPECT_TRUE(manager.GetClassInfoW(u"IMAGE", info));
  EXPECT_EQ(info.Id, 1);
  EXPECT_FALSE(manager.GetClassInfoW(u"audio", info));
  std::vector<CString> classes;
  manager.GetClassList(classes);
  EXPECT_EQ(classes, std::vector<CString>{u"image"});
  VXPIConfigFormatList sorted;
  manager.GetFormats(sorted, u"en");
  std::vector<CString> tags;
  for (const auto& format : sorted) tags.push_back(format.Tag);
  // The copy is alphabetical, which is neither the order of the ids (JPEG is 1, AAA is 3) nor that
  // of the fifth argument (CCC has the lowest, -2).
  EXPECT_EQ(tags, (std::vector<CString>{u"AAA", u"BBB", u"CCC", u"DDD", u"JPEG", u"THM"}));
}

// User formats are appended behind the six configured ones. The plug-in they name is replaced by
// one chosen from their class: VXPIPIP for image, VXPIMM for audio.
TEST_F(PlugInManager, UserFormatsFollowAndGetTheirPlugIn) {
  SVXPIConfigFormat user;
  user.Tag = u"USR";
  user.Id = 1;  // ids of user formats are not compared
  user.Class = u"Image";
  user.Flags = SVXPIConfigFormat::Enabled | SVXPIConfigFormat::UserFormat;
  user.PlugIn = u"VXPICOUNTA";
  // .JPG is claimed by the configured JPEG format as well, to see which of the two is asked.
  user.Extensions = {u".USR", u".JPG"};
  SVXPIConfigFormat media = user;
  media.Tag = u"MED";
  media.Class = u"audio";
  media.Extensions = {u".MED"};
  EXPECT_TRUE(manager.AddUserFormats({user, media}));
  // Six configured formats and two user formats; the user ones therefore sit at the indices 6 and
  // 7 checked below.
  ASSERT_EQ(manager.Formats().size(), 8u);
  EXPECT_EQ(manager.Formats()[6].PlugIn, CString(u"VXPIPIP"));
  EXPECT_EQ(manager.Formats()[6].Priority, 1000);
  EXPECT_EQ(manager.Formats()[7].PlugIn, CString(u"VXPIMM"));
  // The configured format keeps .JPG.
  EXPECT_EQ(PlugInManagerTestsName(manager.GetPlugInForExtension(u".JPG")), CString(u"VXPICOUNTA"));
  EXPECT_TRUE(manager.IsSupportedExtension(u".USR"));
  VXPIConfigFormatList users;
  EXPECT_TRUE(manager.GetUserFormats(users));
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].Tag, CString(u"USR"));
  // Adding again replaces them.
  EXPECT_TRUE(manager.AddUserFormats({media}));
  // The two earlier user formats are gone and only MED is left: 6 + 1.
  EXPECT_EQ(manager.Formats().size(), 7u);
  EXPECT_TRUE(manager.RemoveUserFormats());
  // Removal takes just the user formats; the six from the configuration stay.
  EXPECT_EQ(manager.Formats().size(), 6u);
  EXPECT_FALSE(manager.IsSupportedExtension(u".USR"));
}

// Plug-in names that are not plain names never become library paths: a
// copy of a counting plug-in lies where each of them would point.
TEST(PlugInManagerNames, NamesThatAreNoPlainNamesLoadNothing) {
  PlugInFolder folder;
  // The plug-in folder lies directly below the root, so this copy is what ..\X would reach.
  folder.Copy("vxpicounta5E.rkpi", folder.root.Posix("X5E.rkpi"));
  std::filesystem::create_directories(folder.Posix("sub"));
  folder.Copy("vxpicounta5E.rkpi", folder.Posix("sub/X5E.rkpi"));
  const std::string rootWin = plat::ToUtf8(folder.root.Win());
  const std::string rootPosix = folder.root.Posix("");
  // Covers a step to the parent, absolute paths in Windows and POSIX form, subfolders with either
  // slash, and a name with a blank.
  const std::string names[] = {"..\\X", rootWin + "\\X", rootPosix + "/X", "sub\\X", "sub/X", ".\\sub\\X", "X Y"};
  std::string formats;
  int id = 1;
  for (const auto& name : names) {
    // Gives each name its own extension, .E1 to .E7. The counter ends at 8, so the loop below runs
    // k from 1 to 7 and finds the name at index k - 1.
    formats += Format("F" + std::to_string(id), id, name, ".E" + std::to_string(id));
    ++id;
  }
  folder.Configure(formats);
  TestManager manager;
  ASSERT_TRUE(manager.Startup(&folder.log, folder.Win(), nullptr));
  // One more from a database: a stored record without the user-format flag keeps its name.
  SVXPIConfigFormat stored;
  stored.Tag = u"STORED";
  stored.Id = 77;
  stored.Class = u"image";
  // Without the UserFormat flag the manager does not pick a plug-in by class, so the name ..\X
  // reaches the loading step unchanged.
  stored.Flags = SVXPIConfigFormat::Enabled;
  stored.PlugIn = u"..\\X";
  stored.Extensions = {u".EVL"};
  manager.AddUserFormats({stored});
  for (int k = 1; k < id; ++k) {
    const CString ext(plat::FromUtf8(".E" + std::to_string(k)).c_str());
    EXPECT_EQ(manager.GetPlugInForExtension(ext), nullptr) << names[k - 1];
  }
  EXPECT_EQ(manager.GetPlugInForExtension(u".EVL"), nullptr);
  // The copies were only renamed: an instance made from X5E.rkpi would still be counted as
  // VXPICOUNTA.
  EXPECT_EQ(folder.Count("VXPICOUNTA", "create"), 0);
  EXPECT_FALSE(PlugInFolder::Loaded(folder.root.Posix("X5E.rkpi")));
  EXPECT_FALSE(PlugInFolder::Loaded(folder.Posix("sub/X5E.rkpi")));
  EXPECT_TRUE(folder.Logged("X5E.rkpi (7b)"));
}

// Shutdown has to succeed with nothing to release, and a lookup in the empty format list answers
// null.
TEST(PlugInManagerLifecycle, ShutdownOfANeverStartedManager) {
  TestManager manager;
  EXPECT_TRUE(manager.Shutdown());
  EXPECT_TRUE(manager.Formats().empty());
  EXPECT_EQ(manager.GetPlugInForExtension(u".JPG"), nullptr);
}

// Startup reports success even when the configuration cannot be parsed; the error goes to the log
// and lookups find no plug-in.
TEST(PlugInManagerLifecycle, AnUnreadableConfigurationStillStarts) {
  PlugInFolder folder;
  folder.Copy("vxpicounta5E.rkpi");
  // The stream is a temporary that closes at the end of this statement, so the cut-off text is on
  // disk before Startup reads it.
  std::ofstream(folder.Posix("vxpiconfig.xml")) << "<vxpiconfig><formats><format tag=\"JPEG\"";
  TestManager manager;
  EXPECT_TRUE(manager.Startup(&folder.log, folder.Win(), nullptr));
  EXPECT_TRUE(folder.Logged("Error while parsing the plug-in configuration file: 'Error in configuration file"));
  // The second spelling has no dot and is lower-case, yet the log names it .PNG: the message shows
  // the normalized form.
  for (const char16_t* ext : {u".JPG", u"png"}) EXPECT_EQ(manager.GetPlugInForExtension(ext), nullptr);
  EXPECT_TRUE(folder.Logged("VXPIMgr: No plug-in for extension '.JPG'"));
  EXPECT_TRUE(folder.Logged("VXPIMgr: No plug-in for extension '.PNG'"));
  // The folder scan lists the plug-in file without loading it.
  EXPECT_TRUE(folder.Logged("        Plug-in: "));
  EXPECT_EQ(folder.Count("VXPICOUNTA", "create"), 0);
}

// Spreads instances of four libraries over two threads. Shutdown must release them all, including
// those of a thread that has ended without signing off, or a library would stay loaded.
TEST(PlugInManagerLifecycle, ShutdownUnloadsEveryLibrary) {
  PlugInFolder folder;
  const char* libraries[] = {"vxpicounta5E.rkpi", "vxpicountb5E.rkpi", "vxpiimgdef5E.rkpi", "vxpipip5E.rkpi"};
  for (const char* library : libraries) folder.Copy(library);
  // PNG names no plug-in and gets the default one, VXPIIMGDEF.
  folder.Configure(Format("A", 1, "VXPICOUNTA", ".A") + Format("B", 2, "VXPICOUNTB", ".B") +
                   Format("PNG", 3, "", ".PNG"));
  TestManager manager;
  ASSERT_TRUE(manager.Startup(&folder.log, folder.Win(), nullptr));
  // This format names no plug-in either, but as a user format of class image it is given VXPIPIP.
  SVXPIConfigFormat user;
  user.Tag = u"USR";
  user.Class = u"image";
  user.Flags = SVXPIConfigFormat::Enabled | SVXPIConfigFormat::UserFormat;
  user.Extensions = {u".USR"};
  manager.AddUserFormats({user});
  EXPECT_EQ(PlugInManagerTestsName(manager.GetPlugInForExtension(u".PNG")), CString(u"VXPIIMGDEF"));
  EXPECT_EQ(PlugInManagerTestsName(manager.GetPlugInForExtension(u".USR")), CString(u"VXPIPIP"));
  // A worker's instances of A and B beside the main thread's.
  std::thread([&] {
    // The worker's id becomes part of the key, so these two are new instances and stay cached
    // after the thread has ended.
    EXPECT_NE(manager.GetPlugInForExtension(u".A"), nullptr);
    EXPECT_NE(manager.GetPlugInForExtension(u".B"), nullptr);
  }).join();
  EXPECT_NE(manager.GetPlugInForExtension(u".A"), nullptr);
  // Confirms that the libraries are loaded now; otherwise finding them unloaded after Shutdown
  // would prove nothing.
  for (const char* library : libraries) EXPECT_TRUE(PlugInFolder::Loaded(folder.Posix(library))) << library;
  EXPECT_TRUE(manager.Shutdown());
  // The five are PNG, USR and A on the main thread, and A and B on the worker.
  EXPECT_TRUE(folder.Logged("VXPlugInManager: plug-in instances for threads. 5"));
  for (const char* library : libraries) EXPECT_FALSE(PlugInFolder::Loaded(folder.Posix(library))) << library;
  // VXPICOUNTA was created once for the worker and once for the main thread, and both instances
  // must be deleted.
  EXPECT_EQ(folder.Count("VXPICOUNTA", "create"), 2);
  EXPECT_EQ(folder.Count("VXPICOUNTA", "delete"), 2);
  // The formats stay; the next request loads anew.
  EXPECT_EQ(manager.Formats().size(), 4u);
  EXPECT_TRUE(manager.Startup(&folder.log, folder.Win(), nullptr));
  EXPECT_NE(manager.GetPlugInForExtension(u".A"), nullptr);
  EXPECT_EQ(folder.Count("VXPICOUNTA", "create"), 3);
}

// A library the manager gives up on is not kept loaded, so that the
// library's count stays that of its cached instances.
TEST(PlugInManagerLifecycle, ALibraryWithoutTheExportIsLetGo) {
  PlugInFolder folder;
  folder.Copy("vxpinoexport5E.rkpi");
  folder.Configure(Format("N", 1, "VXPINOEXPORT", ".N"));
  TestManager manager;
  ASSERT_TRUE(manager.Startup(&folder.log, folder.Win(), nullptr));
  EXPECT_EQ(manager.GetPlugInForExtension(u".N"), nullptr);
  // The log shows the attempt but neither of the two failure lines that follow: the library itself
  // could be loaded, and no instance was ever tried, since the export to make one is absent.
  EXPECT_TRUE(folder.Logged("Loading plug-in "));
  EXPECT_FALSE(folder.Logged("Load failed for plug-in"));
  EXPECT_FALSE(folder.Logged("plug-in failed to create or initialize."));
  EXPECT_FALSE(PlugInFolder::Loaded(folder.Posix("vxpinoexport5E.rkpi")));
}

// Three formats, one per outcome: PNG has a codec and uses it, DIS has one but its configuration
// forbids it, and NOC has an extension no codec knows.
TEST(PlugInManagerCodecs, TheCodecCheckFollowsTheImageLayersFormats) {
  PlugInFolder folder;
  folder.Configure(Format("PNG", 1, "", ".PNG") + Format("DIS", 2, "", ".JPG", 0, "<wic>DISABLED</wic>") +
                   Format("NOC", 3, "", ".NOCODEC"));
  TestManager manager;
  ASSERT_TRUE(manager.Startup(&folder.log, folder.Win(), nullptr));
  // Keyed by tag, so the checks do not depend on the order of the formats.
  std::map<CString, DWORD> flags;
  for (const auto& format : manager.Formats()) flags[format.Tag] = format.Flags;
  EXPECT_TRUE(flags[u"PNG"] & SVXPIConfigFormat::WICCodec);
  EXPECT_FALSE(flags[u"DIS"] & SVXPIConfigFormat::WICCodec);
  EXPECT_FALSE(flags[u"NOC"] & SVXPIConfigFormat::WICCodec);
  const std::string log = folder.LogText();
  const size_t installed = log.find("    WIC codecs installed for these formats: ");
  ASSERT_NE(installed, std::string::npos);
  // Cuts out the rest of this one log line. If no line break follows, the length is larger than
  // what is left and substr stops at the end of the text.
  const std::string list = log.substr(installed, log.find('\n', installed) - installed);
  // The separators on both sides make sure that .PNG is a whole entry and not part of a longer
  // one.
  EXPECT_NE(list.find(";.PNG;"), std::string::npos) << list;
  // .JPG is listed as installed although DIS may not use it: the setting clears the format's flag,
  // not the entry in this list.
  EXPECT_NE(list.find(".JPG"), std::string::npos) << list;
  EXPECT_TRUE(folder.Logged("    No codec for: NOC"));
  EXPECT_TRUE(folder.Logged("    Not using codec for: DIS"));
}

// Two threads get two instances; one thread keeps its own.
TEST(PlugInManagerThreads, EachThreadGetsItsOwnInstance) {
  PlugInFolder folder;
  folder.Copy("vxpicounta5E.rkpi");
  folder.Configure(Format("A", 1, "VXPICOUNTA", ".A"));
  TestManager manager;
  // Startup also accepts a null log.
  ASSERT_TRUE(manager.Startup(nullptr, folder.Win(), nullptr));
  // The first index is the thread, the second its request. Each worker writes its own row and the
  // rows are read after the joins, so no lock is needed.
  VXPIFileFormat* got[2][2] = {};
  DWORD ids[2] = {};
  std::atomic<int> ready{0};
  auto worker = [&](int k) {
    ids[k] = GetCurrentThreadId();
    got[k][0] = manager.GetPlugInForExtension(u".A");
    // Without this meeting point the first thread could end before the second begins. If the
    // system then gave its id out again, the second would be handed the first one's cached
    // instance.
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();  // both hold theirs at once
    // Another spelling of the same extension, which must lead to the instance this thread already
    // has.
    got[k][1] = manager.GetPlugInForExtension(u"a");
  };
  std::thread first(worker, 0), second(worker, 1);
  first.join();
  second.join();
  ASSERT_NE(got[0][0], nullptr);
  ASSERT_NE(got[1][0], nullptr);
  EXPECT_NE(got[0][0], got[1][0]);
  EXPECT_EQ(got[0][0], got[0][1]);
  EXPECT_EQ(got[1][0], got[1][1]);
  EXPECT_EQ(folder.Count("VXPICOUNTA", "create"), 2);
  // The id is passed in, so any thread can sign off another, here one that has already ended. Only
  // its instance goes; the second thread's remains for Shutdown.
  manager.SignOffThread(ids[0]);
  EXPECT_EQ(folder.Count("VXPICOUNTA", "delete"), 1);
  manager.Shutdown();
  EXPECT_EQ(folder.Count("VXPICOUNTA", "delete"), 2);
}

// ---- icons

std::atomic<int> g_plugInManagerTestsFetches{0};

// Counts each call and then passes it on to the themed lookup, so the tests can tell a cached icon
// from a fetched one.
HICON PlugInManagerTestsCountingIcon(std::u16string_view path, UINT flags) {
  ++g_plugInManagerTestsFetches;
  return plat::ThemedFileIcon(path, flags);
}

// Puts the counting icon function in place of the shell's and sets up a theme that has an icon for
// JPEG files.
class PlugInManagerIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UpdateShellUiProviders([](plat::ShellUiProviders& p) {
      // The whole record is saved but only the icon function replaced; the other providers keep
      // working during the test.
      s_saved = p;
      p.fileIcon = PlugInManagerTestsCountingIcon;
    });
    // The counter is global to the process and would otherwise keep the fetches of an earlier
    // test.
    g_plugInManagerTestsFetches = 0;
    // A 32-pixel image with a red square of 16 pixels at (8, 8); the rest stays transparent. The
    // pixel test below depends on these numbers.
    theme.AddIcon("Adwaita", "32x32/mimetypes", "image-jpeg.svg",
                  testsupport::ScopedIconTheme::Square(32, 8, 8, 16, "#ff0000"));
    for (const char* name : {"a.jpg", "b.JPG"}) folder.root.Write(name, "not really a picture");
    // Icons need no configured format, so the configuration can stay empty.
    folder.Configure("");
    ASSERT_TRUE(manager.Startup(&folder.log, folder.Win(), nullptr));
  }
  void TearDown() override { plat::SetShellUiProviders(s_saved); }

  // Static, so that the lambda in SetUp can reach it without capturing anything.
  static inline plat::ShellUiProviders s_saved;
  PlugInFolder folder;
  // Built from folder.root, so folder has to be declared above it.
  testsupport::ScopedIconTheme theme{folder.root};
  TestManager manager;
};

// The cache is keyed by extension without regard to case: a.jpg twice and b.JPG once give the same
// handle and cost one fetch.
TEST_F(PlugInManagerIcons, OneFetchPerExtensionUntilShutdown) {
  HICON a = nullptr, again = nullptr, b = nullptr;
  ASSERT_TRUE(manager.GetIcon(CString(folder.root.Win(u"a.jpg").c_str()), a));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(manager.GetIcon(CString(folder.root.Win(u"a.jpg").c_str()), again));
  EXPECT_TRUE(manager.GetIcon(CString(folder.root.Win(u"b.JPG").c_str()), b));
  EXPECT_EQ(again, a);
  EXPECT_EQ(b, a);
  EXPECT_EQ(g_plugInManagerTestsFetches.load(), 1);
  manager.Shutdown();
  ASSERT_TRUE(manager.Startup(&folder.log, folder.Win(), nullptr));
  EXPECT_TRUE(manager.GetIcon(CString(folder.root.Win(u"a.jpg").c_str()), a));
  // Shutdown emptied the cache, so the same file is fetched a second time.
  EXPECT_EQ(g_plugInManagerTestsFetches.load(), 2);
  // A type without icon, and a file that does not exist, give none.
  folder.root.Write("c.mp3", "");
  EXPECT_FALSE(manager.GetIcon(CString(folder.root.Win(u"c.mp3").c_str()), a));
  // The variable held a valid handle from the call before; a failed call has to reset it to null.
  EXPECT_EQ(a, nullptr);
  EXPECT_FALSE(manager.GetIcon(CString(folder.root.Win(u"missing.png").c_str()), a));
}

// Here GetIcon draws the icon into an image of the asked size: (48 - 32) / 2 = 8 pixels of
// background remain on each side.
TEST_F(PlugInManagerIcons, TheIconIsCentredOverTheBackground) {
  VXPIP image;
  const COLORREF blue = RGB(0, 0, 255);
  ASSERT_TRUE(manager.GetIcon(CString(folder.root.Win(u"a.jpg").c_str()), &image, 48, blue));
  EXPECT_EQ(image.Width(), 48);
  EXPECT_EQ(image.Height(), 48);
  EXPECT_EQ(image.BPP(), 32);
  EXPECT_EQ(image.ImageInfo().m_strFileName, CString(folder.root.Win(u"a.jpg").c_str()));
  // The 32-pixel icon at (8, 8): its red square covers 16..31.
  const struct {
    int x, y;
    COLORREF color;
  } probes[] = {{24, 24, RGB(255, 0, 0)}, {16, 16, RGB(255, 0, 0)}, {31, 31, RGB(255, 0, 0)},
                {15, 15, blue},           {32, 32, blue},           {1, 1, blue},
                {10, 40, blue}};
  for (const auto& p : probes) {
    COLORREF color = COLORREF(0);
    ASSERT_TRUE(image.GetPixelColor(CPoint(p.x, p.y), color));
    // Only the three colour bytes are compared; the pixel has 32 bits, and its top byte is no part
    // of the expected colour.
    EXPECT_EQ(DWORD(color) & 0xFFFFFF, DWORD(p.color)) << p.x << "," << p.y;
  }
  // Smaller sizes grow to the system's icon size.
  ASSERT_TRUE(manager.GetIcon(CString(folder.root.Win(u"a.jpg").c_str()), &image, 8, blue));
  EXPECT_EQ(image.Width(), 32);
  // Both sizes were drawn from one cached icon: the size asked for is not part of the key.
  EXPECT_EQ(g_plugInManagerTestsFetches.load(), 1);
}

// Checks that a missing icon function is answered with false. The manager is never started here,
// so GetIcon has to cope with that as well.
TEST(PlugInManagerIconsNoProvider, WithoutAProviderThereIsNoIcon) {
  static plat::ShellUiProviders saved;
  plat::UpdateShellUiProviders([](plat::ShellUiProviders& p) {
    saved = p;
    p.fileIcon = nullptr;
  });
  PlugInFolder folder;
  folder.root.Write("a.jpg", "");
  TestManager manager;
  HICON icon = nullptr;
  // An EXPECT and not an ASSERT: the test must go on to the next line, which gives the providers
  // back to the tests that follow.
  EXPECT_FALSE(manager.GetIcon(CString(folder.root.Win(u"a.jpg").c_str()), icon));
  plat::SetShellUiProviders(saved);
}

}  // namespace
