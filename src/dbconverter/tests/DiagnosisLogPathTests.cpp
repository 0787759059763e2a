// The diagnosis report's place beside a protocol file, which the converter
// and pack-and-go both use: only the name's extension moves behind
// "_diag", whatever dots the folders hold.
#include <gtest/gtest.h>

#include "src/toolframe/DiagnosisLogPath.h"
#include "win32/TextConv.h"

TEST(DiagnosisLogPath, TheReportTakesTheProtocolsNameWithDiagBeforeItsExtension) {
  const struct {
    const char16_t* protocol;
    const char16_t* report;
  } cases[] = {
      {u"C:\\tmp\\OrvidaDBConverter.txt", u"C:\\tmp\\OrvidaDBConverter_diag.txt"},
      {u"C:\\Users\\j.doe\\AppData\\Local\\Temp\\OrvidaDBConverter.txt",
       u"C:\\Users\\j.doe\\AppData\\Local\\Temp\\OrvidaDBConverter_diag.txt"},
      {u"C:\\tmp.1\\OrvidaPackAndGo.txt", u"C:\\tmp.1\\OrvidaPackAndGo_diag.txt"},
      {u"\\\\nas.local\\share\\run.log.txt", u"\\\\nas.local\\share\\run.log_diag.txt"},
      {u"C:\\a.b\\protocol", u"C:\\a.b\\protocol_diag"},
      {u"C:\\a.b\\.protocol", u"C:\\a.b\\.protocol_diag"},
      {u"protocol.txt", u"protocol_diag.txt"},
      {u"", u"_diag"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(toolframe::DiagnosisLogPath(c.protocol), CString(c.report)) << plat::ToUtf8(c.protocol);
}
