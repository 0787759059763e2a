// VXPrintPage: a laid-out page (see VXPrintPage.h).
#include "src/app/printing/VXPrintPage.h"

#include "base/BitVector.h"
#include "src/app/printing/VXPrintTemplateContainer.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"

VXPrintPage::~VXPrintPage() = default;

UINT VXPrintPage::GetNextFile(const VXPrintTemplateContainer* container, bool peek) {
  if (FileCursor >= Files.size()) return 0;
  const UINT file = Files[FileCursor];
  // A null container acts like a peek: it reads the file and leaves the cursor alone. With Files
  // {7, 9}, two consuming calls give 7 and 9, and a third gives 0.
  if (container && (container->Data.Flags & VXPrintTemplateContainer::eFlagConsumesFile) && !peek) ++FileCursor;
  return file;
}

void VXPrintPage::GetFiles(UINT& count, CBitVector& files) const {
  count = 0;
  files.Clear();
  if (!TemplatePage) return;
  const auto document = TemplatePage->Document();
  if (document && document->Props.DocumentType == VXPrintTemplateDocument::eDocumentDynamic) {
    for (UINT id : Files) files.Set(id);
    // Duplicates merge in the bit set but not here: Files {5, 5, 8} sets two bits and counts 3.
    count = static_cast<UINT>(Files.size());
    return;
  }
  TemplatePage->GetFileIds(count, files);
}
