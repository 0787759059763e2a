// The catalogue's stored rows after scans of a small tree on disk: folders
// with sub-folders, files and folders whose names differ only in letter case,
// a file renamed and a folder moved on disk and scanned again, then a folder
// given a new place and a file moved through the catalogue. The rows, read
// back with plain statements and with what differs from run to run made
// equal (the times of the scan, the test's own folder, the medium's label
// and serial, the files' unique ids drawn at random), must digest to the value the catalogue has always written.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "dll/engine/tests/support/ScanTestSupport.h"
#include "engine/core/RKURI.h"
#include "win32/TextConv.h"

namespace {

class CatalogScanRows : public scantest::ScanFixture {
 protected:
  // The tree's location as the catalogue writes it, in folder form.
  std::u16string TreeLocation() const { return CRKURI(Win(u"").GetString(), true).AsString(); }

  template <typename Record>
  static Record ScanRowsDecode(const VXBlob& blob) {
    CRKMemFile file(false, static_cast<UINT>(blob.Size()) + 1, 4096);
    if (blob.Size()) file.Write(blob.Buffer(), static_cast<UINT>(blob.Size()));
    file.Rewind();
    Record record;
    file >> record;
    return record;
  }
  template <typename Record>
  static std::string ScanRowsBytes(const Record& record) {
    CRKMemFile file(false, 4096, 4096);
    file << record;
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetFileSize()));
  }

  std::u16string Normalised(const std::u16string& location) const {
    const std::u16string tree = TreeLocation();
    return location.rfind(tree, 0) == 0 ? u"TREE" + location.substr(tree.size()) : location;
  }

  // One line a row: the table, the id, and the record's bytes in hex after
  // the normalising; the header as stored.
  std::string Rows() {
    CRKSQLite other;
    EXPECT_EQ(other.Open(DBPath().GetString(), 1, true, true, true, 10), 0);
    std::string out;
    for (const char16_t* table : {u"b4trkc1", u"b4trkc2", u"b4trkc3", u"b4trkc4"}) {
      CRKSQLite::CStatement statement(&other);
      EXPECT_EQ(statement.Prepare(CString(u"SELECT oid, bdata FROM ") + table + u" ORDER BY oid"), 0);
      while (statement.Step() == 100) {
        VXBlob blob;
        statement.GetBlob(1, blob);
        const std::string table8 = plat::ToUtf8(table);
        out += table8 + " " + std::to_string(statement.GetInt(0)) + " ";
        out += RowText(table8, blob) + "\n";
      }
      statement.Finalize();
    }
    other.Close();
    return out;
  }

  std::string RowText(const std::string& table, const VXBlob& blob) {
    std::string bytes(reinterpret_cast<const char*>(blob.Buffer()), blob.Size());
    std::string text;
    if (table == "b4trkc2") {
      CRKFolder5 folder = ScanRowsDecode<CRKFolder5>(blob);
      folder.LastUpdate() = 0;
      folder.MediaID() = folder.MediaID().IsEmpty() ? u"" : u"LABEL";
      folder.MediaSerial() = folder.MediaSerial().IsEmpty() ? u"" : u"SERIAL";
      const std::u16string location = Normalised(folder.URI().AsString());
      folder.URI().Set(location, folder.URI().IsFolder());
      text = plat::ToUtf8(location) + " ";
      bytes = ScanRowsBytes(folder);
    } else if (table == "b4trkc3") {
      CRKCatFile5 file = ScanRowsDecode<CRKCatFile5>(blob);
      file.Properties().LastUpdated = 0;
      file.Properties().LastMDImport = 0;
      file.Properties().LastCacheUpdate = 0;
      file.Properties().Ltid = GUID_NULL;
      text = plat::ToUtf8(file.Properties().Name.GetString()) + " ";
      bytes = ScanRowsBytes(file);
    }
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char c : bytes) {
      text += kHex[c >> 4];
      text += kHex[c & 15];
    }
    return text;
  }

  static uint64_t Digest(const std::string& text) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
  }
};

TEST_F(CatalogScanRows, ScansAndMovesLeaveTheRowsTheCatalogueHasAlwaysWritten) {
  for (const char* name : {"Alpha/a1.jpg", "Alpha/A1.JPG", "Alpha/b.jpg", "Alpha/Sub/c.jpg", "Alpha/sub/d.jpg",
                           "Alpha/Sub/Deep/e.jpg", "Alpha/Sub/Deep/Deeper/e2.jpg", "Beta/f.jpg", "Beta/g.png",
                           "Gamma/h.jpg", "Gamma/Inner/i.jpg"})
    WriteJpeg(name);
  ASSERT_EQ(Scan({u""}), 10001u);

  // On disk: a file renamed, a folder moved to another parent, a folder
  // renamed in letter case; then the tree scanned again.
  std::filesystem::rename(Posix("Beta/f.jpg"), Posix("Beta/F2.jpg"));
  std::filesystem::rename(Posix("Alpha/Sub/Deep"), Posix("Gamma/Deep"));
  std::filesystem::rename(Posix("Gamma/Inner"), Posix("Gamma/INNER"));
  ASSERT_EQ(Scan({u""}), 10001u);

  // Through the catalogue: a folder given a place not catalogued, one merged
  // into a catalogued folder, and a file moved onto a file of its name.
  CRKCatalog& catalog = Engine().Catalog();
  CRKFolder5 beta;
  ASSERT_EQ(catalog.LookupFolder(FolderId(u"Beta"), beta), 10001u);
  EXPECT_EQ(catalog.RenameFolder(beta.Oid(), CRKURI(TreeLocation() + u"Omega/", true), beta.MediaID(),
                                 beta.MediaSerial()),
            10001u);
  CRKFolder5 inner;
  ASSERT_EQ(catalog.LookupFolder(FolderId(u"Gamma\\INNER"), inner), 10001u);
  EXPECT_EQ(catalog.RenameFolder(inner.Oid(), CRKURI(TreeLocation() + u"Alpha/Sub/", true), inner.MediaID(),
                                 inner.MediaSerial()),
            10001u);
  const UINT gamma = FolderId(u"Gamma");
  ASSERT_NE(gamma, 0u);
  EXPECT_EQ(catalog.MoveFileW(FileId(u"Alpha\\b.jpg"), gamma, u"h.jpg"), 10001u);

  const std::string rows = Rows();
  EXPECT_EQ(Digest(rows), 3428897065949340371ull) << rows;
}

}  // namespace
