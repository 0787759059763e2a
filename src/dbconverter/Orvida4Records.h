#pragma once
// The records of the previous version's database (".rkd4") as the converter
// reads them: folders, files, thumbnails, file transforms, categories with
// their formula items, custom sort orders, the bookmarks of settings object
// 105 and the value stream of the old property database. Each reader takes
// a stream positioned at the record's first byte and reads every field in
// the order and width the previous version wrote it, the fields no step uses
// included, so that the stream stays in step; fields a data version did not
// write yet take the defaults below.
//
// Error rule: a reader throws CRKException (RKERR_FILE_READ) when the record
// ends before a field or a count or length claims more bytes than the record
// still holds; every count and length is checked against the bytes left
// before anything is allocated for it (CRKFile's extraction rule). Readers
// of whole tables (Orvida4Tables.h) turn that into one skipped record.
#include <vector>

#include "base/BitVector.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;

// A folder record (the previous version's CRKFolder).
struct SOrvida4Folder {
  UINT id = 0;
  WORD version = 0;
  LONG lastUpdate = 0;  // seconds since 1970
  CString mediaLabel;
  CString mediaSerial;
  CString description;
  LONG protocol = 0;  // of the location, as CRKURI counts them
  bool isFolder = false;
  CString path;
  UINT parentId = 0;     // 0 for a top-level folder
  UINT thumbFileId = 0;  // 0 for none
  std::vector<UINT> childIds;
  CString friendlyName;  // from version 4
  UINT flags = 0;        // from version 5
};

// A file record (the previous version's CRKCatFile): its fixed block of 66
// bytes is read in one piece and its fields taken from their offsets.
struct SOrvida4File {
  static constexpr UINT kBlockBytes = 66;
  UINT id = 0;
  CString name;  // name and extension, no path
  UINT folderId = 0;
  UINT width = 0;
  UINT height = 0;
  UINT fileSize = 0;
  UINT checksum = 0;
  UINT modified = 0;  // the file's modification time, seconds since 1970
  WORD stateFlags = 0;
  UINT bitsPerPixel = 0;
};

// A thumbnail record: the compressed data the ".CMP" plug-in decodes.
struct SOrvida4Thumb {
  UINT fileId = 0;
  std::vector<BYTE> data;
};

// A file's transform record (the previous version's CRKCatFileTransform).
struct SOrvida4Transform {
  enum : LONG { eRotate = 1, eMirror = 2, eFlip = 3 };
  struct SItem {
    LONG kind = 0;
    LONG value = 0;  // degrees for a rotation
  };
  UINT fileId = 0;
  std::vector<SItem> items;
};

// One item of a category's formula list.
struct SOrvida4FormulaItem {
  LONG kind = 0;
  LONG flags = 0;  // from item version 3
  UINT value = 0;
  CString t1, t2, t3;
  CString t4;  // from item version 4
};

// A category record (the previous version's CRKGroup4).
struct SOrvida4Group {
  // The first word of a list of item form B that carries its item version.
  static constexpr UINT kItemListMarker = 0xFFEEFFAA;
  UINT id = 0;
  WORD version = 0;
  UINT parentId = 0;  // 0 for a top-level category
  // The list the converter turns into a formula; the first list is read and dropped.
  std::vector<SOrvida4FormulaItem> formula;
  WORD itemVersion = 0;  // of the formula list: 1 in form A, else 2 to 4
  CString name;
  CString description;
  CBitVector files;  // old ids of the files assigned by hand
  std::vector<UINT> childIds;
  CString shortcut;
  UINT flags = 0;   // from version 3
  UINT colour = 0;  // a COLORREF, from version 3
  LONG sortSequence = -1;  // from version 4
  CString dataText1, dataText2;  // of a data-driven category, from version 5
};

// The bookmarks of settings object 105 (the rest of the object is not read).
struct SOrvida4Bookmarks {
  static constexpr UINT kSettingsOid = 105;
  CBitVector files;  // old ids of the bookmarked files
};

// A value of the old property database (the cdef and data blobs).
struct SOrvida4Value {
  enum EType : LONG {
    eNone = 0, eText = 1, eInt32 = 2, eUInt32 = 3, eInt64 = 4, eUInt64 = 5, eReal = 6, eDate = 7,
    eTime = 8, eBool = 9, eCurrency = 10, eHyperlink = 11, eReference = 12, eBinary = 13, eDateTime = 14,
  };
  // From this stream version on, dates and times are OLE dates; before it
  // they are 64-bit seconds since 1970, read as local dates.
  static constexpr WORD kOleDateVersion = 4;

  WORD streamVersion = 0;
  LONG type = eNone;
  LONGLONG integer = 0;    // eInt32 and eInt64, sign-extended
  ULONGLONG unsignedInteger = 0;  // eUInt32, eUInt64 and eReference
  double real = 0;
  bool boolean = false;
  LONGLONG currency = 0;   // the amount times 10000
  COleDateTime date;       // eDate, eTime and eDateTime
  CString text;            // eText and eHyperlink
  std::vector<BYTE> binary;
};

void ReadOrvida4Folder(CRKFile& in, SOrvida4Folder& folder);
void ReadOrvida4File(CRKFile& in, SOrvida4File& file);
void ReadOrvida4Thumb(CRKFile& in, SOrvida4Thumb& thumb);
void ReadOrvida4Transform(CRKFile& in, SOrvida4Transform& transform);
// Form A (version below 2, item version 1) or form B (with or without the marker).
void ReadOrvida4FormulaList(CRKFile& in, WORD groupVersion, std::vector<SOrvida4FormulaItem>& items,
                            WORD& itemVersion);
void ReadOrvida4Group(CRKFile& in, SOrvida4Group& group);
// A custom sort order: the old file ids in their order.
void ReadOrvida4SortOrder(CRKFile& in, std::vector<UINT>& fileIds);
// Starts the stream's running checksum at the object's first byte, as the
// previous version did; the converter does not compare it.
void ReadOrvida4Bookmarks(CRKFile& in, SOrvida4Bookmarks& bookmarks);
void ReadOrvida4Value(CRKFile& in, SOrvida4Value& value);
