#include "connection/SqlFunctions.h"

#include <sqlite3.h>
#include <unicode/ustring.h>

#include <memory>
#include <string>

#include "base/ShownNames.h"
#include "base/VXRegExp.h"
#include "win32/Paths.h"

namespace {

void SqlUpperCase(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto* text = static_cast<const UChar*>(sqlite3_value_text16(argv[0]));
  int units = sqlite3_value_bytes16(argv[0]) / 2;
  if (!text) {
    sqlite3_result_null(context);
    return;
  }
  std::u16string upper(static_cast<size_t>(units) + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), text, units, "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    upper.assign(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    length = u_strToUpper(upper.data(), length, text, units, "", &status);
  }
  if (U_FAILURE(status)) {
    sqlite3_result_error(context, "vxsql_StrUpper: cannot convert the text", -1);
    return;
  }
  sqlite3_result_text16(context, upper.data(), length * 2, SQLITE_TRANSIENT);
}

// NULL for a text without escaped names (nearly every value): the caller
// compares the stored text then, and no row pays for a copy.
void SqlShownNames(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc != 1 || sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    sqlite3_result_null(context);
    return;
  }
  const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(argv[0]));
  const size_t units = static_cast<size_t>(sqlite3_value_bytes16(argv[0])) / 2;
  const std::u16string_view stored(text ? text : u"", text ? units : 0);
  if (!plat::HasNameEscapes(stored)) {
    sqlite3_result_null(context);
    return;
  }
  const std::u16string shown = rklib::ShownNames(stored);
  sqlite3_result_text16(context, shown.data(), static_cast<int>(shown.size() * 2), SQLITE_TRANSIENT);
}

void SqlRegExpFree(void* compiled) { delete static_cast<VXRegExp*>(compiled); }

// The statement fails with the expression library's own text, so that the
// caller's log says what was wrong with the pattern or the match.
void SqlRegExpFail(sqlite3_context* context, const char* what, const CString& error) {
  std::u16string message = u"vxregexp: ";
  for (const char* p = what; *p; ++p) message += static_cast<char16_t>(*p);
  if (!error.IsEmpty()) {
    message += u": ";
    message += error.GetString();
  }
  sqlite3_result_error16(context, message.data(), static_cast<int>(message.size() * 2));
}

// The compiled pattern is kept with the statement while the pattern argument
// stays the same, so a query compiles it once, not once per row.
void SqlRegExp(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_int(context, 0);
    return;
  }
  auto* compiled = static_cast<VXRegExp*>(sqlite3_get_auxdata(context, 0));
  const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(argv[1]));
  CString error;
  if (!compiled) {
    auto fresh = std::make_unique<VXRegExp>();
    const auto* pattern = static_cast<const char16_t*>(sqlite3_value_text16(argv[0]));
    if (fresh->SetPattern(pattern ? pattern : u"", false, &error) != VXRegExp::RePatternSet ||
        !fresh->PatternValid()) {
      SqlRegExpFail(context, "the pattern does not compile", error);
      return;
    }
    // The text may have been converted meanwhile: read it after the pattern.
    text = static_cast<const char16_t*>(sqlite3_value_text16(argv[1]));
    VXRegExp::EResult result = fresh->Match(text ? text : u"", &error);
    if (result == VXRegExp::ReError || result == VXRegExp::ReOtherError) {
      SqlRegExpFail(context, "the match failed", error);
      return;
    }
    sqlite3_result_int(context, result == VXRegExp::ReMatch);
    // SQLite frees it at once when the pattern is not a constant.
    sqlite3_set_auxdata(context, 0, fresh.release(), SqlRegExpFree);
    return;
  }
  VXRegExp::EResult result = compiled->Match(text ? text : u"", &error);
  if (result == VXRegExp::ReError || result == VXRegExp::ReOtherError) {
    SqlRegExpFail(context, "the match failed", error);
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
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, "vxsql_ShownNames", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                                    SqlShownNames, nullptr, nullptr, nullptr);
  return rc;
}

}  // namespace plat::sq
