/*
 * Gives a SQLite connection two scalar functions, one that upper-cases text through ICU and one
 * that tests a text against a regular expression. RegisterSqlFunctions binds the callbacks to one
 * handle, so each new connection needs its own call before its SQL can use them. SQLite then calls
 * them per evaluation, and results and errors go back through the context.
 */
#include "connection/SqlFunctions.h"

#include <sqlite3.h>
#include <unicode/ustring.h>

#include <string>

#include "base/VXRegExp.h"

namespace {

void SqlUpperCase(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto* text = static_cast<const UChar*>(sqlite3_value_text16(argv[0]));
  // Asked after the text16 call, which may convert the value to UTF-16; the byte count then fits
  // that form.
  int units = sqlite3_value_bytes16(argv[0]) / 2;
  if (!text) {
    sqlite3_result_null(context);
    return;
  }
  // Upper-casing can lengthen text ("ß" becomes "SS"), hence the spare units.
  std::u16string upper(static_cast<size_t>(units) + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), text, units, "", &status);
  // On overflow ICU still returns the full length needed: 20 "ß" get 28 units but need 40, so the
  // second pass has exactly 40.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    upper.assign(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    length = u_strToUpper(upper.data(), length, text, units, "", &status);
  }
  if (U_FAILURE(status)) {
    sqlite3_result_error(context, "vxsql_StrUpper: cannot convert the text", -1);
    return;
  }
  // The length is in bytes, and SQLite must copy the text because upper dies on return.
  sqlite3_result_text16(context, upper.data(), length * 2, SQLITE_TRANSIENT);
}

void SqlRegExpFree(void* compiled) { delete static_cast<VXRegExp*>(compiled); }

// The compiled pattern is kept with the statement while the pattern argument
// stays the same, so a query compiles it once, not once per row.
void SqlRegExp(sqlite3_context* context, int argc, sqlite3_value** argv) {
  // A NULL argument gives 0, not NULL, so NOT vxregexp(...) is true for such rows.
  if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_int(context, 0);
    return;
  }
  auto* compiled = static_cast<VXRegExp*>(sqlite3_get_auxdata(context, 0));
  if (!compiled) {
    auto fresh = std::make_unique<VXRegExp>();
    CString error;
    const auto* pattern = static_cast<const char16_t*>(sqlite3_value_text16(argv[0]));
    if (fresh->SetPattern(pattern ? pattern : u"", false, &error) != VXRegExp::RePatternSet ||
        !fresh->PatternValid()) {
      std::string message = "vxregexp: the pattern does not compile";
      sqlite3_result_error(context, message.c_str(), -1);
      return;
    }
    compiled = fresh.release();
    // SQLite owns the object from here and frees it through SqlRegExpFree.
    sqlite3_set_auxdata(context, 0, compiled, SqlRegExpFree);
    // SQLite may have freed it at once (a pattern that is not a constant).
    if (sqlite3_get_auxdata(context, 0) != compiled) {
      CString error2;
      const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(argv[1]));
      sqlite3_result_int(context,
                         VXRegExp::MatchPattern(pattern ? pattern : u"", text ? text : u"", false, &error2) ==
                             VXRegExp::ReMatch);
      return;
    }
  }
  const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(argv[1]));
  VXRegExp::EResult result = compiled->Match(text ? text : u"");
  if (result == VXRegExp::ReError || result == VXRegExp::ReOtherError) {
    sqlite3_result_error(context, "vxregexp: the match failed", -1);
    return;
  }
  sqlite3_result_int(context, result == VXRegExp::ReMatch);
}

}  // namespace

namespace plat::sq {

int RegisterSqlFunctions(sqlite3* db) {
  int rc = sqlite3_create_function_v2(db, "vxsql_StrUpper", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                                      SqlUpperCase, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, "vxregexp", 2, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr, SqlRegExp,
                                    nullptr, nullptr, nullptr);
  // The first failure's code; if vxsql_StrUpper fails, vxregexp is not attempted.
  return rc;
}

}  // namespace plat::sq
