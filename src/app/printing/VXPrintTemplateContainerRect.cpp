// VXPrintTemplateContainerRect: its copy and binary block.
#include "src/app/printing/VXPrintTemplateContainerRect.h"

#include "base/RKFile.h"

// Adds nothing but a version word to the container's own binary block; Load must still consume
// that word, because whatever follows in the stream begins right after it.
std::shared_ptr<VXPrintTemplateBase> VXPrintTemplateContainerRect::Clone() const {
  return std::make_shared<VXPrintTemplateContainerRect>(*this);
}

bool VXPrintTemplateContainerRect::Store(CRKFile& file) const {
  VXPrintTemplateContainer::Store(file);
  file << WORD(1);
  return true;
}

bool VXPrintTemplateContainerRect::Load(CRKFile& file) {
  if (!VXPrintTemplateContainer::Load(file)) return false;
  WORD version = 0;
  file >> version;
  return true;
}
