// The clipboard manager and the drag-and-drop payload on the program's own
// clipboard: the "HTML Format" block's offsets, the object-id list's bytes
// and its database check, a file list without known files, Clear with only
// own data, the payload's stream byte for byte and its pairs; and blocks of
// another program under our format names that announce more than they
// hold, refused without a read past their end.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/dataexchange/VXDragDropData.h"
#include "ui/Clipboard.h"
#include "ui/DragDrop.h"
#include "win32/ShellDrop.h"
#include "win32/TextConv.h"

namespace {

using Bytes = std::vector<BYTE>;

// Appends the value low byte first, the order of the expected blocks: 0x01020304 becomes 04 03 02
// 01.
void ClipTestPut32(Bytes& bytes, DWORD value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// Writes a string as the blocks hold it: the marker 0xFFFFFFFF, the length in UTF-16 units (not
// bytes), then the units low byte first with no NUL. "DB-1" takes 4 + 4 + 8 = 16 bytes; an empty
// string is just the eight bytes in front.
void ClipTestPutString(Bytes& bytes, const std::u16string& text) {
  ClipTestPut32(bytes, 0xFFFFFFFFu);
  ClipTestPut32(bytes, static_cast<DWORD>(text.size()));
  for (char16_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
}

// Places the bytes alone under the format, as another program would.
void ClipTestPlace(UINT format, const Bytes& bytes) {
  // A failed ASSERT leaves only this helper, which is why it returns void; the calling test goes
  // on.
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  // Once SetClipboardData succeeds the system owns the block, so it is not freed here.
  ASSERT_NE(::SetClipboardData(format, plat::ui::GlobalBlockOf(bytes)), nullptr);
  ::CloseClipboard();
}

// Returns a copy of the format's block. An empty result stands both for a clipboard that could not
// be opened and for a format that is not there. It opens the clipboard itself, so callers close
// their own session first.
Bytes ClipTestBlock(UINT format) {
  Bytes bytes;
  if (!::OpenClipboard(nullptr)) return bytes;
  // The handle stays the clipboard's property: its bytes are copied before CloseClipboard and it
  // is not freed.
  if (HANDLE block = ::GetClipboardData(format)) bytes = plat::ui::GlobalBlockBytes(static_cast<HGLOBAL>(block));
  ::CloseClipboard();
  return bytes;
}

// Copies the whole stream from its start, wherever the position was. The position is left at the
// end, so a caller that wants to load from the stream must seek back first.
Bytes ClipTestStreamBytes(CRKMemFile& stream) {
  Bytes bytes(static_cast<size_t>(stream.GetFileSize()));
  stream.Seek(0, CRKFile::eSeekBegin);
  if (!bytes.empty()) stream.ReadExact(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

}  // namespace

TEST(VXClipboardManager, HtmlGoesWithItsOffsetsAndTheWordHtmlAsText) {
  VXClipboardManager clipboard;
  const CString html(u"na\u00efve tea");  // nine characters, ten bytes in UTF-8
  ASSERT_TRUE(clipboard.CopyHTML(html));
  const Bytes block = ClipTestBlock(::RegisterClipboardFormatW(u"HTML Format"));
  const std::string text(block.begin(), block.end());
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(text.rfind("Version:0.9\r\nStartHTML:00000116\r\nEndHTML:00000126\r\n<!DOCTYPE", 0), 0u) << text;
  // Checked with ASSERT because substr(116) below would throw on a shorter block. The text starts
  // at 116 and has ten bytes, so it ends at 126, and a closing NUL makes 127.
  ASSERT_EQ(block.size(), 127u);
  // The offsets count UTF-8 bytes: counted in characters, the end would come out as 125. The
  // "\xaf" escape ends before the "v", which is no hex digit.
  EXPECT_EQ(text.substr(116, 10), "na\xc3\xafve tea");
  EXPECT_EQ(block.back(), 0);
  CString pasted;
  ASSERT_TRUE(clipboard.PasteText(pasted));
  EXPECT_EQ(pasted, CString(u"HTML"));
}

// Checks the list's exact bytes, then reads it back under the right and under two wrong database
// ids. The comparison of ids is case-sensitive.
TEST(VXClipboardManager, AnObjectIdListCarriesItsDatabaseAndIsPastedOnlyThere) {
  VXClipboardManager clipboard;
  ASSERT_TRUE(clipboard.Open(true));
  ASSERT_TRUE(clipboard.SetClipboardOidList(VXClipboardManager::eFormatFiles, u"DB-1", {7, 0x01020304u},
                                            VXClipboardManager::eHeaderCut));
  clipboard.Close();
  // Layout: the header value (eHeaderCut is 2), the database id as a string, the count, then the
  // ids. That makes 4 + 16 + 4 + 8 = 32 bytes.
  Bytes expected;
  ClipTestPut32(expected, 2);
  ClipTestPutString(expected, u"DB-1");
  ClipTestPut32(expected, 2);
  ClipTestPut32(expected, 7);
  ClipTestPut32(expected, 0x01020304u);
  EXPECT_EQ(ClipTestBlock(VXClipboardManager::eFormatFiles), expected);

  // This goes in as the id of the open database and comes back as the id found in the block.
  CString database(u"DB-1");
  std::vector<UINT> ids;
  DWORD header = 0;
  EXPECT_TRUE(clipboard.GetClipboardOidList(VXClipboardManager::eFormatFiles, database, ids, header));
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(ids, (std::vector<UINT>{7, 0x01020304u}));
  EXPECT_EQ(header, 2u);
  // Another catalogue, or the same id in another case: refused, with the
  // block's id and its ids given back.
  for (const char16_t* other : {u"DB-2", u"db-1"}) {
    // Set anew in each round, since the call before wrote "DB-1" into it and the next comparison
    // would then succeed.
    database = other;
    EXPECT_FALSE(clipboard.GetClipboardOidList(VXClipboardManager::eFormatFiles, database, ids, header));
    EXPECT_EQ(database, CString(u"DB-1"));
    EXPECT_EQ(ids.size(), 2u);
  }
}

TEST(VXClipboardManager, ObjectIdListsThatAnnounceMoreThanTheyHoldAreRefused) {
  struct Case {
    const char* what;
    Bytes block;
    bool read;
  };
  // Builds a list whose announced length and count are independent of the characters and ids that
  // really follow, so that either can lie.
  auto list = [](DWORD length, const std::u16string& id, DWORD count, std::vector<DWORD> values) {
    Bytes bytes;
    ClipTestPut32(bytes, 1);
    ClipTestPut32(bytes, 0xFFFFFFFFu);
    ClipTestPut32(bytes, length);
    for (char16_t c : id) {
      // Writes the low byte and a zero high byte, which is enough for the ASCII ids used here.
      bytes.push_back(static_cast<BYTE>(c));
      bytes.push_back(0);
    }
    ClipTestPut32(bytes, count);
    for (DWORD v : values) ClipTestPut32(bytes, v);
    return bytes;
  };
  // The list itself has 24 bytes and grows to 36. Global memory blocks may be larger than what was
  // asked for, so extra bytes at the end must not make a good list fail.
  Bytes rounded = list(2, u"DB", 1, {9});
  rounded.resize(rounded.size() + 12, 0);
  // 0x40000000 ids of four bytes make 0x100000000, which is 0 in 32 bits: a size check that
  // multiplies in 32 bits would let that count through.
  const Case cases[] = {
      {"a count of 0x40000000 in a short block", list(2, u"DB", 0x40000000u, {1, 2}), false},
      {"one id fewer than counted", list(2, u"DB", 3, {1, 2}), false},
      {"a string length past the end", list(0x7FFFFFFFu, u"DB", 0, {}), false},
      {"a block shorter than its header", Bytes{1, 0}, false},
      {"a header and nothing else", Bytes{1, 0, 0, 0}, false},
      {"trailing bytes after the ids", rounded, true},
  };
  VXClipboardManager clipboard;
  for (const Case& c : cases) {
    ClipTestPlace(VXClipboardManager::eFormatFiles, c.block);
    // The same id as in the blocks, so that a refusal comes from the block's layout and not from a
    // foreign database.
    CString database(u"DB");
    // A leftover id, to show that the call empties the list even when it refuses the block.
    std::vector<UINT> ids{42};
    DWORD header = 0;
    EXPECT_EQ(clipboard.GetClipboardOidList(VXClipboardManager::eFormatFiles, database, ids, header), c.read)
        << c.what;
    // A malformed block gives no ids at all, not even those that could be read before the end.
    // This differs from a well-formed list of another database, whose ids are handed back.
    EXPECT_EQ(ids, c.read ? std::vector<UINT>{9} : std::vector<UINT>{}) << c.what;
  }
}

// Neither id belongs to a known file, yet setting the list succeeds and places a valid, empty one.
TEST(VXClipboardManager, AFileListOfUnknownIdsHoldsNoNamesAndEndsWithItsNul) {
  VXClipboardManager clipboard;
  ASSERT_TRUE(clipboard.Open(true));
  ASSERT_TRUE(clipboard.SetClipboardFileList({11, 12}));
  clipboard.Close();
  const Bytes block = ClipTestBlock(CF_HDROP);
  // The DROPFILES header takes 20 bytes and the one wide NUL that ends the empty list takes two.
  ASSERT_EQ(block.size(), 22u);
  // Low byte of the header's first field, the offset at which the names begin: directly behind the
  // header.
  EXPECT_EQ(block[0], 20);
  EXPECT_EQ(block[16], 1);  // wide characters
  EXPECT_EQ(block[20], 0);
  EXPECT_EQ(block[21], 0);
}

TEST(VXClipboardManager, ClearingOnlyOwnDataLeavesOtherDataAlone) {
  VXClipboardManager clipboard;
  ASSERT_TRUE(clipboard.CopyText(u"someone's text"));
  // With only text on the clipboard nothing is the program's own, so Clear(true) answers false and
  // touches nothing.
  EXPECT_FALSE(clipboard.Clear(true));
  CString text;
  ASSERT_TRUE(clipboard.PasteText(text));
  EXPECT_EQ(text, CString(u"someone's text"));

  ASSERT_TRUE(clipboard.Open(true));
  ASSERT_TRUE(clipboard.SetClipboardText(u"with ours"));
  ASSERT_TRUE(clipboard.SetClipboardOidList(VXClipboardManager::eFormatFolders, u"DB", {1}, 1));
  clipboard.Close();
  // One own format is enough: the whole clipboard is emptied, and the text placed beside the list
  // goes with it.
  EXPECT_TRUE(clipboard.Clear(true));
  EXPECT_EQ(::CountClipboardFormats(), 0);
  EXPECT_FALSE(clipboard.PasteText(text));
  // The variable still held the text pasted earlier, so a failed PasteText also empties its
  // argument.
  EXPECT_TRUE(text.IsEmpty());
}

TEST(VXDragDropData, APayloadWithEveryListFilledIsStoredByteForByteAndReadBack) {
  VXDragDropData data;
  data.m_nSource = 5;
  data.m_nKind = VXDragDropData::eKindCategories;
  // Filled byte by byte through memory, so the stream must show A0 to AF in this order, whatever
  // the byte order of the GUID's integer fields.
  for (int i = 0; i < 16; ++i) reinterpret_cast<BYTE*>(&data.m_guidDatabase)[i] = static_cast<BYTE>(0xA0 + i);
  data.m_arrIds = {3, 4};
  data.m_arrPaths = {CString(u"C:\\a.jpg")};
  // The empty second name must still take its place on the stream, with a length of 0.
  data.m_arrNames = {CString(u"s"), CString(u"")};
  data.m_arrNumbers = {99};
  // In memory a pair is parent first, object second: object 1 under parent 7.
  data.m_arrPairs = {{7, 1}};
  CRKMemFile stream(false, 256, 256);
  ASSERT_TRUE(data.Store(stream));

  Bytes expected;
  // The version is not set above: 3 is what a new object carries.
  ClipTestPut32(expected, 3);
  ClipTestPut32(expected, 5);
  ClipTestPut32(expected, 4);
  for (int i = 0; i < 16; ++i) expected.push_back(static_cast<BYTE>(0xA0 + i));
  ClipTestPut32(expected, 2);
  ClipTestPut32(expected, 3);
  ClipTestPut32(expected, 4);
  ClipTestPut32(expected, 1);
  ClipTestPutString(expected, u"C:\\a.jpg");
  ClipTestPut32(expected, 2);
  ClipTestPutString(expected, u"s");
  ClipTestPutString(expected, u"");
  ClipTestPut32(expected, 1);
  ClipTestPut32(expected, 99);
  ClipTestPut32(expected, 1);
  ClipTestPut32(expected, 1);  // the object id first on the stream
  ClipTestPut32(expected, 7);
  EXPECT_EQ(ClipTestStreamBytes(stream), expected);

  VXDragDropData back;
  // ClipTestStreamBytes left the position at the end, where Load would find nothing.
  stream.Seek(0, CRKFile::eSeekBegin);
  ASSERT_TRUE(back.Load(stream));
  EXPECT_EQ(back.m_nVersion, 3);
  EXPECT_EQ(back.m_nSource, 5);
  EXPECT_EQ(back.m_nKind, VXDragDropData::eKindCategories);
  EXPECT_EQ(std::memcmp(&back.m_guidDatabase, &data.m_guidDatabase, 16), 0);
  EXPECT_EQ(back.m_arrIds, data.m_arrIds);
  EXPECT_EQ(back.m_arrPaths, data.m_arrPaths);
  EXPECT_EQ(back.m_arrNames, data.m_arrNames);
  EXPECT_EQ(back.m_arrNumbers, data.m_arrNumbers);
  // The pairs come back parent first although the stream holds them the other way round, so Store
  // and Load must swap alike.
  EXPECT_EQ(back.m_arrPairs, data.m_arrPairs);
}

TEST(VXDragDropData, PayloadsThatDoNotHoldWhatTheyAnnounceAreRefused) {
  // version, source, kind, database, then the five lists as given.
  auto payload = [](DWORD version, const std::vector<Bytes>& lists) {
    Bytes bytes;
    ClipTestPut32(bytes, version);
    ClipTestPut32(bytes, 0);
    ClipTestPut32(bytes, 3);
    bytes.resize(bytes.size() + 16, 0x11);
    for (const Bytes& list : lists) bytes.insert(bytes.end(), list.begin(), list.end());
    return bytes;
  };
  auto count = [](DWORD n, std::vector<DWORD> values = {}) {
    Bytes bytes;
    ClipTestPut32(bytes, n);
    for (DWORD v : values) ClipTestPut32(bytes, v);
    return bytes;
  };
  // One path whose string announces 0x40000000 characters, with none following.
  Bytes longString = count(1);
  ClipTestPut32(longString, 0xFFFFFFFFu);
  ClipTestPut32(longString, 0x40000000u);
  struct Case {
    const char* what;
    Bytes block;
    bool read;
  };
  // Each bad count sits in a different list with the others empty, so every list's own check is
  // reached. A pair takes eight bytes, so 0x40000000 of them also come to 0 in 32 bits. Version 7
  // shows that Load accepts a version other than 3.
  const Case cases[] = {
      {"every list empty, version 7", payload(7, {count(0), count(0), count(0), count(0), count(0)}), true},
      {"0x40000000 ids", payload(3, {count(0x40000000u, {1}), count(0), count(0), count(0), count(0)}), false},
      {"0x40000000 paths", payload(3, {count(0), count(0x40000000u), count(0), count(0), count(0)}), false},
      {"0x40000000 names", payload(3, {count(0), count(0), count(0x40000000u), count(0), count(0)}), false},
      {"0x40000000 numbers", payload(3, {count(0), count(0), count(0), count(0x40000000u), count(0)}), false},
      {"0x40000000 pairs", payload(3, {count(0), count(0), count(0), count(0), count(0x40000000u, {1, 2})}), false},
      {"a path longer than the block", payload(3, {count(0), longString, count(0), count(0), count(0)}), false},
      {"no lists at all", payload(3, {}), false},
      {"shorter than the version", Bytes{3, 0}, false},
  };
  for (const Case& c : cases) {
    CRKMemFile stream(false, 256, 256);
    stream.Write(c.block.data(), static_cast<UINT>(c.block.size()));
    stream.Seek(0, CRKFile::eSeekBegin);
    VXDragDropData data;
    // An id from earlier use: Load must drop it whether it succeeds or fails.
    data.m_arrIds = {5};
    EXPECT_EQ(data.Load(stream), c.read) << c.what;
    EXPECT_TRUE(data.m_arrIds.empty()) << c.what;
    if (c.read) {
      EXPECT_EQ(data.m_nVersion, 7) << c.what;
    }
  }
}

TEST(VXDragDropData, PairsGiveTheirObjectsTheirParentsAndTheGroups) {
  VXDragDropData data;
  data.m_arrPairs = {{7, 1}, {7, 2}, {0, 1}};
  std::vector<UINT> objects, parents;
  data.GetOids(objects);
  data.GetParentOids(parents);
  std::map<UINT, std::vector<UINT>> groups;
  data.GetOidsByParent(groups);
  // Object 1 occurs under two parents but is listed once; both lists keep the order of first
  // appearance, hence 7 before 0 below.
  EXPECT_EQ(objects, (std::vector<UINT>{1, 2}));
  EXPECT_EQ(parents, (std::vector<UINT>{7, 0}));
  // Grouping keeps both places of object 1, under parent 0 and under parent 7.
  EXPECT_EQ(groups, (std::map<UINT, std::vector<UINT>>{{0, {1}}, {7, {1, 2}}}));
  VXDragDropData set;
  set.SetOids({4, 5});
  // Ids set without a parent are stored as pairs with parent 0.
  EXPECT_EQ(set.m_arrPairs, (std::vector<std::pair<UINT, UINT>>{{0, 4}, {0, 5}}));
}
