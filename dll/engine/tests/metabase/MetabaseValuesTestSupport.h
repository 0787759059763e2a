#pragma once
// Stored values of a few files on a store whose language is "en": a
// multilang tag, a plain tag, a rational and a bool.
#include "dll/engine/tests/support/MetabaseTestSupport.h"

namespace metabasetest {

constexpr UINT kValuesTitle = 10;     // multilang (0x8000)
constexpr UINT kValuesMake = 11;      // plain
constexpr UINT kValuesExposure = 12;  // rational

constexpr const char16_t* kValuesRows =
    u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'XMP::dc');"
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(10, 0, 1, 'title', 'Title', 0, 2000, 'lang-alt', 0, 1, 32768), "
    u"(11, 0, 1, 'Make', 'Make', 0, 2, 'string', 0, 1, 0), "
    u"(12, 0, 1, 'ExposureTime', 'ExposureTime', 0, 220, 'rational', 0, 1, 0);"
    u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES "
    u"(1, 10, 'Hello', 'Hello', 'en', 0), (1, 10, 'Hallo', 'Hallo', 'de', 1), (1, 10, 'Plain', 'Plain', NULL, 0), "
    u"(1, 11, 'Canon', 'Canon', NULL, 16384), (1, 12, '1/200', '0.005', NULL, 48130), "
    u"(2, 11, 'Nikon', 'Nikon', NULL, 0);";

// (tag, language, text, flags) of every value in set order.
inline std::vector<std::string> ValuesOf(const VXMetabase::CTagValues& values) {
  std::vector<std::string> out;
  for (const auto& [tag, data] : values.Data())
    for (const VXMetabase::STagValue& v : data.values)
      out.push_back(std::to_string(tag) + " " + Utf8(v.value.LangID()) + " " + Utf8(v.value.Value()) + " " +
                    Utf8(v.raw.Value()) + " " + std::to_string(v.flags));
  return out;
}

}  // namespace metabasetest
