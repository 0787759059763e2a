// The readers of the previous version's records (Orvida4Records.h); the
// readers of whole tables are in Orvida4Tables.cpp.
#include "src/dbconverter/Orvida4Records.h"

#include <algorithm>
#include <cstring>

#include "base/RKFile.h"

namespace {

// The stored form of a text whose every field the readers skip.
void Orvida4RecordsSkipText(CRKFile& in) {
  CString unused;
  in >> unused;
}

template <typename T>
T Orvida4RecordsAt(const BYTE* block, size_t offset) {
  T v;
  std::memcpy(&v, block + offset, sizeof(T));
  return v;
}

// The object mark, the object's id and the word after it that every
// catalogue record of the previous version begins with.
UINT Orvida4RecordsReadHead(CRKFile& in, WORD* version) {
  WORD mark = 0, word = 0;
  UINT id = 0;
  in >> mark >> id >> word;
  if (version) *version = word;
  return id;
}

// The smallest number of bytes one formula item takes: its two numbers and
// the empty form of each text.
UINT Orvida4RecordsItemBytes(bool formB, WORD itemVersion) {
  if (!formB) return 12;
  return 20 + (itemVersion >= 3 ? 4 : 0) + (itemVersion >= 4 ? 4 : 0);
}

}  // namespace

void ReadOrvida4Folder(CRKFile& in, SOrvida4Folder& folder) {
  folder = SOrvida4Folder{};
  folder.id = Orvida4RecordsReadHead(in, &folder.version);
  bool unusedFlag = false;
  in >> folder.lastUpdate >> unusedFlag >> folder.mediaLabel >> folder.mediaSerial >> folder.description >> unusedFlag;
  in >> folder.protocol >> folder.isFolder >> folder.path >> folder.parentId >> folder.thumbFileId;
  std::vector<UINT> unusedFileIds;
  in >> folder.childIds >> unusedFileIds;
  bool extraBlocks = false;
  in >> extraBlocks;
  if (extraBlocks) {
    BYTE block[128];
    in.ReadExact(block, sizeof block);
    in.ReadExact(block, sizeof block);
  }
  Orvida4RecordsSkipText(in);
  UINT unusedValue = 0;
  in >> unusedValue;
  if (folder.version >= 4) in >> folder.friendlyName;
  if (folder.version >= 5) in >> folder.flags;
  if (folder.version >= 6) {
    LONG unusedSigned = 0;
    in >> unusedValue >> unusedSigned;
  }
}

void ReadOrvida4File(CRKFile& in, SOrvida4File& file) {
  file = SOrvida4File{};
  file.id = Orvida4RecordsReadHead(in, nullptr);
  in >> file.name;
  BYTE block[SOrvida4File::kBlockBytes];
  in.ReadExact(block, sizeof block);
  file.folderId = Orvida4RecordsAt<UINT>(block, 0);
  file.width = Orvida4RecordsAt<UINT>(block, 4);
  file.height = Orvida4RecordsAt<UINT>(block, 8);
  file.fileSize = Orvida4RecordsAt<UINT>(block, 12);
  file.checksum = Orvida4RecordsAt<UINT>(block, 20);
  file.modified = Orvida4RecordsAt<UINT>(block, 28);
  file.stateFlags = Orvida4RecordsAt<WORD>(block, 32);
  file.bitsPerPixel = Orvida4RecordsAt<UINT>(block, 34);
}

void ReadOrvida4Thumb(CRKFile& in, SOrvida4Thumb& thumb) {
  // The data keeps its storage: a run reads every thumbnail into one buffer that only grows.
  thumb.fileId = 0;
  thumb.data.clear();
  thumb.fileId = Orvida4RecordsReadHead(in, nullptr);
  UINT unused[3];
  in >> unused[0] >> unused[1] >> unused[2];
  const DWORD size = in.ReadCount(1);
  thumb.data.resize(size);
  if (size != 0) in.ReadExact(thumb.data.data(), size);
}

void ReadOrvida4Transform(CRKFile& in, SOrvida4Transform& transform) {
  transform = SOrvida4Transform{};
  transform.fileId = Orvida4RecordsReadHead(in, nullptr);
  const DWORD count = in.ReadCount(6 * 4);
  transform.items.resize(count);
  for (SOrvida4Transform::SItem& item : transform.items) {
    LONG unused[4];
    in >> item.kind >> item.value >> unused[0] >> unused[1] >> unused[2] >> unused[3];
  }
}

void ReadOrvida4FormulaList(CRKFile& in, WORD groupVersion, std::vector<SOrvida4FormulaItem>& items,
                            WORD& itemVersion) {
  items.clear();
  const bool formB = groupVersion >= 2;
  itemVersion = formB ? 2 : 1;
  UINT first = 0;
  in >> first;
  if (formB && first == SOrvida4Group::kItemListMarker) {
    in >> itemVersion >> first;
  }
  in.RequireBytes(static_cast<ULONGLONG>(first) * Orvida4RecordsItemBytes(formB, itemVersion));
  items.resize(first);
  for (SOrvida4FormulaItem& item : items) {
    in >> item.kind >> item.value >> item.t1;
    if (!formB) continue;
    in >> item.t2 >> item.t3;
    if (itemVersion >= 3) in >> item.flags;
    if (itemVersion >= 4) in >> item.t4;
  }
}

void ReadOrvida4Group(CRKFile& in, SOrvida4Group& group) {
  group = SOrvida4Group{};
  group.id = Orvida4RecordsReadHead(in, &group.version);
  in >> group.parentId;
  std::vector<SOrvida4FormulaItem> firstList;
  WORD firstVersion = 0;
  ReadOrvida4FormulaList(in, group.version, firstList, firstVersion);
  ReadOrvida4FormulaList(in, group.version, group.formula, group.itemVersion);
  in >> group.name >> group.description >> group.files >> group.childIds >> group.shortcut;
  if (group.version >= 3) in >> group.flags >> group.colour;
  if (group.version >= 4) in >> group.sortSequence;
  if (group.version >= 5) in >> group.dataText1 >> group.dataText2;
  UINT unusedValue = 0;
  if (group.version >= 6) {
    LONG unusedSigned[2];
    in >> unusedValue >> unusedSigned[0] >> unusedSigned[1];
  }
  if (group.version >= 7) in >> unusedValue;
  if (group.version >= 17) in >> unusedValue;
}

void ReadOrvida4SortOrder(CRKFile& in, std::vector<UINT>& fileIds) { in >> fileIds; }

void ReadOrvida4Bookmarks(CRKFile& in, SOrvida4Bookmarks& bookmarks) {
  bookmarks = SOrvida4Bookmarks{};
  in.BeginCheckSum();
  WORD unusedVersion = 0;
  in >> unusedVersion >> bookmarks.files;
}

namespace {

// A text of n bytes that ends at its first zero code unit, or with the bytes
// when they hold none.
CString Orvida4RecordsBoundedText(const std::vector<BYTE>& bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * 2);
  units.resize(std::find(units.begin(), units.end(), u'\0') - units.begin());
  return CString(units.c_str(), static_cast<int>(units.size()));
}

// Dates and times written before the stream used OLE dates: local time of a
// 64-bit count of seconds since 1970.
COleDateTime Orvida4RecordsDate(WORD streamVersion, LONG type, const BYTE* valueBytes) {
  const bool seconds = streamVersion < SOrvida4Value::kOleDateVersion &&
                       (type == SOrvida4Value::eDate || type == SOrvida4Value::eTime);
  if (seconds) return COleDateTime(Orvida4RecordsAt<__time64_t>(valueBytes, 0));
  return COleDateTime(Orvida4RecordsAt<DATE>(valueBytes, 0));
}

void Orvida4RecordsTakeValue(const BYTE* bytes, SOrvida4Value& value) {
  switch (value.type) {
    case SOrvida4Value::eInt32: value.integer = Orvida4RecordsAt<LONG>(bytes, 0); break;
    case SOrvida4Value::eUInt32:
    case SOrvida4Value::eReference: value.unsignedInteger = Orvida4RecordsAt<UINT>(bytes, 0); break;
    case SOrvida4Value::eInt64: value.integer = Orvida4RecordsAt<LONGLONG>(bytes, 0); break;
    case SOrvida4Value::eUInt64: value.unsignedInteger = Orvida4RecordsAt<ULONGLONG>(bytes, 0); break;
    case SOrvida4Value::eReal: value.real = Orvida4RecordsAt<double>(bytes, 0); break;
    case SOrvida4Value::eBool: value.boolean = bytes[0] != 0; break;
    case SOrvida4Value::eCurrency: value.currency = Orvida4RecordsAt<LONGLONG>(bytes, 0); break;
    case SOrvida4Value::eDate:
    case SOrvida4Value::eTime:
    case SOrvida4Value::eDateTime: value.date = Orvida4RecordsDate(value.streamVersion, value.type, bytes); break;
    default: break;
  }
}

}  // namespace

void ReadOrvida4Value(CRKFile& in, SOrvida4Value& value) {
  value = SOrvida4Value{};
  UINT unused = 0, length = 0;
  in >> value.streamVersion >> value.type >> unused >> length;
  Orvida4RecordsSkipText(in);
  BYTE bytes[8];
  in.ReadExact(bytes, sizeof bytes);
  Orvida4RecordsTakeValue(bytes, value);
  const bool tail = value.type == SOrvida4Value::eText || value.type == SOrvida4Value::eHyperlink ||
                    value.type == SOrvida4Value::eBinary;
  if (!tail) return;
  in.RequireBytes(length);
  std::vector<BYTE> data(length);
  if (length != 0) in.ReadExact(data.data(), length);
  if (value.type == SOrvida4Value::eBinary)
    value.binary = std::move(data);
  else
    value.text = Orvida4RecordsBoundedText(data);
}
