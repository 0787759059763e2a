// Write-back through the real tool into JPEGs and sidecars the tests make,
// every result read back with a separate tool call: the targets chosen by
// the formats' options, read-only and unmappable names, an abort, the run's
// answer when its files fail, imported files nobody edited, and what the
// run leaves in the catalogue, the store, the history and the queue.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dll/engine/tests/support/MetabaseTestSupport.h"
#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/metabase/VXMetabase.h"
#include "base/TZLLogfile.h"
#include "testsupport/LogFile.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using wbtest::WriteBackDatabase;

// Takes pictures through one cycle: load them into a catalogue, edit values, run WriteBack, then
// compare the status in each entry, the metadata on disk, and the catalogue's pending rows, error
// mark and queue. The callback WriteBackRecord stores each progress message as one of these
// triples, so a test can check their order, and it can also end a run early. WriteBackEntries
// builds the list a run receives and updates in place.
struct SWriteBackSeen {
  UINT msg;
  UINT a;
  UINT b;
};

// The user pointer must be a vector of SWriteBackSeen that outlives the run; the cast is
// unchecked. A true return lets the run go on. To stop it, a test puts an entry with a = 99 into
// the vector first: that is size 1, the start message makes 2, the first file message makes 3, and
// the answer is false. Without that entry the front is the start message and the run goes on.
bool WriteBackRecord(VXMetabase::EWriteBackMsg msg, UINT a, UINT b, LPCWSTR, void* user) {
  auto* seen = static_cast<std::vector<SWriteBackSeen>*>(user);
  // The message is stored before the decision, so the size tested below counts it and front() is
  // valid even on the first call.
  seen->push_back({static_cast<UINT>(msg), a, b});
  // The first file done asks to stop when the list says so.
  return !(msg == VXMetabase::eWBMsgFile && seen->size() == 3 && seen->front().a == 99);
}

// The entries keep the order of the ids, so files[k] answers for the k-th id given. Both
// importFlags and status start at nonzero marks: the run has to replace the status with its
// outcome, while the 7 must come through unchanged.
std::vector<VXMetabase::SFileDef> WriteBackEntries(std::initializer_list<UINT> ids) {
  std::vector<VXMetabase::SFileDef> files;
  for (UINT id : ids) {
    VXMetabase::SFileDef entry;
    entry.fileId = id;
    entry.importFlags = 7;
    entry.status = 9;
    files.push_back(entry);
  }
  return files;
}

// Follows one file through everything a successful run touches: the entry, the messages, the
// picture, the pending state, the error mark, the queue, the history and the events.
TEST(MetabaseWriteBack, AJpegGetsRatingLabelAndKeywordsAndTheRunIsRecorded) {
  WriteBackDatabase db;
  db.Load({u"a.jpg"});
  db.Edit(1, 3, u"Red", {u"Harbour", u"Sea"});
  // Without pending rows before the run, the zero expected after it would prove nothing.
  ASSERT_GT(db.PendingRows(1), 0);
  // A failure of an earlier run is cleared by a successful one.
  CRKCatFile5 record = db.Record(1);
  record.SetWriteBackError(true);
  // The mark set on the local record has to be stored in the catalogue, or the later check that
  // the run cleared it would pass without testing anything.
  ASSERT_EQ(db.Engine().Catalog().UpdateFile(record), 10001u);

  std::vector<VXMetabase::SFileDef> files = WriteBackEntries({1});
  std::vector<SWriteBackSeen> seen;
  std::vector<UINT> written;
  CString output, errors;
  ASSERT_TRUE(db.Store().WriteBack(files, 0, nullptr, &output, &errors, nullptr, &WriteBackRecord, &seen, &written));

  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].status, VXMetabase::eWBWritten);
  EXPECT_EQ(files[0].importFlags, 7u);
  EXPECT_EQ(written, std::vector<UINT>{1});
  // One file gives three messages: start, file, end. The end message carries 0 in a when the run
  // went through; the abort test gets 1 there.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].msg, 0u);
  EXPECT_EQ(seen[0].a, 1u);
  EXPECT_EQ(seen[1].msg, 1u);
  EXPECT_EQ(seen[1].a, 1u);
  EXPECT_EQ(seen[1].b, 1u);
  EXPECT_EQ(seen[2].msg, 2u);
  EXPECT_EQ(seen[2].a, 0u);

  const std::string file = db.Posix(1);
  EXPECT_EQ(WriteBackDatabase::Read(file, "XMP-xmp:Rating"), "3");
  EXPECT_EQ(WriteBackDatabase::Read(file, "XMP-xmp:Label"), "Red");
  // The keywords go to two fields, the hierarchical and the flat one, and both have to agree. Read
  // returns the items of a list separated by line breaks.
  EXPECT_EQ(WriteBackDatabase::Read(file, "XMP-lr:HierarchicalSubject"), "Harbour\nSea");
  EXPECT_EQ(WriteBackDatabase::Read(file, "XMP-dc:Subject"), "Harbour\nSea");
  EXPECT_FALSE(std::filesystem::exists(db.PosixOf("a.xmp")));

  EXPECT_EQ(db.PendingRows(1), 0);
  EXPECT_FALSE(db.Store().NeedsWriteBackFile(1, nullptr));
  EXPECT_FALSE(db.Record(1).GetWriteBackError());
  EXPECT_FALSE(db.Record(1).GetPendingMetadata());
  EXPECT_EQ(db.QueueEntries(1), std::vector<std::string>{"4 143"});
  EXPECT_EQ(db.HistoryUpdates(1), 1);
  EXPECT_EQ(db.EventCount(650, 1), 1u);
}

// Each case has a database of its own, so a sidecar or queue entry of one case cannot satisfy the
// checks of the next.
TEST(MetabaseWriteBack, TheFormatsOptionsChooseTheFileOrANewSidecar) {
  struct Case {
    const char* what;
    const char16_t* name;
    DWORD user;
    const char* sidecar;
    bool inFile;
  };
  const Case cases[] = {
      {"a JPEG takes its XMP", u"a.jpg", SVXPIMetadataInfo::UFAllowCreateIPTCEXIF, "a.xmp", true},
      {"user bit 0x10 sends it to the sidecar", u"b.jpg", SVXPIMetadataInfo::UFForceXMPSidecar, "b.xmp", false},
      {"a format the tool cannot write gets a sidecar", u"c.bin", 0, "c.xmp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBackDatabase db;
    // The options are registered under .JPG while the files end in .jpg, so the sidecar case also
    // depends on a lookup that ignores case. For c.bin no options are given at all.
    db.Engine().SetMDOptionsForTesting({{u".JPG", wbtest::JpegOptions(c.user)}});
    // Only c.bin needs its folder and content made here, before the load; the .jpg cases need no
    // such step.
    if (!std::u16string(c.name).ends_with(u".jpg")) {
      std::filesystem::create_directories(db.Folder().Posix("files"));
      db.Folder().Write("files/" + plat::ToUtf8(c.name), "not an image");
    }
    db.Load({c.name});
    db.Edit(1, 4, u"", {});
    std::vector<VXMetabase::SFileDef> files = WriteBackEntries({1});
    ASSERT_TRUE(db.Store().WriteBack(files, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(files[0].status, VXMetabase::eWBWritten);
    const std::string sidecar = db.PosixOf(c.sidecar);
    // Exactly one place may receive the metadata: a sidecar beside a JPEG written in place is as
    // wrong as a missing one for the other two cases.
    EXPECT_EQ(std::filesystem::exists(sidecar), !c.inFile);
    if (c.inFile) {
      EXPECT_EQ(WriteBackDatabase::Read(db.Posix(1), "XMP-xmp:Rating"), "4");
      EXPECT_EQ(db.QueueEntries(1), std::vector<std::string>{"4 143"});
    } else {
      EXPECT_EQ(WriteBackDatabase::Read(sidecar, "XMP-xmp:Rating"), "4");
      // The second number of the queue entry depends on the target: 143 when the picture itself
      // was written, 15 when only the sidecar was.
      EXPECT_EQ(db.QueueEntries(1), std::vector<std::string>{"4 15"});
    }
    // A forced sidecar must leave the picture itself without the rating. The check is limited to
    // the JPEG, since c.bin holds plain text.
    if (std::u16string(c.name).ends_with(u".jpg") && !c.inFile)
      EXPECT_EQ(WriteBackDatabase::Read(db.Posix(1), "XMP-xmp:Rating"), "");
    EXPECT_EQ(db.PendingRows(1), 0);
  }
}

TEST(MetabaseWriteBack, AReadOnlyTargetIsLeftPending) {
  WriteBackDatabase db;
  db.Load({u"a.jpg"});
  db.Edit(1, 2, u"", {});
  // Write permission goes for owner, group and others alike. The remove option leaves the read
  // bits, so the tool can still read the file back below.
  std::filesystem::permissions(
      db.Posix(1),
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write,
      std::filesystem::perm_options::remove);
  std::vector<VXMetabase::SFileDef> files = WriteBackEntries({1});
  std::vector<SWriteBackSeen> seen;
  // The run answers true although it wrote nothing: a read-only file counts as skipped, not as
  // failed.
  EXPECT_TRUE(db.Store().WriteBack(files, 0, nullptr, nullptr, nullptr, nullptr, &WriteBackRecord, &seen, nullptr));
  EXPECT_EQ(files[0].status, VXMetabase::eWBOffline);
  EXPECT_EQ(WriteBackDatabase::Read(db.Posix(1), "XMP-xmp:Rating"), "");
  // The edit has to survive for a later run: the rows and the write-back set still name the file,
  // and neither an error mark nor a queue entry is left behind.
  EXPECT_GT(db.PendingRows(1), 0);
  EXPECT_TRUE(db.Store().NeedsWriteBackFile(1, nullptr));
  EXPECT_FALSE(db.Record(1).GetWriteBackError());
  EXPECT_TRUE(db.QueueEntries(1).empty());
  // Reported as not written: no file message for a file the second pass never took.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].msg, 2u);
}

// Linux names in the form the catalogue keeps them: a line break or a tab
// is a private-use character there, and a real one again for the tool.
TEST(MetabaseWriteBack, NamesWithQuotesSignsBlanksAndLettersAreWrittenAndALineBreakIsRefusedAlone) {
  // The order matters: the first five names can be given to the tool, the last three contain a
  // line break or a tab. A new name belongs on the right side of that border, with kSendable
  // adjusted to match.
  const std::vector<std::u16string> names = {u"it's.jpg",
                                             u"$HOME@x.jpg",
                                             u" lead.jpg",
                                             u"Ünïcødé.jpg",
                                             u"-Comment=x.jpg",
                                             plat::WindowsNameOf("line\n-Comment=INJECTED.jpg"),
                                             plat::WindowsNameOf("tab\tname.jpg"),
                                             plat::WindowsNameOf("cr\r\n-Artist=X.jpg")};
  // Ids follow the order of the names from 1, so ids 1 to 5 are written and ids 6 to 8 are
  // refused.
  constexpr UINT kSendable = 5;
  WriteBackDatabase db;
  CTZLLogfile& log = *db.Engine().Log();
  ASSERT_TRUE(log.Open(db.Folder().Win(u"engine.log"), 1));
  db.Load(names);
  for (UINT id = 1; id <= names.size(); ++id) db.Edit(id, 5, u"", {});
  std::vector<VXMetabase::SFileDef> files;
  for (UINT id = 1; id <= names.size(); ++id) files.push_back(WriteBackEntries({id}).front());
  // Three refusals among eight files do not fail the run, because five files are written. The next
  // run holds only refused files and therefore answers false.
  ASSERT_TRUE(db.Store().WriteBack(files, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  // A second run over the refused files alone: refused again, and not logged again.
  std::vector<VXMetabase::SFileDef> again;
  for (UINT id = kSendable + 1; id <= names.size(); ++id) again.push_back(WriteBackEntries({id}).front());
  EXPECT_FALSE(db.Store().WriteBack(again, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  // The log is still open when it is read, so buffered lines must reach the disk first.
  ASSERT_TRUE(log.Flush());
  const std::string text = testsupport::LogFileAsUtf8(db.Folder().Posix("engine.log"));
  for (UINT id = 1; id <= names.size(); ++id) {
    SCOPED_TRACE(db.Posix(id));
    const bool sendable = id <= kSendable;
    EXPECT_EQ(files[id - 1].status, sendable ? VXMetabase::eWBWritten : VXMetabase::eWBRefused);
    // The second list begins with the first refused file: id 6 is again[0] and id 8 is again[2].
    if (!sendable) EXPECT_EQ(again[id - kSendable - 1].status, VXMetabase::eWBRefused);
    EXPECT_EQ(WriteBackDatabase::Read(db.Posix(id), "XMP-xmp:Rating"), sendable ? "5" : "");
    // A name taken for an argument would show here: "-Comment=x.jpg" would set a comment instead
    // of naming a file.
    EXPECT_EQ(WriteBackDatabase::Read(db.Posix(id), "Comment"), "");
    // Unlike a read-only file, a refused one gets the error mark, since it was given up with a
    // reason and not just left for later.
    EXPECT_EQ(db.Record(id).GetWriteBackError(), !sendable);
    // A refused file keeps its values waiting, with the reason as its error.
    EXPECT_EQ(db.PendingRows(id) > 0, !sendable);
    CString reason;
    // Both halves must hold for a refused file: an extra error is stored and its text is the
    // refusal. A written file may fail either half.
    EXPECT_EQ(db.Store().GetExtraError(id, reason) && reason.Find(u"ExifTool cannot be given") >= 0, !sendable);
    if (sendable) continue;
    // Named once by its POSIX path, the breaks escaped.
    const std::string shown =
        plat::ToUtf8(VXETWrapper::LoggedPathName(db.Folder().Win(u"files\\") + names[id - 1]));
    EXPECT_NE(shown.find(db.Folder().Posix("files/")), std::string::npos) << shown;
    size_t times = 0;
    // The search moves on by one character after each hit. A count of one covers both runs, so it
    // also shows that the second refusal added no line.
    for (size_t at = text.find(shown); at != std::string::npos; at = text.find(shown, at + 1)) ++times;
    EXPECT_EQ(times, 1u) << text;
  }
  log.Close();
}

// The run's answer against its files' statuses: a run in which every file
// failed is a failed run, one that wrote or skipped any file is not.
TEST(MetabaseWriteBack, ARunWhoseEveryFileFailedFailsAndAPartlyFailedOneDoesNot) {
  // Each kind leads to one outcome: eGood is written, eBroken fails in the tool, eUnsendable has a
  // line break in its name and is refused, and eReadOnly is left as offline.
  enum Kind { eGood, eBroken, eUnsendable, eReadOnly };
  struct Case {
    const char* what;
    std::vector<Kind> files;
    bool result;
  };
  // The answer is false only if every file failed or was refused. One offline file is enough for
  // true: a broken file beside a read-only one gives true although nothing was written.
  const Case cases[] = {
      {"every file refused by the tool", {eBroken, eBroken}, false},
      {"every name unfit for the tool", {eUnsendable, eUnsendable}, false},
      {"failures of both passes", {eBroken, eUnsendable}, false},
      {"one written beside a failure", {eBroken, eGood}, true},
      {"read-only files are left, not failed", {eReadOnly, eReadOnly}, true},
      {"a failure beside a read-only file", {eBroken, eReadOnly}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::u16string> names;
    // The index keeps the names apart within a case: {eBroken, eUnsendable} gives "f0.jpg" and
    // "line", a line break, "break1.jpg".
    for (size_t k = 0; k < c.files.size(); ++k)
      names.push_back((c.files[k] == eUnsendable ? plat::WindowsNameOf("line\nbreak") : u"f") +
                      plat::FromUtf8(std::to_string(k)) + u".jpg");
    WriteBackDatabase db;
    db.Load(names);
    std::vector<UINT> ids;
    for (UINT id = 1; id <= names.size(); ++id) {
      ids.push_back(id);
      // The file is edited before it is damaged or locked, so each kind enters the run with a
      // change waiting.
      db.Edit(id, 4, u"", {});
      const Kind kind = c.files[id - 1];
      // A file whose bytes are no JPEG any more: the tool refuses to write it.
      if (kind == eBroken) db.Folder().Write("files/" + plat::ToUtf8(names[id - 1]), "no longer a picture");
      if (kind == eReadOnly)
        std::filesystem::permissions(db.Posix(id),
                                     std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
    }
    std::vector<VXMetabase::SFileDef> files;
    for (UINT id : ids) files.push_back(WriteBackEntries({id}).front());
    EXPECT_EQ(db.Store().WriteBack(files, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), c.result);
    for (UINT id : ids) {
      SCOPED_TRACE(id);
      const Kind kind = c.files[id - 1];
      const UINT status = kind == eGood         ? VXMetabase::eWBWritten
                          : kind == eReadOnly   ? VXMetabase::eWBOffline
                          : kind == eUnsendable ? VXMetabase::eWBRefused
                                                : VXMetabase::eWBFailed;
      EXPECT_EQ(files[id - 1].status, status);
      EXPECT_EQ(WriteBackDatabase::Read(db.Posix(id), "XMP-xmp:Rating"), kind == eGood ? "4" : "");
      // Only the broken file is marked with an error; the good and the read-only one stay
      // unmarked. Files with unfit names are left out here, as the test of the names checks their
      // mark.
      if (kind != eUnsendable) EXPECT_EQ(db.Record(id).GetWriteBackError(), kind == eBroken);
    }
    // Only cases whose file 1 is broken can expect a failure here. The form for one entry reports
    // through the answer and the entry's status, the form for a list of ids through the answer
    // alone. Each call is preceded by a new edit, so it has a change to write.
    if (c.files.front() == eBroken) {
      // The one-file form answers alike.
      db.Edit(1, 2, u"", {});
      VXMetabase::SFileDef one = WriteBackEntries({1}).front();
      EXPECT_FALSE(db.Store().WriteBack(one, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
      EXPECT_EQ(one.status, VXMetabase::eWBFailed);
      db.Edit(1, 3, u"", {});
      EXPECT_FALSE(db.Store().WriteBack(std::vector<UINT>{1}, 0, nullptr, nullptr));
    }
  }
}

// An import reads files nobody edited: none of them waits for write-back,
// flat keywords the import only gives their hierarchical form included (the
// form holds nothing the file does not), and a write-back over them leaves
// their bytes.
TEST(MetabaseWriteBack, AnImportMarksNoUneditedFileAndAWriteBackOverThemRewritesNone) {
  // The tags are arguments for the tool, given to it before the import so that they count as the
  // file's own content and not as edits.
  struct Tagged {
    const char16_t* name;
    std::vector<std::string> tags;
  };
  const std::vector<Tagged> tagged = {
      {u"camera.jpg", {"-Make=Cam", "-Model=X1", "-DateTimeOriginal=2020:01:02 03:04:05", "-ExposureTime=1/100"}},
      {u"described.jpg", {"-XMP-dc:Title=Harbour", "-XMP-dc:Description=At dawn", "-XMP-xmpMM:DocumentID=xmp.did:42"}},
      {u"rated.jpg", {"-XMP-xmp:Rating=3", "-XMP-xmp:Label=Red"}},
      {u"placed.jpg", {"-GPSLatitude=48.85", "-GPSLatitudeRef=N", "-GPSLongitude=2.35", "-GPSLongitudeRef=E"}},
      {u"captioned.jpg", {"-IPTC:ObjectName=Pier", "-IPTC:Caption-Abstract=Boats", "-IPTC:By-line=Me"}},
      {u"keyworded.jpg", {"-IPTC:Keywords=Sea", "-XMP-dc:Subject=Sea", "-XMP-lr:HierarchicalSubject=Sea"}},
      {u"flat.jpg", {"-IPTC:Keywords=Harbour", "-XMP-dc:Subject=Harbour"}},
  };
  // More plain pictures than one read of the tool takes.
  constexpr UINT kPlain = 60;
  WriteBackDatabase db;
  // The seed picture is made before Load runs, so its folder has to be created by hand.
  std::filesystem::create_directories(db.Folder().Posix("files"));
  // One seed is copied for all the pictures. It is not in the list of names, so it is never loaded
  // or imported itself.
  WriteBackDatabase::MakeJpegAt(db.PosixOf("seed.jpg"));
  std::vector<std::u16string> names;
  for (UINT k = 1; k <= kPlain; ++k) {
    names.push_back(u"plain" + plat::FromUtf8(std::to_string(k)) + u".jpg");
    std::filesystem::copy_file(db.PosixOf("seed.jpg"), db.PosixOf(plat::ToUtf8(names.back())));
  }
  for (const Tagged& t : tagged) {
    names.push_back(t.name);
    const std::string file = db.PosixOf(plat::ToUtf8(t.name));
    std::filesystem::copy_file(db.PosixOf("seed.jpg"), file);
    // With -overwrite_original the tool keeps no backup copy beside each picture.
    std::vector<std::string> command = {"exiftool", "-q", "-overwrite_original"};
    command.insert(command.end(), t.tags.begin(), t.tags.end());
    command.push_back(file);
    testsupport::ToolOutput(command);
  }
  db.Load(names);
  const UINT count = static_cast<UINT>(names.size());
  // flat.jpg has to stay the last entry of the table, because its id is taken from the count: 60
  // plain and 7 tagged pictures make it 67.
  const UINT flat = count;
  std::vector<std::string> before;
  std::vector<VXMetabase::SFileDef> imports;
  for (UINT id = 1; id <= count; ++id) {
    // The bytes are kept before the import, so a change made by either the import or the later
    // write-back would show in the comparison.
    before.push_back(db.Folder().Read("files/" + plat::ToUtf8(names[id - 1])));
    imports.push_back({id, VXMetabase::SFileDef::eImportNew, 0});
  }
  ASSERT_TRUE(db.Store().ImportFiles(imports, 0, nullptr, nullptr));

  for (UINT id = 1; id <= count; ++id) {
    SCOPED_TRACE(plat::ToUtf8(names[id - 1]));
    // The values were read and stored.
    EXPECT_GT(db.Number(u"SELECT COUNT(*) FROM md_tag_data WHERE oid = " + WriteBackDatabase::Id(id)), 5);
    // The pending state is asked three ways, since the rows, the write-back set and the mark on
    // the catalogue record could disagree.
    EXPECT_EQ(db.PendingRows(id), 0);
    EXPECT_FALSE(db.Store().NeedsWriteBackFile(id, nullptr));
    EXPECT_FALSE(db.Record(id).GetPendingMetadata());
  }
  std::vector<UINT> pending;
  ASSERT_TRUE(db.Store().GetWriteBackFiles(pending, nullptr));
  EXPECT_EQ(pending, std::vector<UINT>{});
  // Covers the rows of every file at once. A value merely kept raw passes, because 16384 & 7 is 0,
  // while 16385 & 7 is 1 and would count as waiting.
  EXPECT_EQ(db.Number(u"SELECT COUNT(*) FROM md_tag_data WHERE (flags & 7) <> 0"), 0);
  // The catalogue knows the flat keyword in its hierarchical form.
  EXPECT_EQ(db.Column(u"SELECT tdata FROM md_tag_data WHERE oid = " + WriteBackDatabase::Id(flat) +
                      u" AND tag_oid = " + WriteBackDatabase::Id(wbtest::kHierarchical)),
            std::vector<std::u16string>{u"Harbour"});

  // A write-back of every imported file, as of a whole selection.
  std::vector<VXMetabase::SFileDef> files;
  for (UINT id = 1; id <= count; ++id) files.push_back(WriteBackEntries({id}).front());
  ASSERT_TRUE(db.Store().WriteBack(files, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  for (UINT id = 1; id <= count; ++id) {
    SCOPED_TRACE(plat::ToUtf8(names[id - 1]));
    // Written is the status even though no byte changes: it says the file was dealt with
    // successfully, not that its content differs.
    EXPECT_EQ(files[id - 1].status, VXMetabase::eWBWritten);
    // The comparison is wrapped in EXPECT_TRUE, so a failure prints no binary picture data; the
    // trace names the file.
    EXPECT_TRUE(db.Folder().Read("files/" + plat::ToUtf8(names[id - 1])) == before[id - 1]);
  }
  EXPECT_EQ(WriteBackDatabase::Read(db.Posix(flat), "XMP-dc:Subject"), "Harbour");
  EXPECT_EQ(db.PendingRows(flat), 0);
  EXPECT_FALSE(db.Record(flat).GetPendingMetadata());
}

TEST(MetabaseWriteBack, AnEmptyListAndAnAbortOnTheFirstFile) {
  WriteBackDatabase db;
  db.Load({u"a.jpg", u"b.jpg"});
  std::vector<VXMetabase::SFileDef> none;
  std::vector<SWriteBackSeen> seen;
  // An empty list succeeds without a single message, not even the start and end ones.
  EXPECT_TRUE(db.Store().WriteBack(none, 0, nullptr, nullptr, nullptr, nullptr, &WriteBackRecord, &seen, nullptr));
  EXPECT_TRUE(seen.empty());

  db.Edit(1, 1, u"", {});
  db.Edit(2, 2, u"", {});
  std::vector<VXMetabase::SFileDef> files = WriteBackEntries({1, 2});
  // This entry arms the stop in WriteBackRecord and takes index 0, so the run's own messages begin
  // at seen[1].
  seen.push_back({99, 99, 99});
  // An aborted run still answers true here; the caller learns of the abort from the end message,
  // which carries 1 in a, and from the statuses.
  EXPECT_TRUE(db.Store().WriteBack(files, 0, nullptr, nullptr, nullptr, nullptr, &WriteBackRecord, &seen, nullptr));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].msg, 0u);
  EXPECT_EQ(seen[2].msg, 1u);
  EXPECT_EQ(seen[2].a, 1u);
  EXPECT_EQ(seen[3].msg, 2u);
  EXPECT_EQ(seen[3].a, 1u);
  EXPECT_EQ(files[0].status, VXMetabase::eWBWritten);
  // The stop takes effect after the first file, which stays written. The second comes back as
  // eWBToDo with its values still pending, so another run can pick it up.
  EXPECT_EQ(files[1].status, VXMetabase::eWBToDo);
  EXPECT_EQ(WriteBackDatabase::Read(db.Posix(2), "XMP-xmp:Rating"), "");
  EXPECT_GT(db.PendingRows(2), 0);
}

TEST(MetabaseWriteBack, TheSidecarProbeLeavesNoFileAndNeverTouchesAnExistingSidecar) {
  WriteBackDatabase db;
  std::filesystem::create_directories(db.Folder().Posix("files"));
  db.Folder().Write("files/c.bin", "data");
  // Ids follow this order: 1 is c.bin, which needs a sidecar, and 2 is the JPEG.
  db.Load({u"c.bin", u"a.jpg"});
  VXETWrapper::SFileNamePair names;
  names.nFlags = VXMetabase::eWBNamesCleared;
  ASSERT_TRUE(db.Store().GetWriteBackFileName(1, names, false));
  EXPECT_EQ(names.nFileId, 1u);
  // Only one of the two names is filled: strWBFileName for a sidecar, strFileName for a file that
  // takes the metadata itself.
  EXPECT_TRUE(names.strFileName.empty());
  EXPECT_EQ(plat::ToUtf8(names.strWBFileName), plat::ToUtf8(db.Folder().Win(u"files\\c.xmp")));
  EXPECT_EQ(names.nFlags, VXMetabase::eWBNamesResolved | VXMetabase::eWBNamesASCII);
  // Asking for the name must not leave the sidecar behind, as an empty c.xmp could later be taken
  // for real metadata.
  EXPECT_FALSE(std::filesystem::exists(db.PosixOf("c.xmp")));

  // The content is no valid XMP on purpose of the check: the bytes must be the same after the
  // probe, so replacing or deleting and recreating the file would show.
  db.Folder().Write("files/c.xmp", "another run's sidecar");
  ASSERT_TRUE(db.Store().GetWriteBackFileName(1, names, false));
  EXPECT_EQ(db.Folder().Read("files/c.xmp"), "another run's sidecar");

  // A JPEG keeps its metadata in the file.
  ASSERT_TRUE(db.Store().GetWriteBackFileName(2, names, false));
  EXPECT_EQ(plat::ToUtf8(names.strFileName), plat::ToUtf8(db.Folder().Win(u"files\\a.jpg")));
  // The same pair is used for all calls, so the call has to empty the sidecar name left from file
  // 1.
  EXPECT_TRUE(names.strWBFileName.empty());
  std::vector<CString> imports;
  ASSERT_TRUE(db.Store().GetImportFileNames(2, imports));
  EXPECT_EQ(imports.size(), 1u);
  ASSERT_TRUE(db.Store().GetImportFileNames(1, imports));
  // c.bin now has c.xmp beside it and yields two names to import from, against one for the JPEG.
  EXPECT_EQ(imports.size(), 2u);
  // File 9 is not in the catalogue, so there is no name to give.
  EXPECT_FALSE(db.Store().GetWriteBackFileName(9, names, false));
}

TEST(MetabaseWriteBack, AThumbnailCompanionGetsTheSameMetadata) {
  WriteBackDatabase db;
  // Both extensions need options: the merge bit on .JPG makes the companion take part, and the
  // .THM entry describes how that file is written.
  db.Engine().SetMDOptionsForTesting(
      {{u".JPG", wbtest::JpegOptions(SVXPIMetadataInfo::UFAllowCreateIPTCEXIF | SVXPIMetadataInfo::UFTHMIPTCEXIFMerge)},
       {u".THM", wbtest::JpegOptions()}});
  std::filesystem::create_directories(db.Folder().Posix("files"));
  // The thumbnail is an ordinary JPEG that only carries another extension, so it is made as .jpg
  // and then renamed.
  WriteBackDatabase::MakeJpegAt(db.PosixOf("thumb.jpg"));
  std::filesystem::rename(db.PosixOf("thumb.jpg"), db.PosixOf("a.thm"));
  db.Load({u"a.jpg", u"a.thm"});
  db.Edit(1, 2, u"", {});
  std::vector<VXMetabase::SFileDef> files = WriteBackEntries({1});
  std::vector<UINT> written;
  ASSERT_TRUE(db.Store().WriteBack(files, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &written));
  // Only file 1 was edited and listed, yet file 2 is written and reported too, because a.thm
  // shares its base name.
  EXPECT_EQ(written, (std::vector<UINT>{1, 2}));
  EXPECT_EQ(WriteBackDatabase::Read(db.Posix(1), "XMP-xmp:Rating"), "2");
  EXPECT_EQ(WriteBackDatabase::Read(db.Posix(2), "XMP-xmp:Rating"), "2");
  EXPECT_EQ(db.QueueEntries(2), std::vector<std::string>{"4 143"});
}

// Imports and edits store values without a language; the store's language
// (the engine's metadata language) must not keep them out of the file.
TEST(MetabaseWriteBack, ValuesWithoutALanguageReachTheFileUnderTheMetadataLanguage) {
  struct Case {
    const char* what;
    const char16_t* runLanguage;
  };
  const Case cases[] = {
      {"the store's language", nullptr},
      {"the language given to the run", u"en"},
  };
  // Must equal the oid in the INSERT given to Load below, or the title would belong to a tag the
  // catalogue does not know.
  constexpr UINT kTitle = 120;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBackDatabase db;
    // With the engine set to "en", a strict filter by language would drop the values stored
    // without one. The first case relies on this setting, the second also passes the language to
    // the run.
    db.Engine().VXPGetProperty(CRKEngine5::eOptLangID)->SetString(u"en");
    // A language-alternative tag, which a language filter treats apart.
    db.Load({u"a.jpg"}, u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) "
                        u"VALUES (120, 0, 2, 'title', 'Title', 0, 2, 'string', 0, 1, 32769)");
    db.Edit(1, 3, u"", {u"Harbour", u"Sea"});
    VXMetabase::CTagValues title(&db.Store());
    title.AddValue(metabasetest::Value(kTitle, u"", u"Harbour at dawn", VXMetabase::eValueUpdate), false, false);
    ASSERT_TRUE(db.Store().SetFileValues(1, title, 8, 0));
    std::vector<VXMetabase::SFileDef> files = WriteBackEntries({1});
    ASSERT_TRUE(db.Store().WriteBack(files, 0, nullptr, nullptr, nullptr, c.runLanguage, nullptr, nullptr, nullptr));
    EXPECT_EQ(files[0].status, VXMetabase::eWBWritten);
    const std::string file = db.Posix(1);
    EXPECT_EQ(WriteBackDatabase::Read(file, "XMP-dc:Title"), "Harbour at dawn");
    // The title belongs in the default entry only; using the run's language as the value's own
    // would create an "en" entry as well.
    EXPECT_EQ(WriteBackDatabase::Read(file, "XMP-dc:Title-en"), "");
    EXPECT_EQ(WriteBackDatabase::Read(file, "XMP-lr:HierarchicalSubject"), "Harbour\nSea");

    // A removed keyword leaves the file too.
    ASSERT_TRUE(db.Store().SetKeywords(1, {u"Harbour"}, true, true, nullptr));
    ASSERT_TRUE(db.Store().NeedsWriteBackFile(1, c.runLanguage));
    files = WriteBackEntries({1});
    ASSERT_TRUE(db.Store().WriteBack(files, 0, nullptr, nullptr, nullptr, c.runLanguage, nullptr, nullptr, nullptr));
    EXPECT_EQ(files[0].status, VXMetabase::eWBWritten);
    EXPECT_EQ(WriteBackDatabase::Read(file, "XMP-lr:HierarchicalSubject"), "Harbour");
    EXPECT_EQ(WriteBackDatabase::Read(file, "XMP-dc:Subject"), "Harbour");
    EXPECT_EQ(WriteBackDatabase::Read(file, "XMP-dc:Title"), "Harbour at dawn");
    EXPECT_EQ(db.PendingRows(1), 0);
  }
}

// A written file validates as it did before, and the time zones its EXIF
// holds of its own stay as they were.
TEST(MetabaseWriteBack, AWrittenJpegValidatesAsBeforeAndKeepsItsOwnExifTimeZones) {
  struct Case {
    const char* what;
    // Extra arguments for preparing the picture; offsetOriginal is the zone expected afterwards,
    // where an empty string means the tag is absent.
    std::vector<std::string> before;
    const char* offsetOriginal;
  };
  const Case cases[] = {
      {"an EXIF 2.1 file", {}, ""},
      {"an EXIF 2.32 file with a zone of its own",
       {"-ExifVersion=0232", "-EXIF:DateTimeOriginal=2020:01:02 03:04:05", "-EXIF:OffsetTimeOriginal=+05:00"},
       "+05:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBackDatabase db;
    db.Load({u"a.jpg"});
    const std::string file = db.Posix(1);
    // A picture dated in another zone, as a camera or an editor writes it.
    std::vector<std::string> prepare = {"exiftool", "-q", "-overwrite_original",
                                        "-XMP-photoshop:DateCreated=2020:01:02 03:04:05+02:00"};
    prepare.insert(prepare.end(), c.before.begin(), c.before.end());
    prepare.push_back(file);
    testsupport::ToolOutput(prepare);
    // The baseline is taken after the preparation and before the edit, so faults the prepared file
    // already has are not blamed on the write.
    const std::vector<int> before = WriteBackDatabase::Validation(file);
    ASSERT_EQ(before.size(), 3u);

    db.Edit(1, 4, u"Red", {u"Harbour"});
    std::vector<VXMetabase::SFileDef> files = WriteBackEntries({1});
    ASSERT_TRUE(db.Store().WriteBack(files, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_EQ(files[0].status, VXMetabase::eWBWritten);
    // Stops the case if the rating did not arrive, as an unwritten file would pass all the checks
    // below.
    ASSERT_EQ(WriteBackDatabase::Read(file, "XMP-xmp:Rating"), "4");

    EXPECT_EQ(WriteBackDatabase::WorseValidation(before, file), "");
    // The XMP date has the zone +02:00, which must not spread into EXIF: the first file still has
    // no original offset, and the second keeps +05:00.
    EXPECT_EQ(WriteBackDatabase::Read(file, "ExifIFD:OffsetTimeOriginal"), c.offsetOriginal);
    EXPECT_EQ(WriteBackDatabase::Read(file, "ExifIFD:OffsetTime"), "");
  }
}

// The exclusion test is protected: a store of the test's own on the same engine.
class WriteBackExclusionStore : public VXMetabase {
 public:
  using VXMetabase::IsWriteExcluded;
  using VXMetabase::VXMetabase;
};

TEST(MetabaseWriteBack, ExcludedExtensionsIgnoreCaseAndAnUnknownFileCounts) {
  WriteBackDatabase db;
  db.Load({u"a.jpg"});
  // The list mixes upper and lower case, and the paths below use the opposite case for .CR2 and
  // .nef, so neither side may be compared as written.
  db.Engine().VXPGetProperty(179)->SetStringArray(std::vector<CString>{u".crw", u".CR2", u".nef"});
  const std::vector<CString> list = db.Engine().GetTextListOption(179);
  ASSERT_EQ(list.size(), 3u);
  WriteBackExclusionStore store(&db.Engine());
  EXPECT_TRUE(store.IsWriteExcluded(CString(u"C:\\x\\y.cr2")));
  EXPECT_TRUE(store.IsWriteExcluded(CString(u"C:\\x\\Y.NEF")));
  EXPECT_FALSE(store.IsWriteExcluded(CString(u"C:\\x\\y.jpg")));
  // A name that merely equals an excluded extension has no extension itself and is not excluded.
  EXPECT_FALSE(store.IsWriteExcluded(CString(u"C:\\x\\cr2")));
  EXPECT_FALSE(store.IsWriteExcluded(1u));
  // File 77 is not in the catalogue. It counts as excluded, so an id that cannot be resolved is
  // never offered for writing, while the known a.jpg is allowed.
  EXPECT_TRUE(store.IsWriteExcluded(77u));
}

}  // namespace
