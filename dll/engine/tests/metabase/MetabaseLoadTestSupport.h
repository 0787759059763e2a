#pragma once
// A store on a database of the test's own rows, opened with a configuration
// file of the test and the real tool, and a snapshot of what the load made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/DataGrouperTestSupport.h"
#include "dll/engine/tests/support/ETToolFixture.h"
#include "dll/engine/tests/support/MetabaseTestSupport.h"
#include "base/VXProperty.h"

namespace metabasetest {

// Input languages de and en; one tag unsafe for write-back.
constexpr const char* kLoadConfigDeEn = R"(<?xml version="1.0" encoding="UTF-8"?>
<vx_mbconfig><langdef>
  <lang code="de"><name lang="en">German</name></lang>
  <lang code="en"><name lang="en">English</name></lang>
</langdef>
<tagdata><tag tagkey="Exif::Main\305\Software\0"><unsafewb>true</unsafewb></tag></tagdata>
</vx_mbconfig>
)";

// The groups and tags of the load's edge cases.
constexpr const char16_t* kLoadRows =
    u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'Exif::Main'), (2, 1, 'XMP::exif'), "
    u"(3, 2, 'Nur::Deutsch'), (4, 1, 'IPTC::ApplicationRecord'), (5, 1, 'Composite');"
    u"INSERT INTO md_tag_group_name VALUES (1, 'en', 'EXIF'), (1, 'de', 'EXIF deutsch'), (2, '', 'XMP exif'), "
    u"(3, 'de', 'Nur deutsch');"
    u"INSERT INTO md_tag_group_etg VALUES (1, 0, 'EXIF'), (1, 1, 'IFD0'), (2, 0, 'XMP');"
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(10, 0, 1, '271', 'Make', 0, 2, 'string', 0, 1, 0), "
    u"(12, 0, 1, '272', 'Model', 0, 2, 'string', 0, 1, 0), "
    u"(13, 0, 1, '272', 'Model', 0, 2, 'string', 0, 1, 0), "
    u"(14, 0, 2, 'ExposureTime', 'ExposureTime', 0, 220, 'rational', 0, 1, 0), "
    u"(15, 0, 3, 'Tiefe', 'Tiefe', 0, 2, 'string', 0, 1, 0), "
    u"(16, 0, 4, '25', 'Keywords', 0, 2, 'string', 0, 2, 2), "
    u"(19, 0, 1, '305', 'Software', 0, 2, 'string', 0, 1, 0), "
    u"(20, 0, 5, 'GPSPosition', 'GPSPosition', 0, 2, 'string', 0, 1, 0);"
    u"INSERT INTO md_tag_name VALUES (10, 'en', 'Make'), (12, 'en', 'Model'), (13, 'en', 'Model two'), "
    u"(14, 'en', 'Exposure'), (14, 'de', 'Belichtung'), (16, 'en', 'Keywords');"
    u"INSERT INTO md_tag_desc VALUES (10, 'en', 'Maker'), (10, 'de', 'Hersteller'), (10, 'fr', 'Fabricant');"
    // Two tags of a group that is gone, as an older program could leave them.
    u"PRAGMA foreign_keys = OFF;"
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(17, 0, 99, 'a', 'Lost', 0, 2, 'string', 0, 1, 0), (18, 0, 99, 'b', 'AlsoLost', 0, 2, 'string', 0, 1, 0);"
    u"PRAGMA foreign_keys = ON;";

// Group ids with their names and tool names, tags by id with key, names and descriptions.
inline std::vector<std::string> LoadSnapshot(VXMetabase& store) {
  std::vector<std::string> lines;
  for (const auto& [id, group] : store.Groups()) {
    std::string line = "G " + Utf8(id) + " " + std::to_string(group.oid);
    for (const VXLangString& name : group.names) line += " [" + Utf8(name.LangID()) + ":" + Utf8(name.Value()) + "]";
    for (const CString& etg : group.etgNames) line += " <" + Utf8(etg) + ">";
    lines.push_back(line);
    for (const auto& [key, tag] : group.tags.Entries()) {
      std::string t = "  T " + std::to_string(tag->oid) + " " + Utf8(key) + " " + std::to_string(tag->dtype) + " " +
                      std::to_string(tag->flags);
      for (const VXLangString& name : tag->names) t += " [" + Utf8(name.LangID()) + ":" + Utf8(name.Value()) + "]";
      for (const VXLangString& d : tag->descriptions) t += " {" + Utf8(d.LangID()) + ":" + Utf8(d.Value()) + "}";
      lines.push_back(t);
    }
  }
  return lines;
}

// The store's engine pointed at a configuration folder and the real tool, its log open.
class LoadDatabase : public MetabaseDatabase {
 public:
  LoadDatabase() {
    Engine().VXPGetProperty(CRKEngine5::eOptConfigFolder)->SetString(CString(config_.Win().c_str()) + u"\\");
    Engine().VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(ettest::ToolPath().c_str()));
    EXPECT_TRUE(Engine().Log()->Open(logs_.Win(u"load.log"), 100));
  }
  void WriteConfig(const char* text) { config_.Write("rkmbcfg.xml", text); }
  const testsupport::TestFolder& ConfigFolder() const { return config_; }
  // The log so far; nothing is logged afterwards.
  std::string LogText() {
    Engine().Log()->Close();
    return groupertest::GrouperLogText(logs_, "load.log");
  }

 private:
  testsupport::TestFolder config_;
  testsupport::TestFolder logs_;
};

inline size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

}  // namespace metabasetest
