#pragma once
// What the tests of the searches and of the files' stored metadata share:
// tag values and attribute values written straight into the engine's tables,
// as an import or a user would leave them, and the attribute set "Notes"
// with its text attribute "Comment".
#include <gtest/gtest.h>

#include "engine/attributes/VXSimpleDB.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace wstest {

// One value of the file for the tag, with its printed and raw texts.
inline void InsertTagValue(CRKEngine5& engine, UINT file, UINT tag, const char16_t* text, const char16_t* raw) {
  CRKSQLite::CStatement insert(&engine.DB());
  ASSERT_EQ(insert.Prepare(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) "
                           u"VALUES (?1, ?2, ?3, ?4, NULL, 0)"),
            0);
  insert.BindInt(1, file);
  insert.BindInt(2, tag);
  insert.BindString(3, text);
  insert.BindString(4, raw);
  ASSERT_EQ(insert.Execute(), 0);
}

// The file's value of the attribute, in its first instance.
inline void InsertAttributeValue(CRKEngine5& engine, UINT file, UINT attribute, const char16_t* text) {
  CRKSQLite::CStatement insert(&engine.DB());
  ASSERT_EQ(insert.Prepare(u"INSERT INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) VALUES(?1,?2,1,?3)"), 0);
  insert.BindInt(1, file);
  insert.BindInt(2, attribute);
  insert.BindString(3, text);
  ASSERT_EQ(insert.Execute(), 0);
}

// The set "Notes" of files with its text attribute "Comment"; the
// attribute's id, 0 when it could not be made.
inline UINT AddCommentAttribute(CRKEngine5& engine) {
  VXSimpleDB& attributes = engine.SimpleDB();
  EXPECT_TRUE(attributes.DomainCreate(u"Notes", 10, nullptr, 0));
  VXSimpleDB::SAttribute comment;
  comment.domain_oid = attributes.GetDomainOid(u"Notes");
  comment.name = u"Comment";
  comment.dtype = VXSimpleDB::DataTypeString;
  EXPECT_TRUE(attributes.AttributeCreate(comment));
  return comment.oid;
}

}  // namespace wstest
