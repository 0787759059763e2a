// The previous version's records against bytes laid out here by hand, value
// by value, from the stored forms (not by the writer):
// - a folder record of data version 6 with the two blocks of 128 bytes, a
//   file record with every field of its 66-byte block at its offset, a
//   category record of version 2 in item form B with the marker and item
//   version 4, and a value stream of type 7 in stream version 3: each reads
//   as its fields, to its last byte, and the test-support writer writes
//   exactly these bytes from the same fields;
// - the date of that value stream is the local time of its seconds, in a
//   process of its own under two time zones.
#include <gtest/gtest.h>
#include <time.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "src/dbconverter/Orvida4Records.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/Orvida4DatabaseWriter.h"
#include "testsupport/ScopedEnv.h"
#include "win32/TextConv.h"

namespace {

// Little-endian values appended one by one.
struct RecordsTestsBytes {
  std::vector<BYTE> b;
  template <typename T>
  RecordsTestsBytes& V(T value) {
    const size_t at = b.size();
    b.resize(at + sizeof(T));
    std::memcpy(b.data() + at, &value, sizeof(T));
    return *this;
  }
  RecordsTestsBytes& W(WORD v) { return V(v); }
  RecordsTestsBytes& D(UINT v) { return V(v); }
  RecordsTestsBytes& I(LONG v) { return V(v); }
  RecordsTestsBytes& B(BYTE v) { return V(v); }
  // The stream's text: the marker 0xFFFFFFFF, the length in code units, the units.
  RecordsTestsBytes& T(const std::u16string& text) {
    D(0xFFFFFFFF).D(static_cast<UINT>(text.size()));
    for (const char16_t c : text) V(c);
    return *this;
  }
  RecordsTestsBytes& Raw(const std::vector<BYTE>& bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
};

// The record read from the bytes, which it must use to their end.
template <typename Record>
Record RecordsTestsRead(const std::vector<BYTE>& bytes, void (*reader)(CRKFile&, Record&)) {
  CRKMemFile in;
  in.Attach(bytes.data(), static_cast<UINT>(bytes.size()));
  Record record;
  reader(in, record);
  LONGLONG position = 0;
  in.GetFilePosition(position);
  EXPECT_EQ(position, static_cast<LONGLONG>(bytes.size())) << "the reader did not take the whole record";
  return record;
}

std::string RecordsTestsUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

}  // namespace

TEST(Orvida4Records, AFolderOfVersionSixReadsEveryFieldAndTheWriterWritesItsBytes) {
  std::vector<BYTE> blocks(256);
  for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<BYTE>(i);
  RecordsTestsBytes hand;
  hand.W(0x0060).D(7).W(6).I(1300000000).B(0).T(u"VOLUME").T(u"12345678").T(u"Holidays").B(0);
  hand.I(0).B(1).T(u"C:\\Pictures\\2011\\").D(3).D(42);
  hand.D(2).D(9).D(10).D(1).D(42);  // child folders, then files
  hand.B(1).Raw(blocks).T(u"").D(0).T(u"Summer").D(0x15).D(0).I(0);

  const SOrvida4Folder folder = RecordsTestsRead(hand.b, &ReadOrvida4Folder);
  EXPECT_EQ(folder.id, 7u);
  EXPECT_EQ(folder.version, 6);
  EXPECT_EQ(folder.lastUpdate, 1300000000);
  EXPECT_EQ(RecordsTestsUtf8(folder.mediaLabel), "VOLUME");
  EXPECT_EQ(RecordsTestsUtf8(folder.mediaSerial), "12345678");
  EXPECT_EQ(RecordsTestsUtf8(folder.description), "Holidays");
  EXPECT_EQ(folder.protocol, 0);
  EXPECT_TRUE(folder.isFolder);
  EXPECT_EQ(RecordsTestsUtf8(folder.path), "C:\\Pictures\\2011\\");
  EXPECT_EQ(folder.parentId, 3u);
  EXPECT_EQ(folder.thumbFileId, 42u);
  EXPECT_EQ(folder.childIds, (std::vector<UINT>{9, 10}));
  EXPECT_EQ(RecordsTestsUtf8(folder.friendlyName), "Summer");
  EXPECT_EQ(folder.flags, 0x15u);

  testsupport::Orvida4FolderRecord written;
  written.id = 7, written.version = 6, written.lastUpdate = 1300000000;
  written.mediaLabel = u"VOLUME", written.mediaSerial = u"12345678", written.description = u"Holidays";
  written.path = u"C:\\Pictures\\2011\\", written.parent = 3, written.thumbFile = 42;
  written.children = {9, 10}, written.files = {42}, written.extraBlocks = true;
  written.friendlyName = u"Summer", written.flags = 0x15;
  EXPECT_EQ(testsupport::Orvida4FolderBytes(written), hand.b);
}

TEST(Orvida4Records, AFileRecordTakesItsFieldsFromTheOffsetsOfItsBlock) {
  std::vector<BYTE> block(66);
  auto at = [&block](size_t offset, auto value) { std::memcpy(block.data() + offset, &value, sizeof value); };
  at(0, UINT{4}), at(4, UINT{6000}), at(8, UINT{4000}), at(12, UINT{12345678}), at(16, UINT{0});
  at(20, UINT{0xCAFEBABE}), at(24, UINT{1400000000}), at(28, UINT{1300000001}), at(32, WORD{0x8001});
  at(34, UINT{24}), at(38, UINT{1200000000}), at(47, double{40000.5});
  RecordsTestsBytes hand;
  hand.W(0x0060).D(12).W(0).T(u"IMG_0012.JPG").Raw(block);

  const SOrvida4File file = RecordsTestsRead(hand.b, &ReadOrvida4File);
  EXPECT_EQ(file.id, 12u);
  EXPECT_EQ(RecordsTestsUtf8(file.name), "IMG_0012.JPG");
  EXPECT_EQ(file.folderId, 4u);
  EXPECT_EQ(file.width, 6000u);
  EXPECT_EQ(file.height, 4000u);
  EXPECT_EQ(file.fileSize, 12345678u);
  EXPECT_EQ(file.checksum, 0xCAFEBABEu);
  EXPECT_EQ(file.modified, 1300000001u);
  EXPECT_EQ(file.stateFlags, 0x8001);
  EXPECT_EQ(file.bitsPerPixel, 24u);

  testsupport::Orvida4FileRecord written;
  written.id = 12, written.name = u"IMG_0012.JPG", written.folder = 4, written.width = 6000, written.height = 4000;
  written.size = 12345678, written.checksum = 0xCAFEBABE, written.created = 1400000000, written.modified = 1300000001;
  written.state = 0x8001, written.bitsPerPixel = 24, written.oldDate = 1200000000, written.oleDate = 40000.5;
  EXPECT_EQ(testsupport::Orvida4FileBytes(written), hand.b);
}

TEST(Orvida4Records, ACategoryOfVersionTwoWithTheMarkerReadsItemsOfVersionFour) {
  RecordsTestsBytes hand;
  hand.W(0x0060).D(5).W(2).D(1);
  hand.D(0xFFEEFFAA).W(4).D(1).I(4).D(8).T(u"first").T(u"").T(u"").I(0).T(u"");  // the first list, dropped
  hand.D(0xFFEEFFAA).W(4).D(2);
  hand.I(2).D(3).T(u"").T(u"").T(u"").I(3).T(u"");
  hand.I(0x80000).D(0).T(u"a").T(u"b").T(u"c").I(0).T(u"Red");
  hand.T(u"Birds").T(u"Seen in 2011");
  hand.D(4).B(0x22).B(0).B(0).B(0);  // files 1 and 5
  hand.D(1).D(8).T(u"B");

  const SOrvida4Group group = RecordsTestsRead(hand.b, &ReadOrvida4Group);
  EXPECT_EQ(group.id, 5u);
  EXPECT_EQ(group.version, 2);
  EXPECT_EQ(group.parentId, 1u);
  EXPECT_EQ(group.itemVersion, 4);
  ASSERT_EQ(group.formula.size(), 2u);
  EXPECT_EQ(group.formula[0].kind, 2);
  EXPECT_EQ(group.formula[0].value, 3u);
  EXPECT_EQ(group.formula[0].flags, 3);
  EXPECT_EQ(group.formula[1].kind, 0x80000);
  EXPECT_EQ(RecordsTestsUtf8(group.formula[1].t1), "a");
  EXPECT_EQ(RecordsTestsUtf8(group.formula[1].t2), "b");
  EXPECT_EQ(RecordsTestsUtf8(group.formula[1].t3), "c");
  EXPECT_EQ(RecordsTestsUtf8(group.formula[1].t4), "Red");
  EXPECT_EQ(RecordsTestsUtf8(group.name), "Birds");
  EXPECT_EQ(RecordsTestsUtf8(group.description), "Seen in 2011");
  std::vector<unsigned int> files;
  group.files.Convert(files);
  EXPECT_EQ(files, (std::vector<unsigned int>{1, 5}));
  EXPECT_EQ(group.childIds, (std::vector<UINT>{8}));
  EXPECT_EQ(RecordsTestsUtf8(group.shortcut), "B");
  // Fields of later versions keep their defaults.
  EXPECT_EQ(group.flags, 0u);
  EXPECT_EQ(group.colour, 0u);
  EXPECT_EQ(group.sortSequence, -1);

  testsupport::Orvida4CategoryRecord written;
  written.id = 5, written.version = 2, written.parent = 1, written.marker = true, written.itemVersion = 4;
  written.firstItems = {{4, 8, u"first", u"", u"", u"", 0}};
  written.items = {{2, 3, u"", u"", u"", u"", 3}, {0x80000, 0, u"a", u"b", u"c", u"Red", 0}};
  written.name = u"Birds", written.description = u"Seen in 2011", written.files = {1, 5}, written.children = {8};
  written.shortcut = u"B";
  EXPECT_EQ(testsupport::Orvida4CategoryBytes(written), hand.b);
}

// A date of stream version 3 is seconds since 1970 shown in local time.
TEST(Orvida4Records, ADateValueOfStreamVersionThreeIsTheLocalTimeOfItsSeconds) {
  if (!testsupport::InFreshProcess()) return;
  RecordsTestsBytes hand;
  hand.W(3).I(7).D(0).D(0).T(u"").V(LONGLONG{1000000000});  // 2001-09-09 01:46:40 UTC
  struct Zone {
    const char* tz;
    int day, hour;
  };
  // POSIX zones need no zone files: three hours east of UTC, five hours west.
  for (const Zone& zone : {Zone{"XST-3", 9, 4}, Zone{"YST+5", 8, 20}}) {
    SCOPED_TRACE(zone.tz);
    testsupport::ScopedEnv tz("TZ", zone.tz);
    ::tzset();
    const SOrvida4Value value = RecordsTestsRead(hand.b, &ReadOrvida4Value);
    EXPECT_EQ(value.streamVersion, 3);
    EXPECT_EQ(value.type, SOrvida4Value::eDate);
    EXPECT_EQ(value.date.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(value.date.GetYear(), 2001);
    EXPECT_EQ(value.date.GetMonth(), 9);
    EXPECT_EQ(value.date.GetDay(), zone.day);
    EXPECT_EQ(value.date.GetHour(), zone.hour);
    EXPECT_EQ(value.date.GetMinute(), 46);
    EXPECT_EQ(value.date.GetSecond(), 40);
  }
  testsupport::Orvida4ValueRecord written;
  written.streamVersion = 3, written.type = 7, written.seconds = 1000000000;
  EXPECT_EQ(testsupport::Orvida4ValueStreamBytes(written), hand.b);
}
