// IPTC datasets of the objects by key, in the record's coded character set.
#include <cstring>

#include "meta/MetaState.h"
#include "win32/TextConv.h"

namespace plat::img::meta {

namespace {

// Reads and writes IPTC texts by dataset key and unpacks IPTC blocks. The character-set dataset
// decides how the texts are read: ESC % G means UTF-8, and anything else, or none, is taken as
// Windows-1252. One record has one character set, so a new text that 1252 cannot hold moves the
// existing texts to UTF-8 as well. Callers cannot set that dataset themselves.
constexpr const char kIptcFieldsCharset[] = "Iptc.Envelope.CharacterSet";
constexpr const char kIptcFieldsUtf8[] = "\x1b%G";
constexpr UINT kIptcFieldsLatin = 1252;

// The text in Windows-1252, false when that cannot hold it.
bool IptcFieldsLatin(std::u16string_view text, std::string& bytes) {
  bytes = plat::ToCodePage(text, kIptcFieldsLatin);
  // Converts back and compares, so a character that was dropped or replaced on the way shows up as
  // a difference.
  return plat::FromCodePage(bytes, kIptcFieldsLatin) == text;
}

}  // namespace

std::u16string DecodeIptcText(const std::string& bytes, bool utf8) {
  return utf8 ? plat::FromUtf8(bytes) : plat::FromCodePage(bytes, kIptcFieldsLatin);
}

bool DecodeIptcBlock(const std::vector<BYTE>& block, Exiv2::IptcData& iptc) {
  const Exiv2::byte* records = block.data();
  uint32_t size = uint32_t(block.size());
  static const char kPhotoshop[] = "Photoshop 3.0";  // with its NUL
  // sizeof counts the NUL, so the header is 14 bytes. Without it the resources start at once with
  // "8BIM".
  const size_t skip =
      block.size() >= sizeof kPhotoshop && std::memcmp(block.data(), kPhotoshop, sizeof kPhotoshop) == 0
          ? sizeof kPhotoshop
          : 0;
  if (skip || (block.size() >= 4 && std::memcmp(block.data(), "8BIM", 4) == 0)) {
    const Exiv2::byte* record = nullptr;
    uint32_t header = 0, data = 0;
    if (Exiv2::Photoshop::locateIptcIrb(records + skip, long(size - skip), &record, &header, &data) != 0 ||
        !record)
      return false;
    // The located record starts at its resource header; the IPTC records follow it and are data
    // bytes long.
    records = record + header;
    size = data;
  }
  return Exiv2::IptcParser::decode(iptc, records, size) == 0;
}

bool IptcIsUtf8(const Exiv2::IptcData& iptc) {
  const auto it = iptc.findKey(Exiv2::IptcKey(kIptcFieldsCharset));
  return it != iptc.end() && it->toString() == kIptcFieldsUtf8;
}

void IptcToUtf8(Exiv2::IptcData& iptc) {
  // Converting twice would read UTF-8 bytes as 1252 and garble every accented letter, so a marked
  // record is left alone.
  if (IptcIsUtf8(iptc)) return;
  for (Exiv2::Iptcdatum& datum : iptc) {
    if (datum.typeId() != Exiv2::string || datum.key() == kIptcFieldsCharset) continue;
    datum.setValue(plat::ToUtf8(DecodeIptcText(datum.toString(), false)));
  }
  // The old marker must go first: this dataset is not repeatable, and Exiv2's add refuses a second
  // one.
  for (auto it = iptc.begin(); it != iptc.end();) it = it->key() == kIptcFieldsCharset ? iptc.erase(it) : std::next(it);
  Exiv2::StringValue marker(kIptcFieldsUtf8);
  iptc.add(Exiv2::IptcKey(kIptcFieldsCharset), &marker);
}

}  // namespace plat::img::meta

namespace plat::img {

using meta::MetaFail;
using meta::MetaState;

int GetIptcTexts(Meta iptc, const char* key, std::vector<CString>& texts) {
  texts.clear();
  return meta::WithMeta(iptc, MetaKind::IPTC, [&](MetaState& state) {
    // Parsing the key gives the spelling that the datums use, and throws for an unknown one, which
    // WithMeta reports.
    const std::string wanted = Exiv2::IptcKey(key).key();
    const bool utf8 = meta::IptcIsUtf8(state.iptc);
    for (const Exiv2::Iptcdatum& datum : state.iptc)
      if (datum.key() == wanted) texts.emplace_back(meta::DecodeIptcText(datum.toString(), utf8).c_str());
    if (texts.empty()) return MetaFail(state, u"the field is not set");
    return 1;
  });
}

// Replaces the values of the key with the given texts; an empty list removes the field.
int SetIptcTexts(Meta iptc, const char* key, const std::vector<CString>& texts) {
  return meta::WithMeta(iptc, MetaKind::IPTC, [&](MetaState& state) {
    const Exiv2::IptcKey field(key);
    if (field.key() == meta::kIptcFieldsCharset) return MetaFail(state, u"the character set follows the texts");
    if (texts.size() > 1 && !Exiv2::IptcDataSets::dataSetRepeatable(field.tag(), field.record()))
      return MetaFail(state, u"the field takes one value");
    // Encoded first, so a text that cannot be held changes nothing.
    bool utf8 = meta::IptcIsUtf8(state.iptc);
    std::vector<std::string> encoded;
    for (const CString& text : texts) {
      const std::u16string_view view(text.GetString(), text.GetLength());
      std::string bytes;
      // The first text that 1252 cannot hold switches the whole call to UTF-8. Later entries are
      // then pushed empty, which keeps the indexes in step, and the loop below encodes all the
      // texts afresh. With "é" and a Chinese word, the second causes the switch and both are
      // stored as UTF-8.
      if (!utf8 && !meta::IptcFieldsLatin(view, bytes)) utf8 = true;
      encoded.push_back(std::move(bytes));
    }
    std::vector<Exiv2::Value::AutoPtr> values;
    for (size_t i = 0; i < texts.size(); ++i) {
      const std::u16string_view view(texts[i].GetString(), texts[i].GetLength());
      Exiv2::Value::AutoPtr value = Exiv2::Value::create(Exiv2::IptcDataSets::dataSetType(field.tag(), field.record()));
      if (value->read(utf8 ? plat::ToUtf8(view) : encoded[i]) != 0)
        return MetaFail(state, u"the value does not fit the field");
      values.push_back(std::move(value));
    }
    // Must run before the new values are added, or those, already UTF-8, would be converted a
    // second time. It comes after the parsing so that a rejected value leaves the record as it
    // was.
    if (utf8) meta::IptcToUtf8(state.iptc);
    for (auto it = state.iptc.begin(); it != state.iptc.end();)
      it = it->key() == field.key() ? state.iptc.erase(it) : std::next(it);
    for (const Exiv2::Value::AutoPtr& value : values)
      if (state.iptc.add(field, value.get()) != 0) return MetaFail(state, u"the value does not fit the field");
    return 1;
  });
}

}  // namespace plat::img
