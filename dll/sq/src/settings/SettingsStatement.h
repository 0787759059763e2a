#pragma once
// Inside the settings store: one statement of an operation on the calling
// thread's handle, held for one use.
#include <memory>

#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"

// The registered statement of the operation when it is free, else one of
// the caller's own; reset with its bindings cleared when it ends.
struct VXSettingsStore::SStatement {
  bool Prepare(CRKSQLite* connection, const CString& name, const CString& sql);
  CRKSQLite::CStatement* operator->() const { return statement.get(); }
  // Parameters 2 to 4: the key and its scope.
  void BindKeyAndScope(LPCWSTR key, LPCWSTR machine, LPCWSTR user);

  std::shared_ptr<CRKSQLite::CStatement> statement;
  std::unique_ptr<CRKSQLite::CPreparedStatementHolder> holder;
};

namespace plat::sq {

// A qualifier as the text kept in the key columns: '' for none.
LPCWSTR SettingsScopeText(LPCWSTR qualifier);

// The value kinds as stored. The integer kinds share one.
enum ESettingsKind {
  eSettingsInteger = 1,
  eSettingsBool = 2,
  eSettingsDouble = 3,
  eSettingsString = 4,
  eSettingsColor = 5,
  eSettingsDateTime = 6,
  eSettingsBytes = 7,  // blobs and files
  eSettingsStringList = 8,
  eSettingsIdList = 9,
  eSettingsContainer = 10,
};

}  // namespace plat::sq
