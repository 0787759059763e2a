// A desktop thumbnailer for the multimedia plug-in's tests, run as
// "mm_test_thumbnailer <size> <input> <output>". It notes each run's size in
// "<input>.runs", then acts as the input's text says: "hang" sleeps, "fail"
// always fails, "small-fails" fails below 1000 pixels; otherwise, or at 1000
// pixels and more, it copies "<input>.png" to the output.
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int size = std::stoi(argv[1]);
  const std::string input = argv[2], output = argv[3];
  std::ofstream(input + ".runs", std::ios::app) << size << "\n";
  std::ifstream in(input, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  if (text.find("hang") != std::string::npos) {
    for (;;) ::pause();
  }
  if (text.find("fail") != std::string::npos && text.find("small-fails") == std::string::npos) return 1;
  if (text.find("small-fails") != std::string::npos && size < 1000) return 1;
  std::ifstream picture(input + ".png", std::ios::binary);
  if (!picture) return 3;
  std::ofstream(output, std::ios::binary) << picture.rdbuf();
  return 0;
}
