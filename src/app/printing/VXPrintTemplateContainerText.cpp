// VXPrintTemplateContainerText: its copy, binary block and background rule.
#include "src/app/printing/VXPrintTemplateContainerText.h"

#include "base/RKFile.h"

// Copies the text container through its copy constructor and moves its text settings through the
// stream after the container's block, with Store and Load naming the same values in the same
// order.
std::shared_ptr<VXPrintTemplateBase> VXPrintTemplateContainerText::Clone() const {
  return std::make_shared<VXPrintTemplateContainerText>(*this);
}

bool VXPrintTemplateContainerText::Store(CRKFile& file) const {
  VXPrintTemplateContainer::Store(file);
  const STextData& t = TextData;
  file << WORD(1) << t.Flags << t.Align << t.FontFamily << t.FontSize << t.Color << t.FontStyle << t.FontWeight
       << t.Reserved << t.Content << t.Angle << t.TextAlign << t.SpaceAbove << t.SpaceBelow;
  return true;
}

bool VXPrintTemplateContainerText::Load(CRKFile& file) {
  if (!VXPrintTemplateContainer::Load(file)) return false;
  WORD version = 0;
  STextData& t = TextData;
  file >> version >> t.Flags >> t.Align >> t.FontFamily >> t.FontSize >> t.Color >> t.FontStyle >> t.FontWeight >>
      t.Reserved >> t.Content >> t.Angle >> t.TextAlign >> t.SpaceAbove >> t.SpaceBelow;
  return true;
}

bool VXPrintTemplateContainerText::HasBackground() const {
  if (Data.Fill.Type != SPrintFill::eNone || Data.Border.Type != SPrintBorder::eNone) return true;
  // With neither fill nor border the text colour decides: an alpha of 255 gives false, while a
  // half transparent colour, say alpha 128, gives true.
  return SPrintColor::FromText(TextData.Color).Alpha() != 255;
}
