// The image window's adjust phase on a 2560 x 1440 picture through the
// render pipeline, in the fast mode (limit 19) and in full (999999), and
// each adjust operation alone, against libvips copying the same pixels into
// memory in the same run (the floor of any pass over the picture).
#include <benchmark/benchmark.h>

#include "BenchPictures.h"

#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "imaging/VXPIP.h"
#include "imaging/VXRPOpFilters.h"
#include "imaging/VXRPOpTone.h"
#include "imaging/VXRenderPipeline.h"
#include "imgsdk/VipsOpsAnchor.h"

namespace {

constexpr int kWidth = 2560;
constexpr int kHeight = 1440;

const std::vector<uint8_t>& RenderBenchPixels() {
  static const std::vector<uint8_t> pixels = bench_pictures::GradientRGB(kWidth, kHeight);
  return pixels;
}

bool RenderBenchPicture(VXPIP& pip) {
  VXBlob blob;
  blob.Create(UINT(RenderBenchPixels().size()), RenderBenchPixels().data());
  return pip.SetImage16(blob, kWidth, kHeight, 24);
}

// The adjust operations as the image window sets them up, enabled with
// settings that make each one work.
std::vector<VXRenderPipelineOperation*> RenderBenchAdjustOperations() {
  auto* autoEnhance = new VXRPOpAutoEnhance;
  autoEnhance->m_nFlags = 3;
  auto* hsv = new VXRPOpHSVAdjust;
  hsv->m_nSaturation = 10;
  auto* rgb = new VXRPOpRGBAdjust;
  rgb->m_nRed = 5;
  auto* wb = new VXRPOpWhiteBalance;
  wb->m_nTemperatureMode = -2;
  auto* levels = new VXRPOpLevels;
  levels->m_nLevels[0][0] = 5;
  auto* exposure = new VXRPOpExposure;
  exposure->m_dExposure = 0.3;
  auto* brightness = new VXRPOpBrightness;
  brightness->m_nBrightness = 5;
  auto* contrast = new VXRPOpContrast;
  contrast->m_nContrast = 10;
  auto* grey = new VXRPOpGrayscale;
  grey->m_nMode = 3;
  auto* tint = new VXRPOpTint;
  tint->m_nStrength = 20;
  auto* noise = new VXRPOpNoiseRemoval;
  noise->m_dBlurRadius = 0.8;
  auto* usm = new VXRPOpUSM;
  auto* clipping = new VXRPOpClipping;
  clipping->m_nMode = 3;
  std::vector<VXRenderPipelineOperation*> ops = {autoEnhance, hsv,  rgb,   wb,    levels, exposure, brightness,
                                                 contrast,    grey, tint,  noise, usm,    clipping};
  for (auto* op : ops) op->Enabled() = true;
  return ops;
}

void BM_RenderFloorVipsCopy(benchmark::State& state) {
  plat::img::anchor::AnchorResult out;
  for (auto _ : state)
    if (!plat::img::anchor::AnchorCopy(RenderBenchPixels().data(), kWidth, kHeight, out))
      state.SkipWithError("copy failed");
}

void BM_RenderAdjustPhase(benchmark::State& state) {
  VXRenderPipeline pipeline;
  for (auto* op : RenderBenchAdjustOperations()) pipeline.Append(op, true);
  VXPIP pip;
  if (!RenderBenchPicture(pip)) state.SkipWithError("no picture");
  for (auto _ : state) pipeline.Apply(&pip, VXRenderPipelineOperation::ePhaseAdjust, int(state.range(0)));
}

// One operation alone, applied again and again to the same picture.
void BM_RenderOperation(benchmark::State& state) {
  std::vector<VXRenderPipelineOperation*> ops = RenderBenchAdjustOperations();
  VXRenderPipelineOperation* op = ops.at(size_t(state.range(0)));
  state.SetLabel(std::to_string(op->ID()) + " class " + std::to_string(op->Complexity()));
  VXPIP pip;
  if (!RenderBenchPicture(pip)) state.SkipWithError("no picture");
  for (auto _ : state) op->Apply(&pip);
  for (auto* o : ops) delete o;
}

}  // namespace

BENCHMARK(BM_RenderFloorVipsCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAdjustPhase)->Arg(19)->Arg(999999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderOperation)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);
