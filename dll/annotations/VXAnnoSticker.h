#pragma once
// A picture of the sticker catalogue. Its class data is the id of its
// catalogue entry, which gives picture, handles and base scale at creation,
// load and copy time.
#include <memory>

#include "annotations/VXAnnoShapeBase.h"

class RKANNO_API VXAnnoSticker : public VXAnnoShapeBase {
 public:
  explicit VXAnnoSticker(VXAnnoLayer* layer);
  VXAnnoSticker(const VXAnnoSticker& other);
  VXAnnoSticker& operator=(const VXAnnoSticker& other);
  ~VXAnnoSticker() override;

  // False when the catalogue has no sticker of that id: the object then
  // keeps the id, has no picture and an empty outline.
  bool Create(const CString& classData) override;
  float BaseScale() const { return m_baseScale; }
  const Gdiplus::Image* Picture() const { return m_picture.get(); }

  void Draw(Gdiplus::Graphics* g) override;
  VXAnnoObject* Clone() override;
  bool Store(CRKFile* file) const override;
  // Reads the record, then takes picture and base scale from the catalogue
  // entry again; false when the entry is gone (the stored base scale stays).
  bool Load(CRKFile* file) override;

  // A sticker read from a stream whose catalogue entry is gone: kept without
  // picture so that it, and the objects after it, survive the next store.
  static VXAnnoSticker* CreateMissing(VXAnnoLayer* layer, const CString& classData);

 protected:
  void UpdateTransform() override;

 private:
  // The picture's size in pixels, (0, 0) without one.
  Gdiplus::SizeF PictureSize() const;

  float m_baseScale = 1.0f;
  std::unique_ptr<Gdiplus::Image> m_picture;
};
