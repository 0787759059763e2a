#pragma once
// The tool process of one metadata driver: a redirected child that collects
// the tool's output and error output for the request in flight and tells
// the driver when the reply is complete.
//
// The request's marker numbers are set before it is written; the reply is
// complete when the last of them, with its line break, ends both the
// standard output and the error output (the tool echoes it to both once the
// command is done; a binary value without a final line break runs into it).
// The markers of the numbers sent are removed, nothing else: a "{ready}" in
// a file's text stays as it is.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "base/VXJobObject.h"
#include "engine/metabase/Redirect.h"
#include "engine/RKEngineExport.h"
#include "win32/WinTypes.h"

class VXETWrapper;

class RKENGINE_API VXETProcess : public CRedirect {
 public:
  explicit VXETProcess(VXETWrapper* pOwner);
  ~VXETProcess() override;

  void NotifyStarted(LPCWSTR lpszCmdLine) override;
  void NotifyEnded() override;
  void NotifyOutput(LPCSTR lpszOutput) override;
  void NotifyError(LPCSTR lpszOutput) override;

  // The request about to be written: its marker numbers in order and the
  // POSIX and Windows forms of the paths it names (mapped back in the reply).
  void ExpectReply(std::vector<ULONGLONG> markers, std::vector<std::pair<std::string, std::u16string>> paths);
  // Empties reply, outputs and scan state (under the owner's output lock).
  void ClearOutput();
  std::u16string Reply() const;
  std::u16string ErrorText() const;
  ULONGLONG LastActivity() const { return m_nLastActivity.load(); }
  // When the running tool was started, as a system file time (0 before).
  ULONGLONG StartedAt() const { return m_nStartedAt.load(); }

  HANDLE Handle() const { return ProcessHandle(); }
  DWORD Id() const { return ProcessId(); }

  // When set, every output chunk goes to the owner's OnWriteProcessStdOut.
  std::atomic<bool> m_bForwardOutput{true};

  // The tools started by this program that still run, by process id, with
  // the executable each was started as.
  static std::vector<std::pair<DWORD, std::u16string>> RunningTools();
  // Ends the tools with that configuration (Windows path; its POSIX form as
  // the tools' command lines name it) that programs of this user started
  // and left running when they ended. Every start is noted in a record in
  // the private temporary folder and every end taken out again, so they are
  // found by it, each only while the process under its id started when the
  // noted one did and runs with that configuration.
  static void EndLeftBehindTools(const std::u16string& config, const std::u16string& posixConfig);

  // Whether output ends with the marker of that number.
  static bool EndsWithMarker(const std::string& output, ULONGLONG marker);

 private:
  void CompleteIfDone();
  std::string StripMarkers(const std::string& raw) const;
  void Unregister();

  VXETWrapper* m_pOwner;
  std::u16string m_strReply;
  std::string m_rawOutput;
  std::string m_rawError;
  std::u16string m_strErrorText;
  bool m_bComplete = false;
  std::vector<ULONGLONG> m_markers;
  std::vector<std::pair<std::string, std::u16string>> m_paths;
  VXJobObject m_job;
  std::atomic<ULONGLONG> m_nLastActivity{0};
  std::atomic<ULONGLONG> m_nStartedAt{0};
  DWORD m_dwRegisteredId = 0;
  // The tool noted in the record of started tools, with its start time.
  DWORD m_notedTool = 0;
  ULONGLONG m_notedStart = 0;
};
