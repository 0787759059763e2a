#pragma once
// What the chart worker's and the chart panel's tests share: the program's
// own resource file (the charts' templates and texts) and tags of their own
// with values written straight into md_tag_data.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "src/app/resmanager/RKResManager.h"
#include "sq/RKSQLite.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"

namespace charttest {

// The shipped resource file, built beside the tests.
inline bool LoadShippedResources() {
  const auto shipped =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  CString error;
  return shipped && CRKResManager::Instance()->Load(CString(shipped->c_str()), error, false);
}

// A tag of its own, with (file, value) rows; its key.
inline CString AddTag(CRKEngine5& engine, const char16_t* name,
                      const std::vector<std::pair<UINT, std::u16string>>& rows) {
  EXPECT_TRUE(engine.Metabase().AddTag(u"ChartTest", name, name, 0));
  CString key;
  key.Format(u"ChartTest\\%s\\%s\\0", name, name);
  const UINT oid = engine.Metabase().GetOid(key);
  EXPECT_NE(oid, 0u);
  for (const auto& [file, value] : rows) {
    CString sql;
    sql.Format(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata) VALUES (%u,%u,'%s',NULL)", file, oid,
               CRKSQLite::EscapeStr(value.c_str()).GetString());
    EXPECT_EQ(engine.DB().Execute(sql), 0);
  }
  return key;
}

}  // namespace charttest
