#pragma once
// CRKVarParserContextSlideShow: "SlideShow.TotalSlides" and
// "SlideShow.CurrentSlide" as whole numbers in the user's locale. The slide
// show sets itself and its current slide; without a slide show both
// variables are null. One thread at a time; nothing throws.
#include "engine/query/RKVarParser.h"
#include "win32/WinTypes.h"

class CRKVarParserContextSlideShow : public CRKVarParserContext {
 public:
  static constexpr int kContextID = 30000;
  enum EVars : int { eVarTotalSlides = 30000, eVarCurrentSlide = 30001 };

  // What the context reads of a running slide show; the slide show
  // implements it.
  class ISlideShow {
   public:
    virtual ~ISlideShow() = default;
    virtual int GetSlideCount() const = 0;
  };

  explicit CRKVarParserContextSlideShow(CRKVarParser* parser);
  // A clone starts without a slide show, at slide 1.
  CRKVarParserContextSlideShow(const CRKVarParserContextSlideShow& other);

  CRKVarParserContext* Clone() const override;
  void Create() override;
  void PrepareProperty(VXProperty* property) override;

  // Not owned; null: none.
  void SetSlideShow(const ISlideShow* slideShow) { m_pSlideShow = slideShow; }
  // A number of 0 or less is shown as 1.
  void SetCurrentSlide(int number) { m_nCurrentSlide = number; }

 private:
  const ISlideShow* m_pSlideShow = nullptr;
  int m_nCurrentSlide = 1;
};
