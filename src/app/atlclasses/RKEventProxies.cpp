// The log entries of the event sources (RKEventProxies.h): the sinks a fire
// told of.
#include "src/app/atlclasses/RKEventProxies.h"

#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"

// Writes one error entry to the current log for each sink failure that an event fire collected.
// The failure's kind selects the wording: the sink threw, did not answer in time, or its program
// is gone. Without a current log the function returns at once and the failures leave no entry.
void RKLogEventSinkFailures(DISPID dispid, const std::vector<plat::com::SinkFailure>& failures) {
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  if (!log) return;
  for (const plat::com::SinkFailure& failure : failures) {
    CString text;
    switch (failure.kind) {
      case plat::com::SinkFailure::Kind::kThrew:
        text.Format(u"Event %ld: the sink of connection %lu raised an exception; the other sinks were called",
                    static_cast<LONG>(dispid), static_cast<ULONG>(failure.cookie));
        break;
      case plat::com::SinkFailure::Kind::kNoAnswer:
        // This is the one kind whose entry includes the result code. The cast to unsigned makes it
        // print as its bit pattern, so E_FAIL would read 0x80004005.
        text.Format(u"Event %ld: the sink of connection %lu in another program did not answer in time (0x%08lx) "
                    u"and was disconnected",
                    static_cast<LONG>(dispid), static_cast<ULONG>(failure.cookie), static_cast<ULONG>(failure.hr));
        break;
      case plat::com::SinkFailure::Kind::kGone:
        text.Format(u"Event %ld: the program of the sink of connection %lu has gone; the connection was dropped",
                    static_cast<LONG>(dispid), static_cast<ULONG>(failure.cookie));
        break;
    }
    log->AddError(text.GetString(), __LINE__, u"atlclasses/RKEventProxies");
  }
}
