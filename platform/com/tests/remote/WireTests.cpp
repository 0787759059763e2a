// The message form read back, and every damaged message refused whole.
#include "remote/Wire.h"

#include <gtest/gtest.h>

#include <cstring>


namespace {

// Objects are not asked for here: numbers only.
class WireTestObjects : public plat::com::remote::WireObjects {
 public:
  void Export(IUnknown*, plat::com::remote::WireHome* home, uint64_t* id) override {
    *home = plat::com::remote::WireHome::kSender;
    *id = 1;
  }
  // No id leads to an object here, so a decoded object reference finds nothing.
  IUnknown* Import(plat::com::remote::WireHome, uint64_t) override { return nullptr; }
};

using plat::com::remote::WireMessage;

// One value each of a plain number, a string, an array of variants and a currency. refKinds runs
// parallel to values, so the two lists need the same length.
WireMessage WireTestMessage() {
  WireMessage m;
  m.call = 77;
  m.chain = 0x1234567890ull;
  m.values.push_back(_variant_t::Of(VT_I4, -5));
  m.values.push_back(_variant_t(CString(u"text")));
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  LONG i = 0;
  _variant_t inner(u"in");
  // Only element 0 is filled. Element 1 stays VT_EMPTY, so an empty variant inside an array makes
  // the journey too.
  SafeArrayPutElement(array, &i, &inner);
  _variant_t v;
  v.AttachArray(array);
  m.values.push_back(v);
  m.values.push_back(_variant_t::Of(VT_CY, 3));
  m.refKinds = {0, VT_BSTR, 0, VT_VARIANT};
  return m;
}

TEST(WireTest, AMessageReadsBackAsItWasWritten) {
  WireTestObjects objects;
  const WireMessage m = WireTestMessage();
  std::string bytes;
  ASSERT_TRUE(plat::com::remote::EncodeWireMessage(m, objects, &bytes));
  uint32_t length = 0;
  // The first four bytes hold the length of what follows, not counting themselves, in the
  // machine's own byte order. The decoder takes only the part after them, hence the offset of 4
  // below.
  std::memcpy(&length, bytes.data(), 4);
  ASSERT_EQ(length, bytes.size() - 4);
  WireMessage back;
  ASSERT_TRUE(plat::com::remote::DecodeWireMessage(reinterpret_cast<const uint8_t*>(bytes.data()) + 4, length, objects, &back));
  EXPECT_EQ(back.call, 77u);
  EXPECT_EQ(back.chain, 0x1234567890ull);
  ASSERT_EQ(back.values.size(), 4u);
  EXPECT_EQ(back.values[0].lVal, -5);
  EXPECT_EQ(back.values[1].Text(), CString(u"text"));
  EXPECT_EQ(back.values[2].vt, VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(back.values[2].parray->rgsabound[0].cElements, 2u);
  EXPECT_EQ(back.values[3].vt, VT_CY);
  EXPECT_EQ(back.refKinds, (std::vector<VARTYPE>{0, VT_BSTR, 0, VT_VARIANT}));
  // An array of two dimensions does not travel.
  WireMessage grid;
  // Two by two elements, both dimensions starting at 0. The single refKinds entry matches the
  // single value, which leaves the second dimension as the ground for refusal.
  const SAFEARRAYBOUND bounds[] = {{2, 0}, {2, 0}};
  _variant_t v;
  v.AttachArray(SafeArrayCreate(VT_I4, 2, bounds));
  grid.values.push_back(v);
  grid.refKinds = {0};
  EXPECT_FALSE(plat::com::remote::EncodeWireMessage(grid, objects, &bytes));
}

TEST(WireTest, DamagedMessagesAreRefused) {
  WireTestObjects objects;
  std::string bytes;
  ASSERT_TRUE(plat::com::remote::EncodeWireMessage(WireTestMessage(), objects, &bytes));
  const std::string body = bytes.substr(4);
  WireMessage back;
  // Every cut short, and every one with a byte more.
  for (size_t n = 0; n < body.size(); ++n)
    EXPECT_FALSE(plat::com::remote::DecodeWireMessage(reinterpret_cast<const uint8_t*>(body.data()), n, objects, &back)) << n;
  // The message in front of the extra byte is complete, so this passes only if the decoder insists
  // on using up its input exactly.
  const std::string longer = body + '\0';
  EXPECT_FALSE(plat::com::remote::DecodeWireMessage(reinterpret_cast<const uint8_t*>(longer.data()), longer.size(), objects, &back));
  // Counts and lengths past what is there, kinds no value has, an object nobody holds.
  auto header = [](uint32_t count) {
    // Two single bytes, sixteen zero bytes and the count make 22 bytes; the values of each damaged
    // message are appended after them.
    std::string h(1, char(1));
    h += char(5);
    h.append(16, '\0');
    h.append(reinterpret_cast<const char*>(&count), 4);
    return h;
  };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  // The first claims 0x7FFFFFFF values and carries none. The fourth claims 0xFFFFFFFF four-byte
  // elements, a size of 0x3FFFFFFFC bytes that no longer fits 32 bits, so a length check done in
  // 32 bits could wrap round and let it through.
  const std::string damaged[] = {
      header(0x7FFFFFFF),
      header(1) + u16(VT_BSTR) + u32(0x40000000),
      header(1) + u16(0x77),
      header(1) + u16(VT_ARRAY | VT_I4) + std::string(1, '\1') + u16(1) + u32(0xFFFFFFFF) + u32(0),
      header(1) + u16(VT_ARRAY | VT_I4) + std::string(1, '\1') + u16(0),
      header(1) + u16(VT_DISPATCH) + std::string(1, '\1') + std::string(8, '\0'),
      header(1) + u16(VT_VARIANT),
  };
  for (const std::string& d : damaged)
    EXPECT_FALSE(plat::com::remote::DecodeWireMessage(reinterpret_cast<const uint8_t*>(d.data()), d.size(), objects, &back));
  // A nesting deeper than the limit.
  std::string deep = header(1);
  // Each turn opens an array of one variant, and that variant is the next array. The VT_I4 after
  // the loop completes the innermost one, so nothing is missing from the message and its depth is
  // what has to stop it.
  for (int i = 0; i < 8; ++i) deep += u16(VT_ARRAY | VT_VARIANT) + std::string(1, '\1') + u16(1) + u32(1) + u32(0);
  deep += u16(VT_I4) + u32(1);
  EXPECT_FALSE(plat::com::remote::DecodeWireMessage(reinterpret_cast<const uint8_t*>(deep.data()), deep.size(), objects, &back));
}

}  // namespace
