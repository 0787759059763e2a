// VXPrintTemplateContainerGraphic: its copy, reset and binary block.
#include "src/app/printing/VXPrintTemplateContainerGraphic.h"

#include "base/RKFile.h"

// Keeps a graphic's path beside the shared image settings and copies, clears and stores the two
// together; the path is plain text here and no file is opened.
std::shared_ptr<VXPrintTemplateBase> VXPrintTemplateContainerGraphic::Clone() const {
  return std::make_shared<VXPrintTemplateContainerGraphic>(*this);
}

void VXPrintTemplateContainerGraphic::Reset() {
  VXPrintTemplateContainerImageBase::Reset();
  // The container's own Data, such as name and grid place, stays.
  FileName.Empty();
}

bool VXPrintTemplateContainerGraphic::Store(CRKFile& file) const {
  VXPrintTemplateContainerImageBase::Store(file);
  file << WORD(1) << FileName;
  return true;
}

bool VXPrintTemplateContainerGraphic::Load(CRKFile& file) {
  if (!VXPrintTemplateContainerImageBase::Load(file)) return false;
  WORD version = 0;
  file >> version >> FileName;
  return true;
}
