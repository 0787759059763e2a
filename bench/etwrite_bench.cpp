// Writing metadata into 200 small JPEGs through the driver, one write
// request each (the file command with tag values, the copy of the XMP into
// EXIF, IPTC and GPS), against a bare stay-open tool fed the same request
// bytes, in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BareExifTool.h"
#include "JpegBenchFiles.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// Both sides work with these flags: the requests replayed on the bare tool are recorded from
// driver writes that pass them, so a change here alters the two measurements alike.
constexpr ULONG kEtWriteBenchFlags = VXETWrapper::eWriteInPlace | VXETWrapper::eWriteIgnoreMinor |
                                     VXETWrapper::eWriteSyncIPTC | VXETWrapper::eWriteSyncEXIF |
                                     VXETWrapper::eWriteSyncGPS;

// 200 files unless ORVIDA_ETWRITE_BENCH_FILES says otherwise.
int EtWriteBenchCount() {
  // An unset variable, text that is no number, zero and a negative count all fall back to 200:
  // "abc" becomes 0 and "-5" stays -5, and neither passes n > 0, while "50" gives 50 files.
  const char* text = std::getenv("ORVIDA_ETWRITE_BENCH_FILES");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 200;
}
// Read once during static initialisation, so the file set, the checks and the rates of both
// benchmarks share one count for the whole process.
const int kEtWriteBenchFiles = EtWriteBenchCount();

// Made on the first call and then shared by both benchmarks, which write in place. The bare
// benchmark first sends one untimed driver pass over the files, so its timed pass meets files that
// already carry these tags.
const jpegbench::Files& EtWriteBenchFiles() {
  static const jpegbench::Files files = jpegbench::MakeJpegs("orvida-etwritebench", 64, 48, kEtWriteBenchFiles);
  return files;
}

std::u16string EtWriteBenchTool() {
  return plat::ToWindowsPath(bench_tools::BareExifToolFolder() + "/exiftool").value_or(u"");
}

// The index into names is also the number that Fill puts into the values, so file k gets the same
// request content on every pass. The one engine supplies the metabase for each write.
struct EtWriteBenchSetup {
  CRKEngine5 engine;
  std::vector<std::u16string> names;
  EtWriteBenchSetup() {
    SVXPIMetadataInfo::SOptions jpeg;
    jpeg.IPTC = jpeg.EXIF = jpeg.XMP = 0xB;
    jpeg.User = SVXPIMetadataInfo::UFAllowCreateIPTCEXIF;
    engine.SetMDOptionsForTesting({{u".JPG", jpeg}});
    for (const std::string& file : EtWriteBenchFiles().files) names.push_back(plat::ToWindowsPath(file).value_or(u""));
  }
  // What a metadata edit of one file sends.
  static void Fill(VXETWrapper::Writer& writer, size_t k) {
    // The number makes each file's request differ: k = 7 gives the title "Picture 7" and the
    // subjects "harbour" and "set 7".
    const std::u16string number = plat::FromUtf8(std::to_string(k));
    writer.SetSep(u"\x01");
    writer.Set(u"XMP-dc:Title", (u"Picture " + number).c_str(), u"x-default");
    // The line break, ampersand and quotes are deliberate content: the tool takes its arguments
    // line by line, so such a value cannot go into a request as it stands.
    writer.Set(u"XMP-dc:Description", u"A harbour at dusk,\nboats & \"gulls\"", u"x-default");
    writer.AddListItem(u"XMP-dc:Subject", u"harbour", nullptr, true);
    writer.AddListItem(u"XMP-dc:Subject", (u"set " + number).c_str(), nullptr, true);
    writer.Set(u"XMP-xmp:Rating", u"4", nullptr);
    writer.Set(u"EXIF:Make", u"Bench", nullptr);
  }
  // One write per file; the number of files written, the requests kept when asked.
  size_t Write(VXETWrapper& driver, std::vector<std::u16string>* requests) {
    size_t written = 0;
    for (size_t k = 0; k < names.size(); ++k) {
      VXETWrapper::SFileNamePair pair;
      pair.strFileName = names[k];
      // Cuts exactly four characters, so the names must end in a dot and a three-letter extension:
      // "a1.jpg" becomes "a1.xmp".
      pair.strWBFileName = names[k].substr(0, names[k].size() - 4) + u".xmp";
      // A new writer per file keeps the list items of one file from piling up in the next request.
      VXETWrapper::Writer writer(&driver, 0);
      Fill(writer, k);
      VXETWrapper::CResultMap results;
      std::u16string request;
      if (driver.Write(&engine.Metabase(), pair, writer, results, kEtWriteBenchFlags, &request)) ++written;
      // Recorded even when the write failed, so the list has one entry per file and the bare side
      // can compare its answers with the full file count.
      if (requests) requests->push_back(request);
    }
    return written;
  }
};

EtWriteBenchSetup& EtWriteBench() {
  static EtWriteBenchSetup setup;
  return setup;
}

void EtWriteBenchDriverWrite(benchmark::State& state) {
  if (EtWriteBenchFiles().files.size() != static_cast<size_t>(kEtWriteBenchFiles)) {
    state.SkipWithError("the files could not be made");
    return;
  }
  VXETWrapper driver(nullptr, EtWriteBenchTool().c_str());
  std::u16string version;
  // Asking for the version brings the tool up before the loop, which keeps its start out of the
  // measured time.
  if (!driver.Version(version)) {
    state.SkipWithError("the tool did not start");
    return;
  }
  size_t written = 0;
  for (auto _ : state) written = EtWriteBench().Write(driver, nullptr);
  if (written != static_cast<size_t>(kEtWriteBenchFiles)) state.SkipWithError("not every file was written");
  // The rate divides by wall-clock time because of UseRealTime: 200 files in one pass of 4 seconds
  // show as 50 per second.
  state.counters["files"] = benchmark::Counter(double(kEtWriteBenchFiles) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

// The driver's requests as the bytes the tool reads: POSIX paths, the
// character set filled in.
std::vector<std::string> EtWriteBenchBareRequests() {
  VXETWrapper driver(nullptr, EtWriteBenchTool().c_str());
  std::vector<std::u16string> requests;
  // This is a real pass that writes to every file; the requests are a by-product of it. It has to
  // stay outside the timed loop.
  EtWriteBench().Write(driver, &requests);
  std::vector<std::string> bare;
  for (const std::u16string& request : requests) bare.push_back(bench_tools::BareToolRequestBytes(request));
  return bare;
}

void EtWriteBenchBareTool(benchmark::State& state) {
  if (EtWriteBenchFiles().files.size() != static_cast<size_t>(kEtWriteBenchFiles)) {
    state.SkipWithError("the files could not be made");
    return;
  }
  const std::vector<std::string> requests = EtWriteBenchBareRequests();
  bench_tools::BareExifTool tool;
  // The tool prints {ready1} once it has finished -execute1, so waiting for that text proves that
  // it is up and leaves no output pending before the first timed request.
  if (tool.pid <= 0 || !tool.Run("-ver\r\n-execute1\r\n", "{ready1}\n")) {
    state.SkipWithError("the tool did not start");
    return;
  }
  size_t written = 0;
  for (auto _ : state) {
    written = 0;
    // Counts requests whose end marker came back, not files that were changed; a tool that reports
    // an error and then the marker still counts as an answer.
    for (const std::string& request : requests) written += tool.Run(request, "{ready9999}\n") ? 1 : 0;
  }
  if (written != static_cast<size_t>(kEtWriteBenchFiles)) state.SkipWithError("not every request was answered");
  state.counters["files"] = benchmark::Counter(double(kEtWriteBenchFiles) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

}  // namespace

// Wall-clock time is needed on both sides, since the tool works in a process of its own whose CPU
// time would not show up in this one.
BENCHMARK(EtWriteBenchBareTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(EtWriteBenchDriverWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
