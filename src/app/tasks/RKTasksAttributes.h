#pragma once
// CRKTaskAttributes: the task through which the program changes the user
// attribute database (VXSimpleDB) of the open database: the values the
// attribute grid stores, and the attribute exchange file that carries a
// schema with its values to another database (RKTasksAttributesExport.cpp).
// No operation can be undone: each clears the undo and redo flags, so the
// task manager destroys the task as soon as it is handed over.
//
// Everything runs on the user-interface thread.
//
// Error rule: every operation answers false when its work is not whole; an
// exception is logged (source RKTasksAttributes) and answers false, with
// the transaction rolled back and a half-written export file removed.
// SetObjectValues shows no message; its caller decides what to say.
#include <functional>
#include <vector>

#include "engine/attributes/VXSimpleDB.h"
#include "src/app/tasks/RKTaskBase.h"

class CRKProgressDialogHelper;
class VXXMLWriter;

class CRKTaskAttributes : public CRKTaskBase {
 public:
  // Options of the export, a bit mask.
  enum : DWORD {
    eExportData = 0x2,       // the data part and with it the files part
    eExportSelection = 0x4,  // file sets limited to the active file window's selection
  };

  // Always interactive: the export shows its progress window.
  CRKTaskAttributes();
  ~CRKTaskAttributes() override;

  // Writes the map's values flagged updated or deleted, all in one
  // transaction; with option 71 each object's versions (relation mask
  // 0x20000) then take the object's values of every set the map touches.
  // The user value travels with the change events. False for an empty map,
  // a transaction that does not begin, or any write that fails (nothing
  // stays written then).
  bool SetObjectValues(const VXSimpleDB::ObjectMap& values, DWORD dwUserValue);

  bool Undo() override { return true; }

 private:
  void CloseProgress();

  CRKProgressDialogHelper* m_pProgress = nullptr;
};
