#pragma once
// Databases of the previous version (".rkd4") for the converter's tests and
// benchmarks: a new SQLite file with a rollback journal holding the
// blob-store tables of the catalogue objects and the three tables of the old
// property database, filled from plain records. Every record is laid out
// here, field by field, with CRKFile's stream operators, in the order and
// widths the previous version wrote; nothing here calls the converter's
// readers. On request a record is written damaged: cut short, with a count or
// length of 0xFFFFFFF0, or with a text whose length runs past the record.
//
// Orvida4Generate fills a writer with a seeded database of a given shape:
// a folder tree, files, categories with formulas and property tables with
// rows, in one transaction.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace testsupport {

enum class Orvida4Damage {
  eNone,
  eCutShort,          // the record loses its second half
  eHugeCount,         // the record's count or length (for a file, its name's length) is 0xFFFFFFF0
  eTextBeyondRecord,  // a text claims one code unit more than the record holds after its length
};

struct Orvida4FolderRecord {
  UINT id = 0;
  WORD version = 6;
  LONG lastUpdate = 0;
  CString mediaLabel, mediaSerial, description;
  LONG protocol = 0;
  bool isFolder = true;
  CString path;
  UINT parent = 0;
  UINT thumbFile = 0;
  std::vector<UINT> children, files;
  bool extraBlocks = false;  // the two blocks of 128 bytes, filled with their offsets' low bytes
  CString friendlyName;      // written from version 4
  UINT flags = 0;            // written from version 5
};

struct Orvida4FileRecord {
  UINT id = 0;
  CString name;
  // The fixed block, at offsets 0 to 65.
  UINT folder = 0, width = 0, height = 0, size = 0, unused16 = 0, checksum = 0, created = 0, modified = 0;
  WORD state = 0;
  UINT bitsPerPixel = 0, oldDate = 0;
  double oleDate = 0;
};

struct Orvida4ThumbRecord {
  UINT fileId = 0;
  std::vector<BYTE> data;
};

struct Orvida4TransformRecord {
  UINT fileId = 0;
  std::vector<std::array<LONG, 2>> items;  // kind and value; the four values after them are 0
};

struct Orvida4FormulaItem {
  LONG kind = 0;
  UINT value = 0;
  CString t1, t2, t3, t4;
  LONG flags = 0;
};

struct Orvida4CategoryRecord {
  UINT id = 0;
  WORD version = 17;
  UINT parent = 0;
  bool marker = true;     // form B: the marker and the item version before the count
  WORD itemVersion = 4;   // with the marker; without it the items are of version 2
  std::vector<Orvida4FormulaItem> firstItems, items;
  CString name, description;
  std::vector<UINT> files;
  std::vector<UINT> children;
  CString shortcut;
  UINT flags = 0, colour = 0;  // from version 3
  LONG sortSequence = -1;      // from version 4
  CString dataText1, dataText2;  // from version 5
};

struct Orvida4ValueRecord {
  WORD streamVersion = 4;
  LONG type = 0;
  LONGLONG integer = 0;  // types 2, 3, 12 (low four bytes), 4, 5, and 10 (the amount times 10000)
  double real = 0;       // type 6
  bool boolean = false;  // type 9
  double oleDate = 0;    // types 7, 8 from stream version 4, and 14
  LONGLONG seconds = 0;  // types 7 and 8 before stream version 4
  CString text;          // types 1 and 11
  bool terminated = true;  // the text's zero code unit is written and counted
  std::vector<BYTE> binary;  // type 13
};

struct Orvida4ColumnRecord {
  int id = 0, table = 0, type = 1;
  CString name, description;
  int refTable = 0, refColumn = 0;
  std::optional<Orvida4ValueRecord> defaultValue;  // none: cdef is NULL
  Orvida4Damage defaultDamage = Orvida4Damage::eNone;
  int cdisph = 1;
  CString cformat, ccur;
  int cdo = 0;
};

// The stored bytes of one record, with the places its damage patches.
class Orvida4RecordBytes {
 public:
  Orvida4RecordBytes() : m_file(false, 4096, 4096) {}
  CRKFile& Out() { return m_file; }
  // The next value written is the record's count or length.
  void CountHere() { m_countAt = Position(); }
  // The next value written is the text whose length a damage changes.
  void TextHere() { m_textAt = Position(); }

  std::vector<BYTE> Finish(Orvida4Damage damage) {
    const LONGLONG size = m_file.GetFileSize();
    std::vector<BYTE> bytes(m_file.GetBuffer(), m_file.GetBuffer() + size);
    switch (damage) {
      case Orvida4Damage::eNone: break;
      case Orvida4Damage::eCutShort: bytes.resize(bytes.size() / 2); break;
      case Orvida4Damage::eHugeCount: Patch(bytes, m_countAt >= 0 ? m_countAt : TextLengthAt(), 0xFFFFFFF0u); break;
      case Orvida4Damage::eTextBeyondRecord: {
        TextLengthAt();
        const size_t after = bytes.size() - static_cast<size_t>(m_textAt + 8);
        Patch(bytes, m_textAt + 4, static_cast<UINT>(after / 2 + 1));
        break;
      }
    }
    return bytes;
  }

 private:
  LONGLONG Position() {
    LONGLONG position = 0;
    m_file.GetFilePosition(position);
    return position;
  }
  // The place of the marked text's length (after its marker).
  LONGLONG TextLengthAt() const {
    if (m_textAt < 0) throw std::logic_error("the record has no text to damage");
    return m_textAt + 4;
  }
  static void Patch(std::vector<BYTE>& bytes, LONGLONG at, UINT value) {
    if (at < 0 || static_cast<size_t>(at) + 4 > bytes.size()) throw std::logic_error("no such place in the record");
    std::memcpy(bytes.data() + at, &value, 4);
  }

  CRKMemFile m_file;
  LONGLONG m_countAt = -1;
  LONGLONG m_textAt = -1;
};

// A set of exactly the ids' bits (its size the largest id plus one), so
// that its stream form is as short as the previous version wrote it.
inline CBitVector Orvida4Bits(const std::vector<UINT>& ids) {
  CBitVector bits(ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end()) + 1);
  for (const UINT id : ids) bits.Set(id);
  return bits;
}

// The object mark and the word after the id that every catalogue record begins with.
inline void Orvida4WriteHead(CRKFile& out, UINT id, WORD word) { out << WORD{0x0060} << id << word; }

inline std::vector<BYTE> Orvida4FolderBytes(const Orvida4FolderRecord& r, Orvida4Damage damage = Orvida4Damage::eNone) {
  Orvida4RecordBytes b;
  CRKFile& out = b.Out();
  Orvida4WriteHead(out, r.id, r.version);
  out << r.lastUpdate << false << r.mediaLabel << r.mediaSerial << r.description << false << r.protocol << r.isFolder;
  b.TextHere();
  out << r.path << r.parent << r.thumbFile;
  b.CountHere();
  out << r.children << r.files << r.extraBlocks;
  if (r.extraBlocks) {
    for (int i = 0; i < 256; ++i) out << static_cast<BYTE>(i);
  }
  out << CString() << UINT{0};
  if (r.version >= 4) out << r.friendlyName;
  if (r.version >= 5) out << r.flags;
  if (r.version >= 6) out << UINT{0} << LONG{0};
  return b.Finish(damage);
}

inline std::vector<BYTE> Orvida4FileBytes(const Orvida4FileRecord& r, Orvida4Damage damage = Orvida4Damage::eNone) {
  Orvida4RecordBytes b;
  CRKFile& out = b.Out();
  Orvida4WriteHead(out, r.id, 0);
  b.TextHere();
  out << r.name;
  BYTE block[66] = {};
  auto put = [&block](size_t offset, const auto& value) { std::memcpy(block + offset, &value, sizeof value); };
  put(0, r.folder), put(4, r.width), put(8, r.height), put(12, r.size), put(16, r.unused16), put(20, r.checksum);
  put(24, r.created), put(28, r.modified), put(32, r.state), put(34, r.bitsPerPixel), put(38, r.oldDate);
  put(47, r.oleDate);
  out.Write(block, sizeof block);
  return b.Finish(damage);
}

inline std::vector<BYTE> Orvida4ThumbBytes(const Orvida4ThumbRecord& r, Orvida4Damage damage = Orvida4Damage::eNone) {
  Orvida4RecordBytes b;
  CRKFile& out = b.Out();
  Orvida4WriteHead(out, r.fileId, 0);
  out << UINT{0} << UINT{0} << UINT{0};
  b.CountHere();
  out << static_cast<UINT>(r.data.size());
  if (!r.data.empty()) out.Write(r.data.data(), static_cast<UINT>(r.data.size()));
  return b.Finish(damage);
}

inline std::vector<BYTE> Orvida4TransformBytes(const Orvida4TransformRecord& r,
                                               Orvida4Damage damage = Orvida4Damage::eNone) {
  Orvida4RecordBytes b;
  CRKFile& out = b.Out();
  Orvida4WriteHead(out, r.fileId, 0);
  b.CountHere();
  out << static_cast<UINT>(r.items.size());
  for (const auto& item : r.items) out << item[0] << item[1] << LONG{0} << LONG{0} << LONG{0} << LONG{0};
  return b.Finish(damage);
}

// One formula list in the form the category's version and the record's choice give.
inline void Orvida4WriteFormulaList(Orvida4RecordBytes& b, const Orvida4CategoryRecord& r,
                                    const std::vector<Orvida4FormulaItem>& items, bool countHere) {
  CRKFile& out = b.Out();
  const bool formB = r.version >= 2;
  const WORD itemVersion = formB && r.marker ? r.itemVersion : 2;
  if (formB && r.marker) out << UINT{0xFFEEFFAA} << itemVersion;
  if (countHere) b.CountHere();
  out << static_cast<UINT>(items.size());
  for (const Orvida4FormulaItem& item : items) {
    out << item.kind << item.value << item.t1;
    if (!formB) continue;
    out << item.t2 << item.t3;
    if (itemVersion >= 3) out << item.flags;
    if (itemVersion >= 4) out << item.t4;
  }
}

inline std::vector<BYTE> Orvida4CategoryBytes(const Orvida4CategoryRecord& r,
                                              Orvida4Damage damage = Orvida4Damage::eNone) {
  Orvida4RecordBytes b;
  CRKFile& out = b.Out();
  Orvida4WriteHead(out, r.id, r.version);
  out << r.parent;
  Orvida4WriteFormulaList(b, r, r.firstItems, false);
  Orvida4WriteFormulaList(b, r, r.items, true);
  b.TextHere();
  out << r.name << r.description << Orvida4Bits(r.files) << r.children << r.shortcut;
  if (r.version >= 3) out << r.flags << r.colour;
  if (r.version >= 4) out << r.sortSequence;
  if (r.version >= 5) out << r.dataText1 << r.dataText2;
  if (r.version >= 6) out << UINT{0} << LONG{0} << LONG{0};
  if (r.version >= 7) out << UINT{0};
  if (r.version >= 17) out << UINT{0};
  return b.Finish(damage);
}

inline std::vector<BYTE> Orvida4SortOrderBytes(const std::vector<UINT>& files,
                                               Orvida4Damage damage = Orvida4Damage::eNone) {
  Orvida4RecordBytes b;
  b.CountHere();
  b.Out() << files;
  return b.Finish(damage);
}

// Settings object 105: its version, the bookmarks, and rest, bytes no reader takes.
inline std::vector<BYTE> Orvida4SettingsBytes(const std::vector<UINT>& bookmarks, const std::vector<BYTE>& rest = {},
                                              Orvida4Damage damage = Orvida4Damage::eNone) {
  Orvida4RecordBytes b;
  b.Out() << WORD{1};
  b.CountHere();
  b.Out() << Orvida4Bits(bookmarks);
  if (!rest.empty()) b.Out().Write(rest.data(), static_cast<UINT>(rest.size()));
  return b.Finish(damage);
}

// The eight value bytes of a value stream.
inline std::array<BYTE, 8> Orvida4ValueBytes(const Orvida4ValueRecord& r) {
  std::array<BYTE, 8> bytes{};
  auto put = [&bytes](const auto& value) { std::memcpy(bytes.data(), &value, sizeof value); };
  switch (r.type) {
    case 2: case 3: case 12: put(static_cast<UINT>(r.integer)); break;
    case 4: case 5: case 10: put(r.integer); break;
    case 6: put(r.real); break;
    case 9: bytes[0] = r.boolean ? 1 : 0; break;
    case 7: case 8:
      if (r.streamVersion < 4) put(r.seconds); else put(r.oleDate);
      break;
    case 14: put(r.oleDate); break;
    default: break;
  }
  return bytes;
}

inline std::vector<BYTE> Orvida4ValueStreamBytes(const Orvida4ValueRecord& r,
                                                 Orvida4Damage damage = Orvida4Damage::eNone) {
  std::vector<BYTE> tail;
  if (r.type == 1 || r.type == 11) {
    const size_t units = static_cast<size_t>(r.text.GetLength()) + (r.terminated ? 1 : 0);
    tail.resize(units * 2);
    if (!r.text.IsEmpty()) std::memcpy(tail.data(), r.text.GetString(), r.text.GetLength() * 2);
  } else if (r.type == 13) {
    tail = r.binary;
  }
  Orvida4RecordBytes b;
  CRKFile& out = b.Out();
  out << r.streamVersion << r.type << UINT{0};
  b.CountHere();
  out << static_cast<UINT>(tail.size());
  b.TextHere();
  out << CString();
  const std::array<BYTE, 8> value = Orvida4ValueBytes(r);
  out.Write(value.data(), 8);
  if (!tail.empty()) out.Write(tail.data(), static_cast<UINT>(tail.size()));
  return b.Finish(damage);
}

class Orvida4DatabaseWriter {
 public:
  static constexpr const char16_t* kBlobTables[] = {u"b4tset",  u"b4trkc2",  u"b4trkc3",  u"b4trkc4", u"b4trkc11",
                                                    u"b4trkt3", u"b4trklt1", u"b4trklt2", u"b4trklt3"};

  // Makes the file (replacing one there) with every table, empty.
  explicit Orvida4DatabaseWriter(const std::u16string& path) {
    if (m_db.Create(path.c_str(), 0, false, true, true) != 0) throw std::runtime_error("cannot create the database");
    for (const char16_t* table : kBlobTables) Store(table);
    Sql(u"CREATE TABLE rktpt (oid INTEGER PRIMARY KEY, tname TEXT, tdesc TEXT)");
    Sql(u"CREATE TABLE rktpc (oid INTEGER PRIMARY KEY, toid INTEGER, ctype INTEGER, cname TEXT, cdesc TEXT, "
        u"crtt INTEGER, crtc INTEGER, cdef BLOB, cdisph INTEGER, cformat TEXT, ccur TEXT, cdo INTEGER)");
    Sql(u"CREATE TABLE rktpd (oid INTEGER PRIMARY KEY, toid INTEGER, foid INTEGER, coid INTEGER, data BLOB)");
  }
  ~Orvida4DatabaseWriter() { Close(); }
  Orvida4DatabaseWriter(const Orvida4DatabaseWriter&) = delete;
  Orvida4DatabaseWriter& operator=(const Orvida4DatabaseWriter&) = delete;

  CRKSQLite& Db() { return m_db; }
  // Closes the connection, so that the file alone holds the data.
  void Close() {
    m_row.reset();
    for (CRKBlobStore& store : m_stores) store.Close();
    m_db.Close();
  }

  void Sql(const char16_t* sql) {
    if (m_db.Execute(sql) != 0) throw std::runtime_error("a statement of the writer failed");
  }
  // Stores the bytes as the object of the blob-store table.
  void Put(const char16_t* table, UINT oid, const std::vector<BYTE>& bytes) {
    if (Store(table).Set(oid, bytes.data(), static_cast<UINT>(bytes.size())) != 0)
      throw std::runtime_error("cannot store an object");
  }

  void AddFolder(const Orvida4FolderRecord& r, Orvida4Damage d = Orvida4Damage::eNone) {
    Put(u"b4trkc2", r.id, Orvida4FolderBytes(r, d));
  }
  void AddFile(const Orvida4FileRecord& r, Orvida4Damage d = Orvida4Damage::eNone) {
    Put(u"b4trkc3", r.id, Orvida4FileBytes(r, d));
  }
  void AddThumbnail(const Orvida4ThumbRecord& r, Orvida4Damage d = Orvida4Damage::eNone) {
    Put(u"b4trkt3", r.fileId, Orvida4ThumbBytes(r, d));
  }
  void AddTransform(const Orvida4TransformRecord& r, Orvida4Damage d = Orvida4Damage::eNone) {
    Put(u"b4trkc11", r.fileId, Orvida4TransformBytes(r, d));
  }
  void AddCategory(const Orvida4CategoryRecord& r, Orvida4Damage d = Orvida4Damage::eNone) {
    Put(u"b4trkc4", r.id, Orvida4CategoryBytes(r, d));
  }
  // table: "b4trklt1" (folders), "b4trklt2" (categories) or "b4trklt3" (the bookmarks).
  void AddSortOrder(const char16_t* table, UINT oid, const std::vector<UINT>& files,
                    Orvida4Damage d = Orvida4Damage::eNone) {
    Put(table, oid, Orvida4SortOrderBytes(files, d));
  }
  void AddSettings(const std::vector<UINT>& bookmarks, const std::vector<BYTE>& rest = {},
                   Orvida4Damage d = Orvida4Damage::eNone) {
    Put(u"b4tset", 105, Orvida4SettingsBytes(bookmarks, rest, d));
  }

  void AddPropertyTable(int id, const CString& name, const CString& description) {
    CRKSQLite::CStatement s(&m_db);
    s.Prepare(u"INSERT INTO rktpt (oid, tname, tdesc) VALUES (?1, ?2, ?3)");
    s.BindInt(1, id);
    s.BindString(2, name);
    s.BindString(3, description);
    Run(s);
  }
  void AddColumn(const Orvida4ColumnRecord& c) {
    CRKSQLite::CStatement s(&m_db);
    s.Prepare(u"INSERT INTO rktpc (oid, toid, ctype, cname, cdesc, crtt, crtc, cdef, cdisph, cformat, ccur, cdo) "
              u"VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    s.BindInt(1, c.id), s.BindInt(2, c.table), s.BindInt(3, c.type);
    s.BindString(4, c.name), s.BindString(5, c.description);
    s.BindInt(6, c.refTable), s.BindInt(7, c.refColumn);
    std::vector<BYTE> cdef;
    if (c.defaultValue) {
      cdef = Orvida4ValueStreamBytes(*c.defaultValue, c.defaultDamage);
      s.BindData(8, cdef.data(), static_cast<int>(cdef.size()));
    } else {
      s.BindNull(8);
    }
    s.BindInt(9, c.cdisph), s.BindString(10, c.cformat), s.BindString(11, c.ccur), s.BindInt(12, c.cdo);
    Run(s);
  }
  void AddRow(int oid, int table, UINT object, int column, const Orvida4ValueRecord& value,
              Orvida4Damage d = Orvida4Damage::eNone) {
    if (!m_row) {
      m_row = std::make_unique<CRKSQLite::CStatement>(&m_db);
      m_row->Prepare(u"INSERT INTO rktpd (oid, toid, foid, coid, data) VALUES (?1, ?2, ?3, ?4, ?5)");
    }
    const std::vector<BYTE> data = Orvida4ValueStreamBytes(value, d);
    m_row->BindInt(1, oid), m_row->BindInt(2, table), m_row->BindInt(3, object), m_row->BindInt(4, column);
    m_row->BindData(5, data.data(), static_cast<int>(data.size()));
    Run(*m_row);
  }

 private:
  CRKBlobStore& Store(const char16_t* table) {
    for (size_t i = 0; i < std::size(kBlobTables); ++i) {
      if (std::u16string_view(kBlobTables[i]) != table) continue;
      if (!m_stores[i].IsAttached() && m_stores[i].Attach(table, true, &m_db) != 0)
        throw std::runtime_error("cannot attach a blob-store table");
      return m_stores[i];
    }
    throw std::logic_error("not a table of the previous version");
  }
  static void Run(CRKSQLite::CStatement& s) {
    if (s.Execute() != 0) throw std::runtime_error("an insert of the writer failed");
  }

  CRKSQLite m_db;
  CRKBlobStore m_stores[std::size(kBlobTables)];
  std::unique_ptr<CRKSQLite::CStatement> m_row;
};

// The shape of a generated database.
struct Orvida4Shape {
  UINT folders = 10;
  UINT depth = 3;       // levels of the tree (folder 1 is on the first); 1 makes every folder top-level
  UINT files = 100;     // spread over the folders
  UINT categories = 5;  // top-level ones and their sub-categories, formulas on every third
  UINT propertyTables = 2;  // "IMAGE" first, then lookup tables
  UINT rowsPerTable = 50;   // per column
  unsigned seed = 1;
};

// What a generated database holds, for the tests' expectations.
struct Orvida4Generated {
  std::vector<Orvida4FolderRecord> folders;
  std::vector<Orvida4FileRecord> files;
  std::vector<Orvida4CategoryRecord> categories;
  std::vector<Orvida4ColumnRecord> columns;
  UINT rows = 0;
};

inline CString Orvida4Text(const std::string& ascii) { return CString(std::u16string(ascii.begin(), ascii.end()).c_str()); }

inline void Orvida4GenerateFolders(const Orvida4Shape& shape, std::mt19937& random, Orvida4Generated& g) {
  std::vector<UINT> level(shape.folders + 1, 0);
  for (UINT id = 1; id <= shape.folders; ++id) {
    Orvida4FolderRecord f;
    f.id = id;
    f.version = static_cast<WORD>(3 + random() % 4);
    f.lastUpdate = static_cast<LONG>(1200000000 + random() % 100000000);
    f.mediaLabel = u"DATA";
    f.mediaSerial = u"12345678";
    // A tree of one level is top-level folders only; deeper, every folder
    // but the first hangs below one of a level above the last, so the tree
    // keeps its depth.
    if (id > 1 && shape.depth > 1) {
      do f.parent = 1 + random() % (id - 1);
      while (level[f.parent] + 1 >= shape.depth);
      level[id] = level[f.parent] + 1;
      g.folders[f.parent - 1].children.push_back(id);
    }
    f.path = Orvida4Text("C:\\Pictures\\F" + std::to_string(id) + "\\");
    f.friendlyName = Orvida4Text("Folder " + std::to_string(id));
    g.folders.push_back(std::move(f));
  }
}

inline void Orvida4GenerateFiles(const Orvida4Shape& shape, std::mt19937& random, Orvida4Generated& g) {
  static const char* const kExtensions[] = {".jpg", ".png", ".tif", ".mp3"};
  for (UINT id = 1; id <= shape.files; ++id) {
    Orvida4FileRecord f;
    f.id = id;
    f.folder = 1 + random() % shape.folders;
    f.name = Orvida4Text("IMG_" + std::to_string(10000 + id) + kExtensions[random() % 4]);
    f.width = 640 + random() % 5000;
    f.height = 480 + random() % 4000;
    f.size = 1000 + random() % 20000000;
    f.checksum = static_cast<UINT>(random());
    f.created = f.modified = static_cast<UINT>(1100000000 + random() % 500000000);
    f.bitsPerPixel = 24;
    g.folders[f.folder - 1].files.push_back(id);
    if (g.folders[f.folder - 1].thumbFile == 0) g.folders[f.folder - 1].thumbFile = id;
    g.files.push_back(std::move(f));
  }
}

inline void Orvida4GenerateCategories(const Orvida4Shape& shape, std::mt19937& random, Orvida4Generated& g) {
  for (UINT id = 1; id <= shape.categories; ++id) {
    Orvida4CategoryRecord c;
    c.id = id;
    c.parent = id > 2 && random() % 2 ? 1 + random() % (id - 1) : 0;
    if (c.parent) g.categories[c.parent - 1].children.push_back(id);
    c.name = Orvida4Text("Category " + std::to_string(id));
    for (UINT file = id; file <= shape.files; file += 7 + id) c.files.push_back(file);
    if (id % 3 == 0) {
      // A formula: category 1, AND, a folder with sub-folders, OR a rating.
      c.items = {{2, 1, u"", u"", u"", u"", 0},
                 {256, 0, u"", u"", u"", u"", 0},
                 {8, 1 + static_cast<UINT>(random() % shape.folders), u"", u"*", u".jpg", u"", 0},
                 {512, 0, u"", u"", u"", u"", 0},
                 {0x40000, 1 + static_cast<UINT>(random() % 5), u"", u"", u"", u"", 0}};
    }
    g.categories.push_back(std::move(c));
  }
}

// Per table: a text, a 32-bit integer and a date column, each with rows.
inline void Orvida4GenerateProperties(Orvida4DatabaseWriter& w, const Orvida4Shape& shape, std::mt19937& random,
                                      Orvida4Generated& g) {
  int columnId = 0, rowId = 0;
  for (UINT table = 1; table <= shape.propertyTables; ++table) {
    w.AddPropertyTable(static_cast<int>(table), table == 1 ? CString(u"IMAGE") : Orvida4Text("Lookup" + std::to_string(table)),
                       u"");
    const LONG types[] = {1, 2, 7};
    for (const LONG type : types) {
      Orvida4ColumnRecord c;
      c.id = ++columnId, c.table = static_cast<int>(table), c.type = type;
      c.name = Orvida4Text("Column" + std::to_string(c.id));
      c.cdo = c.id;
      w.AddColumn(c);
      g.columns.push_back(c);
      for (UINT row = 1; row <= shape.rowsPerTable; ++row) {
        Orvida4ValueRecord v;
        v.type = type;
        v.text = Orvida4Text("value " + std::to_string(random() % 1000));
        v.integer = static_cast<LONG>(random() % 100000);
        v.oleDate = 36526.0 + random() % 9000;
        const UINT object = table == 1 ? 1 + (row - 1) % std::max<UINT>(shape.files, 1) : row;
        w.AddRow(++rowId, static_cast<int>(table), object, c.id, v);
        ++g.rows;
      }
    }
  }
}

// Writes a database of the shape, the same for the same seed, in one transaction.
inline Orvida4Generated Orvida4Generate(Orvida4DatabaseWriter& w, const Orvida4Shape& shape) {
  std::mt19937 random(shape.seed);
  Orvida4Generated g;
  CSQLiteTransaction transaction(&w.Db(), false, u"Orvida4Generate", __LINE__);
  if (!transaction.BeginTrans()) throw std::runtime_error("no transaction");
  if (shape.folders != 0) {
    Orvida4GenerateFolders(shape, random, g);
    Orvida4GenerateFiles(shape, random, g);
  }
  Orvida4GenerateCategories(shape, random, g);
  for (const Orvida4FolderRecord& f : g.folders) w.AddFolder(f);
  for (const Orvida4FileRecord& f : g.files) w.AddFile(f);
  for (const Orvida4CategoryRecord& c : g.categories) w.AddCategory(c);
  Orvida4GenerateProperties(w, shape, random, g);
  if (!transaction.Commit()) throw std::runtime_error("the generated database was not committed");
  return g;
}

}  // namespace testsupport
