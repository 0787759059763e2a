#pragma once
// CRKVarParserContextApp: the program's own variables for texts with
// variables: the program, its folders, the user, the open database, the
// time, the monitor and the installation's global variables under
// "Application.Variables.<name>".
//
// Static values are filled once per Create (PrepareData); the time, the
// zone, the database, the workspace, the protected-files state, the monitor
// and the running numbers at each use (PrepareProperty). A running number
// counts on at each use and is stored only while the parser is in live mode
// (a preview leaves the stored list alone). The global variables' list is
// read and changed under its own lock; the context has no lock of its own
// and is used by one thread at a time (the engine's jobs work on clones).
//
// Error rule: a value that cannot be had stays null or keeps its prepared
// value; nothing throws for a missing application, frame or database.
#include "engine/query/RKVarParser.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKVarParserContextApp : public CRKVarParserContext {
 public:
  static constexpr int kContextID = 10000;
  enum EVars : int {
    eVarAppName = 10000,
    eVarVersion = 10001,
    eVarComputerName = 10002,
    eVarAppFolder = 10003,
    eVarAppDataFolder = 10004,
    eVarConfigFolder = 10005,
    eVarResourceFolder = 10006,
    eVarTempFolder = 10007,
    eVarDateTime = 10008,
    eVarTimeZone = 10009,
    eVarDatabaseName = 10010,
    eVarDatabaseQualifiedName = 10011,
    eVarWorkspaceName = 10012,
    eVarProtectedFilesVisible = 10013,
    eVarUserName = 10014,
    eVarUserPersonalFolder = 10015,
    eVarUserDocumentsFolder = 10016,
    eVarUserImagesFolder = 10017,
    eVarMonitorDpiHorizontal = 10018,
    eVarMonitorDpiVertical = 10019,
    eVarMonitorResolutionVertical = 10020,
    eVarMonitorResolutionHorizontal = 10021,
    // The global variable at list position id - eVarFirstVariable.
    eVarFirstVariable = 10022,
  };

  // Null: a context of its own (start-up's, handed to the engine).
  explicit CRKVarParserContextApp(CRKVarParser* parser);
  CRKVarParserContextApp(const CRKVarParserContextApp& other);
  CRKVarParserContextApp& operator=(const CRKVarParserContextApp& other);

  CRKVarParserContext* Clone() const override;
  // The templates again, one per global variable of the list now; the
  // static values prepared afresh.
  void Create() override;
  void PrepareData() override;
  void PrepareProperty(VXProperty* property) override;

  // The offset east of UTC for a bias in minutes (UTC = local + bias): "Z"
  // for 0, else hours and minutes as "+5:30", "-3:30", "+1:00".
  static CString FormatTimeZone(LONG bias);

 private:
  void AddTemplates();
  void PrepareVariables();
  void PrepareDatabase(VXProperty& property, bool qualified);
  void PrepareMonitor(VXProperty& property, int index);
  // A running number counts on; other variables keep their prepared value.
  void PrepareRunningNumber(VXProperty& property, size_t position);

  bool m_bPrepared = false;
};
