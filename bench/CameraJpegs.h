#pragma once
// A folder of camera-like JPEGs for the benchmarks that catalogue whole
// photographs: 12 megapixels (4000 x 3000), quality 90 with 4:2:0 chroma as
// cameras write them (about 3.5 MB each), every file's pixels different
// (one of four noisy gradients of their own grain, shifted by an offset of
// the file's own), tagged by exiftool with EXIF (camera, lens, exposure,
// capture time, orientation), GPS, IPTC and XMP values drawn from the
// file's number, so that neighbours differ. Made by the vips and exiftool
// programs, split over several processes.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "JpegBenchFiles.h"

namespace camera_jpegs {

inline constexpr int kWidth = 4000, kHeight = 3000, kQuality = 90;
inline constexpr int kBases = 4;

// A gradient under sensor-like grain in every band (a standard deviation
// of `grain` levels) as an uncompressed vips file in the folder; empty
// when vips failed.
inline std::string MakeCameraBase(const std::string& folder, int index, double grain) {
  const std::string w = std::to_string(kWidth), h = std::to_string(kHeight),
                    name = folder + "/base" + std::to_string(index);
  const std::string slopes = std::to_string(0.04 + 0.005 * index) + " " + std::to_string(0.07 - 0.01 * index);
  const std::string offsets = std::to_string(10 + 20 * index) + " " + std::to_string(15 + 5 * index);
  std::vector<std::string> steps = {name + "-xy.v",    name + "-ramp.v",  name + "-mean.v",
                                    name + "-ramp3.v", name + "-n0.v",    name + "-n1.v",
                                    name + "-n2.v",    name + "-noise.v", name + "-sum.v"};
  const std::string grainText = std::to_string(grain);
  const bool made = jpegbench::Run({"vips", "xyz", steps[0], w, h}) &&
                    jpegbench::Run({"vips", "linear", steps[0], steps[1], slopes, offsets}) &&
                    jpegbench::Run({"vips", "bandmean", steps[1], steps[2]}) &&
                    jpegbench::Run({"vips", "bandjoin", steps[1] + " " + steps[2], steps[3]}) &&
                    jpegbench::Run({"vips", "gaussnoise", steps[4], w, h, "--sigma", grainText, "--mean", "0"}) &&
                    jpegbench::Run({"vips", "gaussnoise", steps[5], w, h, "--sigma", grainText, "--mean", "0"}) &&
                    jpegbench::Run({"vips", "gaussnoise", steps[6], w, h, "--sigma", grainText, "--mean", "0"}) &&
                    jpegbench::Run({"vips", "bandjoin", steps[4] + " " + steps[5] + " " + steps[6], steps[7]}) &&
                    jpegbench::Run({"vips", "add", steps[3], steps[7], steps[8]}) &&
                    jpegbench::Run({"vips", "cast", steps[8], name + ".v", "uchar"});
  std::error_code ignored;
  for (const std::string& step : steps) std::filesystem::remove(step, ignored);
  return made ? name + ".v" : std::string();
}

// The tool's arguments for camera-like values: JpegBenchFiles' varied EXIF,
// IPTC and XMP, with a camera's lens and exposure settings, an orientation
// (every fifth file shot upright, rotated 90 degrees) and a GPS position,
// altitude and time drawn from the file's number.
inline std::vector<std::string> CameraTagArguments() {
  std::vector<std::string> tags = jpegbench::VariedTagArguments();
  const std::string n = "${FileName;s/\\D//g;";
  const std::vector<std::string> camera = {
      "-ExifIFD:LensModel<" + n + "$_=(\"24-70mm f/2.8\",\"50mm f/1.8\",\"70-200mm f/4\",\"16-35mm f/4\")[$_%4]}",
      "-ExifIFD:FocalLength<" + n + "$_=(24,35,50,70,105,200)[$_%6]}",
      "-ExifIFD:ExposureProgram#<" + n + "$_=(1,2,3,4)[$_%4]}",
      "-ExifIFD:Flash#<" + n + "$_=(0,16,24,9)[$_%4]}",
      "-ExifIFD:WhiteBalance#<" + n + "$_%=2}",
      "-ExifIFD:SerialNumber<" + n + "$_=sprintf(\"%08d\",$_*7919%100000000)}",
      "-ExifIFD:SubSecTimeOriginal<" + n + "$_%=100}",
      "-IFD0:Orientation#<" + n + "$_=$_%5==4?6:1}",
      "-IFD0:Software<Firmware 1." + n + "$_%=5}",
      "-GPS:GPSLatitude<" + n + "$_=abs(($_*7919%140000)/1000-70)}",
      "-GPS:GPSLatitudeRef<" + n + "$_=($_*7919%140000)/1000-70<0?\"S\":\"N\"}",
      "-GPS:GPSLongitude<" + n + "$_=abs(($_*104729%360000)/1000-180)}",
      "-GPS:GPSLongitudeRef<" + n + "$_=($_*104729%360000)/1000-180<0?\"W\":\"E\"}",
      "-GPS:GPSAltitude<" + n + "$_%=3000}",
      "-GPS:GPSAltitudeRef#=0",
      "-GPS:GPSDateStamp<" + n + "$_=sprintf(\"20%02d:%02d:%02d\",10+$_%12,1+$_%12,1+$_%28)}",
      "-GPS:GPSTimeStamp<" + n + "$_=sprintf(\"%02d:%02d:%02d\",$_%24,$_%60,$_%59)}",
      "-XMP-photoshop:City<" + n + "$_=(\"Lisbon\",\"Oslo\",\"Kyoto\",\"Quito\")[$_%4]}",
      "-XMP-photoshop:Country<" + n + "$_=(\"Portugal\",\"Norway\",\"Japan\",\"Ecuador\")[$_%4]}"};
  tags.insert(tags.end(), camera.begin(), camera.end());
  return tags;
}

// The files' names: cam00000.jpg, cam00001.jpg, ... (their digits are the
// number the tags are drawn from).
inline std::string CameraFileName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "cam%05d.jpg", i);
  return name;
}

// n camera-like JPEGs in the folder "pictures" of a temporary folder (the
// Files' folder; nothing else is in "pictures"), made and tagged by
// `parallel` processes side by side. files empty when making failed.
inline jpegbench::Files MakeCameraJpegs(const char* prefix, int n, int parallel) {
  jpegbench::Files made;
  if (!jpegbench::MakeFolder(made, prefix)) return made;
  parallel = std::max(1, std::min(parallel, n));
  std::vector<std::string> bases(kBases);
  {
    std::vector<std::thread> threads;
    for (int b = 0; b < kBases; ++b)
      threads.emplace_back([&, b] { bases[b] = MakeCameraBase(made.folder, b, 8.0 + 1.5 * b); });
    for (std::thread& t : threads) t.join();
  }
  if (std::any_of(bases.begin(), bases.end(), [](const std::string& b) { return b.empty(); })) return made;
  const std::string pictures = made.folder + "/pictures";
  std::filesystem::create_directories(pictures);
  std::vector<std::string> files;
  for (int i = 0; i < n; ++i) files.push_back(pictures + "/" + CameraFileName(i));
  std::atomic<int> next{0};
  std::atomic<bool> ok{true};
  std::vector<std::thread> threads;
  for (int p = 0; p < parallel; ++p)
    threads.emplace_back([&, p] {
      std::vector<std::string> mine;
      for (int i = next++; i < n && ok; i = next++) {
        // A shift of its own for every file below 4000 of a base (7919 and
        // 4000 are coprime), and a base of its own for neighbours.
        const int x = int((long long)i * 7919 % kWidth), y = int((long long)i * 104729 % kHeight);
        const std::string save = files[i] + "[Q=" + std::to_string(kQuality) + ",subsample-mode=on,strip]";
        if (!jpegbench::Run(
                {"vips", "wrap", bases[i % kBases], save, "--x", std::to_string(x), "--y", std::to_string(y)}))
          ok = false;
        mine.push_back(files[i]);
      }
      if (!ok || mine.empty()) return;
      // One tool per process for its share, the names in an argument file
      // (no limit on their number).
      const std::string list = made.folder + "/tag" + std::to_string(p) + ".args";
      {
        std::ofstream out(list);
        for (const std::string& file : mine) out << file << "\n";
      }
      std::vector<std::string> command{"exiftool"};
      const std::vector<std::string> tags = CameraTagArguments();
      command.insert(command.end(), tags.begin(), tags.end());
      command.insert(command.end(), {"-@", list});
      if (!jpegbench::Run(command)) ok = false;
    });
  for (std::thread& t : threads) t.join();
  std::error_code ignored;
  for (const std::string& base : bases) std::filesystem::remove(base, ignored);
  if (!ok) return made;
  made.files = std::move(files);
  made.tiny = made.folder + "/tiny.jpg";
  jpegbench::Run({"vips", "black", made.tiny, "1", "1", "--bands", "3"});
  return made;
}

}  // namespace camera_jpegs
