// Conversions of a picture's pixels into another profile: plain, with the
// colour-system flags, and soft proofing. See ImagingColor.h.
#include <lcms2.h>

#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>

#include "colour/ColourBands.h"
#include "colour/ColourProfile.h"
#include "imgsdk/ImagingColor.h"
#include "session/SessionState.h"

namespace plat::img {

using session::State;
using store::Picture;

namespace {

struct ColourTransformCloser {
  void operator()(void* transform) const noexcept { cmsDeleteTransform(transform); }
};
using ColourTransformRef = std::unique_ptr<std::remove_pointer_t<cmsHTRANSFORM>, ColourTransformCloser>;

// What one conversion asks for. The profile pointers are borrowed from the caller and must stay
// valid until ColourTransformRun returns. The defaults describe a plain perceptual conversion.
struct ColourRequest {
  const BYTE* target = nullptr;
  size_t targetBytes = 0;
  int intent = kIntentPerceptual;
  cmsUInt32Number flags = 0;
  const BYTE* proofing = nullptr;  // null: no proofing
  size_t proofingBytes = 0;
  int proofingIntent = kIntentPerceptual;
};

cmsUInt32Number ColourTransformFlags(ULONG flags) {
  cmsUInt32Number out = 0;
  // The two lowest bits choose at most one precision flag; black point compensation is a separate
  // bit and combines with either.
  switch (flags & 3) {
    case kColorFlagsExact: out |= cmsFLAGS_NOOPTIMIZE; break;
    case kColorFlagsBest: out |= cmsFLAGS_HIGHRESPRECALC; break;
    default: break;
  }
  if (flags & kColorFlagAssumedSource) out |= cmsFLAGS_BLACKPOINTCOMPENSATION;
  return out;
}

// Also keeps negative numbers away from the casts to unsigned in ColourTransformMake, where they
// would become huge intents.
bool ColourTransformIntentValid(int intent) { return intent >= kIntentPerceptual && intent <= kIntentAbsoluteColorimetric; }

ColourTransformRef ColourTransformMake(cmsHPROFILE source, cmsUInt32Number in, cmsHPROFILE target,
                                       cmsUInt32Number out, cmsHPROFILE proofing, const ColourRequest& request) {
  // No pixel cache: one transform serves every band at once.
  cmsUInt32Number flags = request.flags | cmsFLAGS_NOCACHE | (T_EXTRA(in) ? cmsFLAGS_COPY_ALPHA : 0);
  // A table loses 16-bit precision (hundreds of levels); the best transform
  // at 16 bits is the exact one.
  if ((flags & cmsFLAGS_HIGHRESPRECALC) && T_BYTES(in) == 2) flags = (flags & ~cmsFLAGS_HIGHRESPRECALC) | cmsFLAGS_NOOPTIMIZE;
  // LittleCMS heeds the proofing profile only when the soft proofing flag is set; without it the
  // result would be a plain conversion.
  if (proofing)
    return ColourTransformRef(cmsCreateProofingTransform(source, in, target, out, proofing,
                                                         cmsUInt32Number(request.intent),
                                                         cmsUInt32Number(request.proofingIntent),
                                                         flags | cmsFLAGS_SOFTPROOFING));
  return ColourTransformRef(cmsCreateTransform(source, in, target, out, cmsUInt32Number(request.intent), flags));
}

// Does the work of all three public conversions. Profiles and their fit to the picture are checked
// before any pixel changes. Pictures of up to 8 bits then have only their colour table converted,
// while deeper ones are converted into a new picture that replaces the old one at the end.
int ColourTransformRun(State& state, Picture& picture, const ColourRequest& request) {
  session::OperationScope operation(state);
  if (!ColourTransformIntentValid(request.intent) || !ColourTransformIntentValid(request.proofingIntent))
    return session::Fail(state, u"the rendering intent is unknown");
  const colour::ProfileRef target = colour::OpenProfile(request.target, request.targetBytes);
  if (!target) return session::Fail(state, u"the target profile is no ICC profile");
  colour::ProfileRef proofing;
  if (request.proofing) {
    proofing = colour::OpenProfile(request.proofing, request.proofingBytes);
    if (!proofing) return session::Fail(state, u"the proofing profile is no ICC profile");
  }
  if (picture.icc.empty()) return session::Fail(state, u"the picture has no ICC profile");
  const colour::ProfileRef source = colour::OpenProfile(picture.icc.data(), picture.icc.size());
  if (!source) return session::Fail(state, u"the picture's ICC profile cannot be read");

  const cmsColorSpaceSignature from = cmsGetColorSpace(source.get()), to = cmsGetColorSpace(target.get());
  if (to != cmsSigRgbData && to != cmsSigGrayData)
    return session::Fail(state, u"the target profile is neither an RGB nor a grey profile");
  if (from != cmsSigRgbData && from != cmsSigGrayData)
    return session::Fail(state, u"the picture's profile is neither an RGB nor a grey profile");
  // Grey to grey, grey to RGB and RGB to RGB go on from here; RGB to grey is refused. A grey
  // picture may still carry an RGB profile.
  const bool greySource = from == cmsSigGrayData, greyTarget = to == cmsSigGrayData;
  if (greySource && !picture.IsGrey()) return session::Fail(state, u"a grey profile does not fit a colour picture");
  if (greyTarget && !greySource)
    return session::Fail(state, u"only a picture in a grey profile converts into a grey profile");
  // These bytes become the picture's profile on either path, and only once its colours have been
  // converted, so that profile and colours stay in step.
  const std::vector<BYTE> targetBytes(request.target, request.target + request.targetBytes);
  const int bits = picture.BitsPerPixel();

  // Colour tables: 256 entries at most, converted at once.
  if (bits <= 8) {
    // The table is changed in place and the pixel indices stay as they are, so the cost does not
    // depend on the picture's size.
    std::vector<RGBQUAD>& table = picture.ColourTable();
    const ColourTransformRef transform =
        ColourTransformMake(source.get(), greySource ? TYPE_GRAY_8 : TYPE_BGRA_8, target.get(),
                            greyTarget ? TYPE_GRAY_8 : TYPE_BGRA_8, proofing.get(), request);
    if (!transform) return session::Fail(state, u"LittleCMS cannot make the transform");
    // Four bytes an entry are enough for both output formats; a grey target fills only the first
    // byte per entry of the whole buffer, which is why it is read back at i and not at i * 4.
    std::vector<BYTE> in, out(table.size() * 4, 0);
    for (const RGBQUAD& q : table) {
      if (greySource) {
        // One channel stands for all three, since a grey profile was accepted only for a grey
        // picture.
        in.push_back(q.rgbBlue);
      } else {
        in.insert(in.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
      }
    }
    // The count is in pixels, here table entries, and not in bytes.
    cmsDoTransform(transform.get(), in.data(), out.data(), cmsUInt32Number(table.size()));
    for (size_t i = 0; i < table.size(); ++i) {
      RGBQUAD& q = table[i];
      if (greyTarget) {
        q.rgbBlue = q.rgbGreen = q.rgbRed = out[i];
      } else {
        q.rgbBlue = out[i * 4];
        q.rgbGreen = out[i * 4 + 1];
        q.rgbRed = out[i * 4 + 2];
      }
    }
    picture.icc = targetBytes;
    session::ReportProgress(state, Phase::Process, 100);
    return 1;
  }

  CString error;
  // A grey picture in an RGB profile is read as RGB samples.
  std::optional<Picture> widened;
  if (bits == 16 && !greySource) {
    widened = picture.Converted(48, error);
    if (!widened) return session::Fail(state, error);
  }
  // Without widening this refers to the picture itself, so the picture must not be replaced before
  // the last row is read.
  const Picture& input = widened ? *widened : picture;
  const int inBits = input.BitsPerPixel();
  // Only 16-bit grey going into an RGB profile changes depth, to 48 bits, as it needs three
  // samples a pixel. With a grey target it stays at 16; 24, 32 and 48 keep their depth.
  const int outBits = inBits == 16 && !greyTarget ? 48 : inBits;
  cmsUInt32Number inFormat = 0, outFormat = 0;
  // The 8-bit depths store blue first and the 48-bit depth red first; the formats must follow this
  // order or red and blue would change places.
  switch (inBits) {
    case 16: inFormat = TYPE_GRAY_16; break;
    case 24: inFormat = TYPE_BGR_8; break;
    case 32: inFormat = TYPE_BGRA_8; break;
    case 48: inFormat = TYPE_RGB_16; break;
    default: return session::Fail(state, u"the depth is not supported");
  }
  outFormat = outBits == 48 ? TYPE_RGB_16 : inFormat;
  const ColourTransformRef transform =
      ColourTransformMake(source.get(), inFormat, target.get(), outFormat, proofing.get(), request);
  if (!transform) return session::Fail(state, u"LittleCMS cannot make the transform");
  std::optional<Picture> result = input.Blank(outBits, error);
  if (!result) return session::Fail(state, error);
  const bool sixteen = input.HasSixteenBitSamples();
  const int width = input.Width();
  cmsHTRANSFORM t = transform.get();
  // Runs on several threads at once. This works because each call writes only its own rows of the
  // result, the input is only read, and the shared transform was made without a pixel cache.
  const auto work = [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const void* from = sixteen ? static_cast<const void*>(input.SampleRow(y)) : input.Row(y);
      void* to = result->HasSixteenBitSamples() ? static_cast<void*>(result->SampleRow(y)) : result->Row(y);
      cmsDoTransform(t, from, to, cmsUInt32Number(width));
    }
  };
  // An abort drops the partly filled result and leaves the picture with its old pixels and
  // profile.
  if (!colour::RunInBands(input.Height(), work, session::RowProgress(state, input.Height())))
    return session::Fail(state, u"the operation was aborted");
  result->icc = targetBytes;
  // The profile is set on the result first, so this one move hands over pixels and profile
  // together.
  picture = std::move(*result);
  return 1;
}

}  // namespace

int ConvertToProfile(Session session, const BYTE* profile, size_t bytes, int intent) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    ColourRequest request;
    request.target = profile;
    request.targetBytes = bytes;
    request.intent = intent;
    return ColourTransformRun(state, picture, request);
  });
}

namespace {
// Kept per thread, so LastColorFlagsForTesting sees only the calls made on its own thread.
thread_local ULONG tColourTransformLastFlags = 0;
}  // namespace

ULONG LastColorFlagsForTesting() { return tColourTransformLastFlags; }

int ConvertWithFlags(Session session, const BYTE* profile, size_t bytes, int intent, ULONG flags) {
  // Noted before the session is looked up, so a call that fails is recorded too, with the flags as
  // the caller gave them and not as translated for LittleCMS.
  tColourTransformLastFlags = flags;
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    ColourRequest request;
    request.target = profile;
    request.targetBytes = bytes;
    request.intent = intent;
    request.flags = ColourTransformFlags(flags);
    return ColourTransformRun(state, picture, request);
  });
}

// The picture ends up in the output profile and carries it; the proofing profile only shapes the
// colours on the way.
int ConvertProofing(Session session, const BYTE* output, size_t outputBytes, int intent, const BYTE* proofing,
                    size_t proofingBytes, int proofingIntent) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    // Refused here because a null proofing pointer in ColourRequest means no proofing, and the
    // call would quietly run as a plain conversion.
    if (!proofing || proofingBytes == 0) return session::Fail(state, u"there is no proofing profile");
    ColourRequest request;
    request.target = output;
    request.targetBytes = outputBytes;
    request.intent = intent;
    request.proofing = proofing;
    request.proofingBytes = proofingBytes;
    request.proofingIntent = proofingIntent;
    return ColourTransformRun(state, picture, request);
  });
}

}  // namespace plat::img
