// CRKVarParserContextSlideShow: the slide show's variables (see RKVarParserContextSlideShow.h).
#include "src/app/settings/RKVarParserContextSlideShow.h"

#include "base/VXNLS.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"

// Gives the parser the slide count and the current slide of a running slide show. Both are read
// when PrepareProperty is called, so a changed count or slide shows at the next use; the slide
// show is only pointed to and must be unset before it goes away.
CRKVarParserContextSlideShow::CRKVarParserContextSlideShow(CRKVarParser* parser)
    : CRKVarParserContext(parser, kContextID) {}

CRKVarParserContextSlideShow::CRKVarParserContextSlideShow(const CRKVarParserContextSlideShow& other)
    : CRKVarParserContext(other) {}

CRKVarParserContext* CRKVarParserContextSlideShow::Clone() const { return new CRKVarParserContextSlideShow(*this); }

void CRKVarParserContextSlideShow::Create() {
  VXPClear();
  AddTemplate(VXPropertySchema::TypeString, eVarTotalSlides, 0, u"SlideShow.TotalSlides", 0, 0, nullptr, nullptr);
  AddTemplate(VXPropertySchema::TypeString, eVarCurrentSlide, 0, u"SlideShow.CurrentSlide", 0, 0, nullptr, nullptr);
}

void CRKVarParserContextSlideShow::PrepareProperty(VXProperty* property) {
  if (!property || !property->Template()) return;
  const int id = property->Template()->ID();
  if (!m_pSlideShow || (id != eVarTotalSlides && id != eVarCurrentSlide)) {
    property->SetNull(true);
    return;
  }
  // The count is passed on as the slide show reports it, while a current slide of 0 or -1 becomes
  // 1.
  const int number = id == eVarTotalSlides ? m_pSlideShow->GetSlideCount() : (m_nCurrentSlide > 0 ? m_nCurrentSlide : 1);
  // Formatted here because both templates are strings.
  property->SetString(VXNLS::Instance().Formatter().Number(number, LOCALE_USER_DEFAULT));
}
