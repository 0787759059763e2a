// Draws the face-detection test pictures under dll/vision/tests/data: two
// frontal faces drawn as shapes (head, hair, brows, eyes, nose, mouth) and a
// side face grown against Debian's profile cascade, since no profile drawn
// by hand passes it: a 16 x 16 grid of grey values, seeded from a drawn
// profile, is changed one cell at a time and a change is kept when the
// cascade passes at least as many search windows at three sizes in all, while the
// frontal cascade must not take it for a face. Deterministic (fixed seed);
// it runs for some minutes. Not part of the build's default targets.
//
//   MakeFaceChart <haarcascades folder> <output folder>
//
// Writes faces.jpg (two frontal faces, one profile) and profile.jpg (the
// profile alone). The pictures are ours, made by this program: CC0.
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kChartGrid = 16;
constexpr int kChartProfileSide = 96;

void ChartFrontalFace(cv::Mat& m, cv::Point c, int s) {
  auto at = [&](double x, double y) { return c + cv::Point(int(x * s), int(y * s)); };
  auto size = [&](double w, double h) { return cv::Size(int(w * s), int(h * s)); };
  cv::ellipse(m, c, size(0.5, 0.65), 0, 0, 360, cv::Scalar(200), cv::FILLED);
  cv::ellipse(m, at(0, -0.45), size(0.55, 0.30), 0, 180, 360, cv::Scalar(40), cv::FILLED);
  for (int k = -1; k <= 1; k += 2) {
    cv::ellipse(m, at(k * 0.2, -0.08), size(0.10, 0.05), 0, 0, 360, cv::Scalar(40), cv::FILLED);
    cv::ellipse(m, at(k * 0.2, -0.18), size(0.12, 0.03), 0, 0, 360, cv::Scalar(60), cv::FILLED);
  }
  cv::ellipse(m, at(0, 0.12), size(0.06, 0.04), 0, 0, 360, cv::Scalar(120), cv::FILLED);
  cv::ellipse(m, at(0, 0.30), size(0.16, 0.05), 0, 0, 360, cv::Scalar(70), cv::FILLED);
}

// A head seen from the side, looking left, s its height.
void ChartDrawnProfile(cv::Mat& m, cv::Point c, int s) {
  auto at = [&](double x, double y) { return c + cv::Point(int(x * s), int(y * s)); };
  auto size = [&](double w, double h) { return cv::Size(int(w * s), int(h * s)); };
  cv::ellipse(m, at(0.05, 0), size(0.38, 0.5), 0, 0, 360, cv::Scalar(200), cv::FILLED);
  cv::ellipse(m, at(0.15, -0.22), size(0.36, 0.30), 0, 0, 360, cv::Scalar(40), cv::FILLED);
  cv::ellipse(m, at(0.12, -0.05), size(0.30, 0.36), 0, 0, 360, cv::Scalar(200), cv::FILLED);
  const std::vector<cv::Point> nose = {at(-0.30, -0.10), at(-0.45, 0.10), at(-0.30, 0.13)};
  cv::fillConvexPoly(m, nose, cv::Scalar(200));
  cv::ellipse(m, at(-0.17, -0.08), size(0.05, 0.03), 0, 0, 360, cv::Scalar(40), cv::FILLED);
  cv::ellipse(m, at(-0.17, -0.15), size(0.07, 0.02), 0, 0, 360, cv::Scalar(60), cv::FILLED);
  cv::ellipse(m, at(0.15, 0.0), size(0.05, 0.08), 0, 0, 360, cv::Scalar(150), cv::FILLED);
  cv::ellipse(m, at(-0.26, 0.25), size(0.06, 0.02), 0, 0, 360, cv::Scalar(80), cv::FILLED);
}

// The grid on a plain square of the given side with a margin, softened.
cv::Mat ChartRender(const cv::Mat& grid, int side) {
  const int margin = side / 6;
  cv::Mat up;
  cv::resize(grid, up, cv::Size(side, side), 0, 0, cv::INTER_CUBIC);
  cv::Mat canvas(side + 2 * margin, side + 2 * margin, CV_32F, cv::Scalar(110));
  up.copyTo(canvas(cv::Rect(margin, margin, side, side)));
  cv::GaussianBlur(canvas, canvas, cv::Size(0, 0), 1.5);
  cv::Mat out;
  canvas.convertTo(out, CV_8U);
  return out;
}

size_t ChartWindows(cv::CascadeClassifier& cascade, const cv::Mat& image, int neighbours) {
  std::vector<cv::Rect> found;
  cascade.detectMultiScale(image, found, 1.1, neighbours, 0, cv::Size(16, 16));
  return found.size();
}

// Windows passed at three sizes (the pictures are shrunk before a search);
// -1 when the frontal cascade finds a face.
long ChartScore(cv::CascadeClassifier& profile, cv::CascadeClassifier& frontal, const cv::Mat& grid) {
  long windows = 0;
  for (int side : {kChartProfileSide * 2 / 3, kChartProfileSide * 5 / 6, kChartProfileSide}) {
    const cv::Mat image = ChartRender(grid, side);
    if (ChartWindows(frontal, image, 3) > 0) return -1;
    windows += long(ChartWindows(profile, image, 0));
  }
  return windows;
}

cv::Mat ChartGrowProfile(cv::CascadeClassifier& profile, cv::CascadeClassifier& frontal) {
  cv::Mat drawn(240, 240, CV_8U, cv::Scalar(110));
  ChartDrawnProfile(drawn, cv::Point(120, 110), 130);
  cv::GaussianBlur(drawn, drawn, cv::Size(0, 0), 2.5);
  cv::Mat grid;
  cv::resize(drawn(cv::Rect(40, 30, 160, 160)), grid, cv::Size(kChartGrid, kChartGrid), 0, 0, cv::INTER_AREA);
  grid.convertTo(grid, CV_32F);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> cell(0, kChartGrid - 1);
  std::normal_distribution<float> change(0, 25);
  long score = ChartScore(profile, frontal, grid);
  for (int step = 0; step < 12000; ++step) {
    cv::Mat next = grid.clone();
    float& v = next.at<float>(cell(random), cell(random));
    v = std::clamp(v + change(random), 0.0f, 255.0f);
    const long s = ChartScore(profile, frontal, next);
    if (s >= score) {
      score = s;
      grid = next;
    }
    if (step % 1000 == 0) std::printf("step %d: %ld windows\n", step, score);
  }
  return grid;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: MakeFaceChart <haarcascades folder> <output folder>\n");
    return 2;
  }
  const std::string cascades = std::string(argv[1]) + "/", out = std::string(argv[2]) + "/";
  cv::CascadeClassifier profile(cascades + "haarcascade_profileface.xml");
  cv::CascadeClassifier frontal(cascades + "haarcascade_frontalface_default.xml");
  if (profile.empty() || frontal.empty()) return 1;
  const cv::Mat side = ChartRender(ChartGrowProfile(profile, frontal), kChartProfileSide);

  cv::Mat chart(300, 440, CV_8U, cv::Scalar(110));
  ChartFrontalFace(chart, cv::Point(80, 150), 90);
  ChartFrontalFace(chart, cv::Point(220, 150), 100);
  cv::GaussianBlur(chart, chart, cv::Size(0, 0), 2.0);
  side.copyTo(chart(cv::Rect(300, 86, side.cols, side.rows)));
  cv::Mat colour;
  cv::cvtColor(chart, colour, cv::COLOR_GRAY2BGR);
  const std::vector<int> quality = {cv::IMWRITE_JPEG_QUALITY, 95};
  cv::imwrite(out + "faces.jpg", colour, quality);
  cv::cvtColor(side, colour, cv::COLOR_GRAY2BGR);
  cv::imwrite(out + "profile.jpg", colour, quality);
  return 0;
}
