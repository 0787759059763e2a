// The saturation effect: its output is its input bitmap's pixels mixed
// towards their luminance (Rec. 709 weights), made when it is drawn.
#include <algorithm>
#include <cstdint>

#include "d2d/D2DObjects.h"

namespace plat::gdi::d2d {

namespace {

// Holds one input bitmap and a saturation value, and computes the mixed pixels only when
// EffectOutputSurface is asked for them. The effect owns its output object, and the output points
// back without a reference, so the effect's destructor must cut that link. Input and value are
// read at render time, so changes made after GetOutput still show. Each render gives a new surface
// and leaves the input untouched.
class SaturationEffect;

class SaturationOutput final : public ID2D1Image, public DeviceBound {
 public:
  SaturationOutput(std::shared_ptr<DeviceState> state, SaturationEffect* effect)
      : DeviceBound(std::move(state)), m_effect(effect) {}
  void GetFactory(ID2D1Factory** factory) override {
    // The output keeps no factory, so the caller gets null here.
    if (factory) *factory = nullptr;
  }
  cairo_surface_t* Render() const;
  void Detach() { m_effect = nullptr; }

 private:
  SaturationEffect* m_effect;
};

class SaturationEffect final : public ID2D1Effect, public DeviceBound {
 public:
  // The state is copied into the base, not moved, because the output's constructor still needs it
  // afterwards.
  explicit SaturationEffect(std::shared_ptr<DeviceState> state)
      : DeviceBound(state), m_output(new SaturationOutput(state, this)) {}
  // A caller may still hold the output from GetOutput after the effect is gone; once detached, it
  // renders null instead of following a dangling pointer. The body runs before the members are
  // destroyed, so m_output is still valid here.
  ~SaturationEffect() override { static_cast<SaturationOutput*>(m_output.GetInterfacePtr())->Detach(); }
  void SetInput(UINT32 index, ID2D1Image* input) override {
    // An image that is not a BitmapObject, another effect's output included, clears the input;
    // other indices are ignored.
    if (index == 0) m_input = dynamic_cast<BitmapObject*>(input);
  }
  HRESULT SetValue(UINT32 index, FLOAT value) override {
    if (index != D2D1_SATURATION_PROP_SATURATION || value < 0.0f || value > 1.0f) return E_INVALIDARG;
    m_saturation = value;
    return S_OK;
  }
  void GetOutput(ID2D1Image** output) override {
    if (!output) return;
    *output = m_output.GetInterfacePtr();
    (*output)->AddRef();
  }
  BitmapObject* Input() const { return dynamic_cast<BitmapObject*>(m_input.GetInterfacePtr()); }
  FLOAT Saturation() const { return m_saturation; }

 private:
  _com_ptr_t<ID2D1Bitmap1> m_input;
  FLOAT m_saturation = 1.0f;
  _com_ptr_t<ID2D1Image> m_output;
};

cairo_surface_t* SaturationOutput::Render() const {
  BitmapObject* input = m_effect ? m_effect->Input() : nullptr;
  cairo_surface_t* from = input ? input->Surface() : nullptr;
  if (!from || input->State() != State()) return nullptr;
  // Cairo must finish pending drawing before the pixels are read straight from memory.
  cairo_surface_flush(from);
  const int width = cairo_image_surface_get_width(from), height = cairo_image_surface_get_height(from);
  cairo_surface_t* to = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(to) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(to);
    return nullptr;
  }
  const double s = m_effect->Saturation();
  const int fromStride = cairo_image_surface_get_stride(from), toStride = cairo_image_surface_get_stride(to);
  const unsigned char* src = cairo_image_surface_get_data(from);
  unsigned char* dst = cairo_image_surface_get_data(to);
  for (int y = 0; y < height; ++y) {
    // Rows are found by each surface's own stride, which may be more than width * 4 bytes.
    const auto* in = reinterpret_cast<const uint32_t*>(src + size_t(y) * fromStride);
    auto* out = reinterpret_cast<uint32_t*>(dst + size_t(y) * toStride);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = in[x];
      const double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // The weights add up to 1, so on pre-multiplied pixels the luminance never exceeds the
      // largest channel, and the mix stays within alpha.
      const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
      // With r, g, b = 200, 100, 50 the luminance is 117.65; s = 0.5 gives 159, 109, 84, and s = 0
      // gives 118 for all three. Adding 0.5 rounds, and 255.5 still truncates to 255.
      const auto mix = [&](double c) { return uint32_t(std::clamp(luma + s * (c - luma), 0.0, 255.0) + 0.5); };
      out[x] = (p & 0xFF000000u) | (mix(r) << 16) | (mix(g) << 8) | mix(b);
    }
  }
  // Tells Cairo that the pixels were written behind its back.
  cairo_surface_mark_dirty(to);
  return to;
}

}  // namespace

HRESULT MakeSaturationEffect(std::shared_ptr<DeviceState> state, ID2D1Effect** effect) {
  auto* object = new SaturationEffect(std::move(state));
  object->AddRef();
  *effect = object;
  return S_OK;
}

cairo_surface_t* EffectOutputSurface(ID2D1Image* output, const DeviceState* state) {
  auto* own = dynamic_cast<SaturationOutput*>(output);
  if (!own || own->State().get() != state) return nullptr;
  return own->Render();
}

}  // namespace plat::gdi::d2d
