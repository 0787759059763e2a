#pragma once
// A catalogue of folder levels for the Media & Folders client's tests and
// bench, written straight into a new catalogue's tables: on drive C:,
// below <folder>\photos\, the top-level folders T1..Tn, each with its own
// sub-folders T1-1.., level after level by the counts given; every folder
// holds the same number of files. Beside them, on drive D:, the medium
// DISC1 (serial 111) with the top-level folders Archive and Trip, and the
// medium DISC2 (serial 222) with Old: a drive shows its media as their own
// level only when it has more than one.
// Folder ids are given level by level in name order, files folder by
// folder; ids start at 1.
#include <string>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKURI.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace foldersclienttest {

struct Layout {
  std::vector<UINT> levels;  // folders per parent, level by level
  UINT filesPerFolder = 20;
  UINT mediumFolders = 1;  // 0: no media
  UINT mediumFiles = 20;
};

// One folder as written: its id, name (last element), parent and files.
struct Written {
  UINT id = 0;
  std::u16string name;
  std::u16string relative;  // below photos\, or the D: path for the medium
  UINT parent = 0;
  int level = 0;
  std::vector<UINT> children;
  std::vector<UINT> files;
  const char16_t* serial = u"";  // the medium's, decimal; empty on C:
  const char16_t* label = u"SYSTEM";
};

class Catalogue {
 public:
  Catalogue(const testsupport::TestFolder& folder, const Layout& layout) : folder_(folder), layout_(layout) {
    MakeFolders();
  }

  // Writes every record; false when a write fails.
  bool Write(testsupport::CatalogTables& tables) const {
    for (const Written& w : written_) {
      for (UINT file : w.files) {
        CRKCatFile5 record(u"IMG_" + plat::FromUtf8(std::to_string(file)) + u".jpg", file, w.id);
        record.Properties().Size = 1000;
        if (tables.Put(record) != 0) return false;
      }
      CRKFolder5 record(CRKURI(Location(w).c_str(), true), w.id, w.parent);
      record.MediaSerial() = w.serial;
      record.MediaID() = w.label;
      record.Children() = w.children;
      record.SetFiles(std::vector<UINT>(w.files));
      if (tables.Put(record) != 0) return false;
    }
    return tables.PutHeader(static_cast<UINT>(written_.size()), nextFile_ - 1, 3) == 0;
  }

  std::u16string Location(const Written& w) const {
    if (*w.serial) return u"file://D:/" + w.relative + u"/";
    std::u16string path = folder_.Win(u"photos\\" + w.relative);
    for (char16_t& c : path)
      if (c == u'\\') c = u'/';
    return u"file://" + path + u"/";
  }

  const std::vector<Written>& Folders() const { return written_; }
  const Written& ByName(const std::u16string& name) const {
    for (const Written& w : written_)
      if (w.name == name) return w;
    static const Written none;
    return none;
  }
  UINT FileCount() const { return nextFile_ - 1; }

 private:
  void MakeFolders() {
    std::vector<size_t> parents{SIZE_MAX};
    for (size_t level = 0; level < layout_.levels.size(); ++level) {
      std::vector<size_t> made;
      for (size_t parent : parents)
        for (UINT i = 1; i <= layout_.levels[level]; ++i) made.push_back(Add(parent, i, static_cast<int>(level)));
      parents = std::move(made);
    }
    const struct {
      const char16_t *name, *serial, *label;
    } media[] = {{u"Archive", u"111", u"DISC1"}, {u"Trip", u"111", u"DISC1"}, {u"Old", u"222", u"DISC2"}};
    for (UINT i = 0; layout_.mediumFolders != 0 && i < 3; ++i) {
      Written w;
      w.id = static_cast<UINT>(written_.size() + 1);
      w.name = w.relative = media[i].name;
      w.serial = media[i].serial;
      w.label = media[i].label;
      for (UINT f = 0; f < layout_.mediumFiles; ++f) w.files.push_back(nextFile_++);
      written_.push_back(w);
    }
  }
  size_t Add(size_t parent, UINT number, int level) {
    Written w;
    w.id = static_cast<UINT>(written_.size() + 1);
    const std::u16string n = plat::FromUtf8(std::to_string(number));
    w.name = parent == SIZE_MAX ? u"T" + n : written_[parent].name + u"-" + n;
    w.relative = parent == SIZE_MAX ? w.name : written_[parent].relative + u"\\" + w.name;
    w.parent = parent == SIZE_MAX ? 0 : written_[parent].id;
    w.level = level;
    for (UINT f = 0; f < layout_.filesPerFolder; ++f) w.files.push_back(nextFile_++);
    written_.push_back(w);
    if (parent != SIZE_MAX) written_[parent].children.push_back(w.id);
    return written_.size() - 1;
  }

  const testsupport::TestFolder& folder_;
  Layout layout_;
  std::vector<Written> written_;
  UINT nextFile_ = 1;
};

}  // namespace foldersclienttest
