// VXPrintTemplateContainerQR: its copy, reset and binary block.
#include "src/app/printing/VXPrintTemplateContainerQR.h"

#include "base/RKFile.h"

// Copies, resets and serialises the container by letting the image base handle its own part first
// and then only what this class adds, so Load has to take the fields from the stream in the order
// Store put them there.
std::shared_ptr<VXPrintTemplateBase> VXPrintTemplateContainerQR::Clone() const {
  return std::make_shared<VXPrintTemplateContainerQR>(*this);
}

void VXPrintTemplateContainerQR::Reset() {
  VXPrintTemplateContainerImageBase::Reset();
  Reserved = 0;
}

bool VXPrintTemplateContainerQR::Store(CRKFile& file) const {
  VXPrintTemplateContainerImageBase::Store(file);
  file << WORD(1) << Reserved << Content;
  return true;
}

bool VXPrintTemplateContainerQR::Load(CRKFile& file) {
  if (!VXPrintTemplateContainerImageBase::Load(file)) return false;
  WORD version = 0;
  file >> version >> Reserved >> Content;
  return true;
}
