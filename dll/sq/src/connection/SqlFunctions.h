#pragma once
// The SQL functions every handle has: vxsql_StrUpper (text) upper-cases by
// Unicode rules; vxregexp (pattern, text) is true when the pattern occurs in
// the text, case-insensitively (a pattern that does not compile, or a match
// the expression library gives up on, fails the statement with the library's
// text); vxsql_ShownNames (text) is the text with its names' real characters
// (rklib::ShownNames) when it holds escaped ones, else NULL. Internal.
struct sqlite3;

namespace plat::sq {

int RegisterSqlFunctions(sqlite3* db);

}  // namespace plat::sq
