/*
 * Implements what the image effects have in common: making them from a class table, storing and
 * loading them, copying and comparing them, and building their parameters as properties backed by
 * schemas. The Add...Property helpers give a parameter its start value and make that value the
 * schema's default, so that ResetProperties can return to it; IntValue, BoolValue and ColorValue
 * read the current value back. Copies of an effect share schema objects, which is why
 * TranslateProperty splits a shared schema before renaming it and SameValue can compare across
 * separate ones. Store and Load must keep the same order: version, enabled byte, handler record.
 */
#include "imaging/VXPIPEffect.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "gdi/AfxGdi.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "imaging/VXPIPEBlur.h"
#include "imaging/VXPIPEChannelMixer.h"
#include "imaging/VXPIPEGlamour.h"
#include "imaging/VXPIPEHSVAdjust.h"
#include "imaging/VXPIPELevels.h"
#include "imaging/VXPIPESpecialEffects.h"
#include "imaging/VXPIPEVignette.h"

namespace {

constexpr unsigned short kVXPIPEffectVersion = 1;
// Every parameter lives in one container.
constexpr int kVXPIPEffectContainer = 0;

// The row order matters beyond lookup: VXPIPEffectQueue::Init creates effects in this order, and a
// queue applies them in list order, so moving a row changes the resulting picture. It is not the
// order of the ids; blur (600) stands before levels (300). A new effect needs a row here and a
// case in CreateInstance.
const VXPIPEffect::SClassEntry kVXPIPEffectClasses[] = {
    {VXPIPEffect::eChannelMixer, 0, u"imageffects.channelmixer",
     u"Mix red, green and blue channels or produce a monochrome version."},
    {VXPIPEffect::eVignette, 1, u"imageffects.vignetter", u"Add a vignette to the image"},
    {VXPIPEffect::eBlur, 1, u"imageffects.blur", u"Blur the image"},
    {VXPIPEffect::eLevels, 0, u"imageffects.levels", u"Modify hilight, midtone and shadows"},
    {VXPIPEffect::eHSVAdjust, 0, u"imageffects.hsv", u"Change color tone and saturation"},
    {VXPIPEffect::eGlamour, 0, u"imageffects.showbiz", u"Bring in the glamour"},
    {VXPIPEffect::eSpecialEffects, 1, u"imageffects.specialeffects", u"Pre-made special effects"},
};

}  // namespace

VXPIPEffect::VXPIPEffect() = default;

// A copy made this way takes the scales along, as assignment does; Copy() leaves them alone.
VXPIPEffect::VXPIPEffect(const VXPIPEffect& other)
    : VXPropertyHandler(other),
      m_nFlags(other.m_nFlags),
      m_bEnabled(other.m_bEnabled),
      m_dScaleX(other.m_dScaleX),
      m_dScaleY(other.m_dScaleY) {}

VXPIPEffect& VXPIPEffect::operator=(const VXPIPEffect& other) {
  if (this == &other) return *this;
  VXPropertyHandler::operator=(other);
  m_nFlags = other.m_nFlags;
  m_bEnabled = other.m_bEnabled;
  m_dScaleX = other.m_dScaleX;
  m_dScaleY = other.m_dScaleY;
  return *this;
}

VXPIPEffect::~VXPIPEffect() = default;

const VXPIPEffect::SClassEntry* VXPIPEffect::ClassTable(size_t& count) {
  count = std::size(kVXPIPEffectClasses);
  return kVXPIPEffectClasses;
}

// The id may come straight from a file, cast from any integer. The table scan turns down an
// unknown one before the switch is reached, and an id with a row but no case also ends at the null
// return, so callers must test the result.
std::shared_ptr<VXPIPEffect> VXPIPEffect::CreateInstance(EClass id) {
  for (const SClassEntry& entry : kVXPIPEffectClasses) {
    if (entry.id != id) continue;
    switch (id) {
      case eChannelMixer: return VXPIPEChannelMixer::CreateInstance();
      case eVignette: return VXPIPEVignette::CreateInstance();
      case eBlur: return VXPIPEBlur::CreateInstance();
      case eLevels: return VXPIPELevels::CreateInstance();
      case eHSVAdjust: return VXPIPEHSVAdjust::CreateInstance();
      case eGlamour: return VXPIPEGlamour::CreateInstance();
      case eSpecialEffects: return VXPIPESpecialEffects::CreateInstance();
    }
  }
  return nullptr;
}

// For an id without a row, info keeps whatever it held before the call.
void VXPIPEffect::FillInfo(EClass id, SInfo& info) {
  for (const SClassEntry& entry : kVXPIPEffectClasses) {
    if (entry.id != id) continue;
    info.key = entry.key;
    info.description = entry.description;
    return;
  }
}

bool VXPIPEffect::Store(CRKFile* file) {
  if (!file) return false;
  try {
    *file << kVXPIPEffectVersion << static_cast<BYTE>(m_bEnabled ? 1 : 0);
  } catch (...) {
    return false;
  }
  // Save writes the handler's properties, the part that VXPropertyHandler::Load reads back after
  // the two header fields.
  return Save(file);
}

bool VXPIPEffect::Load(CRKFile* file) {
  if (!file) return false;
  try {
    unsigned short version = 0;
    BYTE enabled = 0;
    *file >> version >> enabled;
    // The flag changes before the handler record is read, so a Load that returns false may already
    // have altered this effect.
    m_bEnabled = enabled != 0;
  } catch (...) {
    return false;
  }
  // A handler record that did not load leaves the stream at an unknown
  // place: the caller must not read further effects from it.
  return VXPropertyHandler::Load(file);
}

// Works on an existing effect of the same class, as the queue's assignment does with a fresh
// instance. Null or the effect itself changes nothing, and this is returned in every case.
VXPIPEffect* VXPIPEffect::Copy(const VXPIPEffect* other) {
  if (!other || other == this) return this;
  m_bEnabled = other->m_bEnabled;
  m_nFlags = other->m_nFlags;
  VXPCopy(other->VXPGetPropertyContainers());
  // The copied properties keep other's templates; the template list follows
  // them, so that loading and lookups by template still work.
  *VXPGetSchemaContainer() = *other->VXPGetSchemaContainer();
  return this;
}

// Three cases: with one shared schema (or none on either side) the properties compare directly;
// with a schema on one side only they differ; with two separate schemas, id and type must match
// before the values are compared.
bool VXPIPEffect::SameValue(const VXProperty& a, const VXProperty& b) {
  if (a.Template() == b.Template()) return a == b;
  // Effects made or loaded apart hold schemas of their own: the same
  // parameter (id and kind) compares by value, seen through one schema.
  if (!a.Template() || !b.Template()) return false;
  if (a.Template()->ID() != b.Template()->ID() ||
      a.Template()->Properties().Type != b.Template()->Properties().Type)
    return false;
  // The comparison runs on a local copy of b that is given a's schema, so b itself is never
  // changed.
  VXProperty seen(b);
  seen.Template() = a.Template();
  return a == seen;
}

// Containers and properties are compared by position, so two effects with the same parameters
// added in a different order are unequal. The cheap checks of flags and sizes come first, and the
// size checks also keep the indexing below in range.
bool VXPIPEffect::operator==(const VXPIPEffect& other) const {
  if (this == &other) return true;
  if (m_bEnabled != other.m_bEnabled || m_nFlags != other.m_nFlags) return false;
  const CContainerArray& mine = VXPGetPropertyContainers();
  const CContainerArray& theirs = other.VXPGetPropertyContainers();
  if (mine.size() != theirs.size()) return false;
  for (size_t i = 0; i < mine.size(); ++i) {
    const auto& a = mine[i]->Properties();
    const auto& b = theirs[i]->Properties();
    if (a.size() != b.size()) return false;
    for (size_t j = 0; j < a.size(); ++j)
      if (!SameValue(*a[j], *b[j])) return false;
  }
  return true;
}

void VXPIPEffect::TranslateProperty(int id, const CString& name, const CString& description) {
  VXProperty* property = VXPGetProperty(id);
  if (!property || !property->Template()) return;
  std::shared_ptr<VXPropertySchema>& schema = property->Template();
  // Copies of an effect share its schemas; a schema another effect still
  // uses is copied first, so only this effect's panel changes its names.
  std::shared_ptr<VXPropertySchema> own = schema;
  // The template list may hold a different schema for this id, or none; it counts as a holder only
  // when it is the same object.
  const bool listed = VXPGetSchemaContainer()->GetTemplate(id) == own;
  const auto holders = 2 + (listed ? 1 : 0);  // the property, this local, the template list
  // With the schema listed, this effect accounts for 3 references: the property, the local and the
  // list. A count of 4 or more means something else holds it too, so it is copied; at 3 it is
  // renamed in place.
  if (own.use_count() > static_cast<decltype(own.use_count())>(holders)) {
    auto copy = std::make_shared<VXPropertySchema>(*own);
    // Default and flags are set explicitly, so the copy has them whatever the schema's copy
    // constructor carries over.
    copy->SetDefault(own->Default());
    copy->Properties().Flags = own->Properties().Flags;
    // The list and the properties must both move to the copy. Otherwise lookups by template would
    // find the old schema while the property uses the new one. The local keeps the old schema
    // alive and comparable during both loops.
    for (auto& entry : VXPGetSchemaContainer()->Templates())
      if (entry == own) entry = copy;
    for (VXPropertyContainer* container : VXPGetPropertyContainers())
      for (VXProperty* p : container->Properties())
        if (p->Template() == own) p->Template() = copy;
    own = copy;
  }
  own->Properties().Name = name;
  own->Properties().Description = description;
}

void VXPIPEffect::SetScale(double x, double y) {
  m_dScaleX = x;
  m_dScaleY = y;
}

// Only property values go back; the enabled flag and the scales stay as they are.
void VXPIPEffect::ResetProperties() {
  for (VXPropertyContainer* container : VXPGetPropertyContainers()) container->Reset();
}

void VXPIPEffect::OnPropertyChanged(VXProperty*) {}

bool VXPIPEffect::Enabled(VXProperty*) { return true; }

// Must run after the value is set, since it takes the property's current data. The default lives
// in the schema, so it reaches each effect that shares that schema.
void VXPIPEffect::MakeDefault(VXProperty& property) {
  if (property.Template()) property.Template()->SetDefault(property.Data());
}

// AddInternalTemplate has to come first, because the property looked up by id below belongs to the
// template it adds. The percent argument only sets an option bit; value and range are stored as
// given.
std::shared_ptr<VXPropertySchema> VXPIPEffect::AddIntProperty(int id, const char16_t* key, __int64 value,
                                                              __int64 minimum, __int64 maximum, bool percent) {
  auto schema = AddInternalTemplate(VXPropertySchema::TypeInteger, id, kVXPIPEffectContainer, 1);
  schema->Properties().Name = key;
  schema->SetMinMaxInt(minimum, maximum);
  if (percent) schema->Properties().Options |= kOptionPercent;
  VXProperty* property = VXPGetProperty(id);
  property->SetInt(value);
  MakeDefault(*property);
  return schema;
}

std::shared_ptr<VXPropertySchema> VXPIPEffect::AddBoolProperty(int id, const char16_t* key, bool value) {
  auto schema = AddInternalTemplate(VXPropertySchema::TypeBool, id, kVXPIPEffectContainer, 1);
  schema->Properties().Name = key;
  VXProperty* property = VXPGetProperty(id);
  property->SetBool(value);
  MakeDefault(*property);
  return schema;
}

std::shared_ptr<VXPropertySchema> VXPIPEffect::AddColorProperty(int id, const char16_t* key, DWORD value) {
  auto schema = AddInternalTemplate(VXPropertySchema::TypeColor, id, kVXPIPEffectContainer, 1);
  schema->Properties().Name = key;
  VXProperty* property = VXPGetProperty(id);
  property->SetColor(value);
  MakeDefault(*property);
  return schema;
}

std::shared_ptr<VXPropertySchema> VXPIPEffect::AddChoiceProperty(int id, const char16_t* key, DWORD value,
                                                                 std::initializer_list<CChoice> choices) {
  auto schema = AddInternalTemplate(VXPropertySchema::TypeStringChoice, id, kVXPIPEffectContainer, 1);
  schema->Properties().Name = key;
  SetChoices(id, value, choices);
  return schema;
}

// Also usable after construction: the list is replaced, not extended, and value becomes the new
// default. An unknown id does nothing.
void VXPIPEffect::SetChoices(int id, DWORD value, std::initializer_list<CChoice> choices) {
  VXProperty* property = VXPGetProperty(id);
  if (!property || !property->Template()) return;
  VXPropertySchema::CChoiceArray items;
  for (const CChoice& choice : choices) {
    VXPropertySchema::SStringChoiceItem item;
    item.Text = choice.first;
    item.Data = choice.second;
    item.IsDefault = false;
    item.Tag = -1;
    items.push_back(item);
  }
  property->Template()->Properties().Choices = items;
  // The new list must be in the schema before this call, as the selection is made from it by the
  // choice's number.
  property->SetStringChoiceFromData(value);
  MakeDefault(*property);
}

__int64 VXPIPEffect::IntValue(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  if (!property) return 0;
  // A choice yields the number attached to the selected item, not its position in the list, and 0
  // when nothing is selected. A caller cannot tell that 0 from a choice whose number is 0.
  if (property->Template() && property->Template()->Properties().Type == VXPropertySchema::TypeStringChoice) {
    VXPropertySchema::SStringChoiceItem item;
    return property->GetSelectedStringChoice(item) ? static_cast<__int64>(item.Data) : 0;
  }
  return property->GetInt();
}

bool VXPIPEffect::BoolValue(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && property->GetBool();
}

DWORD VXPIPEffect::ColorValue(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property ? property->GetColor() : 0;
}

bool VXPIPEffect::DrawRoundedMask(VXPIP& work, int width, int height, int left, int top, int right, int bottom,
                                  int cornerX, int cornerY, int feather) {
  if (!work.Create(width, height, 24, RGB(255, 255, 255))) return false;
  {
    // The inner scope ends the DC before the blur works on the same picture.
    VXPIPDC dc(&work, nullptr, true);
    dc.SelectStockObject(BLACK_BRUSH);
    dc.SelectStockObject(NULL_PEN);
    dc.RoundRect(left, top, right, bottom, cornerX, cornerY);
    dc.Flush(false);
  }
  if (feather > 0) work.GaussianBlur(feather);
  return true;
}

// Draws on a larger work picture with a margin of feather on each side, so that the blur has room
// beyond the target's edges, then cuts the margin off again. If the work picture cannot be
// created, mask stays unchanged.
void VXPIPEffect::CreateMaskImage(VXPIP& mask, int size, int feather, int roundness) {
  if (!mask.HasImage() || mask.Width() < 1 || mask.Height() < 1) return;
  const int w = mask.Width();
  const int h = mask.Height();
  // Inset on each edge, in integer arithmetic. For a 400 x 200 mask with size 20 it is 400 * 20 /
  // 200 = 40, leaving a 320 x 120 rectangle. Sizes above 100 count as 100, where the inset is half
  // the longer side and the rectangle is empty.
  const int e = std::max(w, h) * std::min(size, 100) / 200;
  CRect rect(0, 0, std::max(0, w - 2 * e), std::max(0, h - 2 * e));
  // Moves the rectangle past both margin and inset. With feather 10 the example becomes (50, 50)
  // to (370, 170) in a 420 x 220 work picture, and the final cut from (10, 10) to (410, 210) gives
  // 400 x 200 again.
  rect.OffsetRect(feather + e, feather + e);
  VXPIP work;
  if (!DrawRoundedMask(work, w + 2 * feather, h + 2 * feather, rect.left, rect.top, rect.right, rect.bottom,
                       roundness * w / 100, roundness * h / 100, feather))
    return;
  mask.Copy(work, CRect(feather, feather, feather + w, feather + h));
}
