// bandreject response --exact: the points computed from the coefficients are what the library's
// stream path really does to long, settled sines; for wide notches the window's measurement
// agrees with them.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "response/ExactResponse.h"
#include "tests/host/CliHarness.h"
#include "tests/ui/MeasuredResponse.h"
#include "ui/ResponseChart.h"

namespace clitest {
namespace {

constexpr double kPi = 3.141592653589793;

struct Point {
  double hz, db;
};

std::vector<Point> ParseCsv(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "frequency_hz,level_db");
  std::vector<Point> points;
  while (std::getline(in, line)) {
    const std::size_t comma = line.find(',');
    points.push_back({std::stod(line.substr(0, comma)), std::stod(line.substr(comma + 1))});
  }
  return points;
}

// The point nearest hz.
Point Nearest(const std::vector<Point>& points, double hz) {
  Point best = points.at(0);
  for (const Point& p : points) {
    if (std::fabs(p.hz - hz) < std::fabs(best.hz - hz)) best = p;
  }
  return best;
}

// The amplitude of the sine at hz in samples[from..], by a least-squares fit of a sine and a
// cosine: exact for any frequency, whole periods or not.
double FittedAmplitude(const std::vector<float>& samples, int rate, double hz, std::size_t from) {
  double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
  for (std::size_t n = from; n < samples.size(); ++n) {
    const double w = 2.0 * kPi * hz * static_cast<double>(n) / rate;
    const double s = std::sin(w), c = std::cos(w);
    ss += s * s;
    cc += c * c;
    sc += s * c;
    ys += samples[n] * s;
    yc += samples[n] * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  return std::hypot(a, b);
}

struct Notch {
  int32_t center, width;
};

// Seconds of a sine through the notches one after another, as bandreject process runs a bank,
// with gain after the last; the level in dB of what comes out over the last second.
double SettledLevel(double hz, int rate, const std::vector<Notch>& notches, double gain) {
  constexpr double kAmplitude = 0.5;
  std::vector<float> sine(static_cast<std::size_t>(4 * rate));
  for (std::size_t n = 0; n < sine.size(); ++n) {
    sine[n] = static_cast<float>(kAmplitude * std::sin(2.0 * kPi * hz * n / rate));
  }
  Channels samples = {sine};
  for (std::size_t i = 0; i < notches.size(); ++i) {
    samples = FilterDirectly(std::move(samples), rate, i + 1 == notches.size() ? gain : 1.0,
                             notches[i].center, notches[i].width);
  }
  const double out = FittedAmplitude(samples[0], rate, hz, static_cast<std::size_t>(3 * rate));
  return 20.0 * std::log10(out / kAmplitude);
}

TEST(ExactResponse, PointsAreWhatTheStreamPathDoesToSettledSines) {
  CScratchFolder folder;
  const struct {
    std::vector<std::string> options;
    int rate;
    std::vector<Notch> notches;
    double gain;
    std::vector<double> near;  // look at the points nearest these, besides every centre
  } cases[] = {
      {{"--center", "60", "--bandwidth", "2", "--gain", "0.5"},
       48000,
       {{60, 2}},
       0.5,
       {59.0, 61.0, 60.4, 55.0, 1000.0}},
      {{"--center", "1000", "--bandwidth", "10", "--rate", "44100"},
       44100,
       {{1000, 10}},
       32767.5 / 32767.0,
       {995.0, 1005.0, 1002.0, 900.0}},
      // Up to half the rate, where that is below 20 kHz.
      {{"--center", "1000", "--bandwidth", "100", "--rate", "8000"},
       8000,
       {{1000, 100}},
       32767.5 / 32767.0,
       {1050.0, 3000.0}},
      {{"--hum", "50", "--harmonics", "3", "--notch", "1000:10", "--gain-db", "-3"},
       48000,
       {{1000, 10}, {50, 4}, {100, 4}, {150, 4}},
       std::pow(10.0, -3.0 / 20.0),
       {48.0, 52.0, 75.0, 101.5, 998.0, 5000.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[1]);
    std::vector<std::string> args = {"response", "--csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    if (c.notches.size() == 1) args.push_back("--exact");
    const RunResult run = RunBandreject(args, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Point> points = ParseCsv(run.out);
    ASSERT_GE(points.size(), 1000u);
    EXPECT_NEAR(points.front().hz, 20.0, 1e-9);
    EXPECT_NEAR(points.back().hz, std::min(20000.0, c.rate / 2.0), 1e-9);
    std::vector<Point> checked;
    for (const Notch& notch : c.notches) {
      const Point center = Nearest(points, notch.center);
      EXPECT_EQ(center.hz, notch.center);  // every centre is one of the points
      checked.push_back(center);
    }
    for (double hz : c.near) checked.push_back(Nearest(points, hz));
    for (const Point& point : checked) {
      const double settled = SettledLevel(point.hz, c.rate, c.notches, c.gain);
      if (point.db < -100.0) {
        EXPECT_LT(settled, -100.0) << point.hz;
      } else {
        EXPECT_NEAR(point.db, settled, 0.01) << point.hz;
      }
    }
  }
}

// A bank with notches for some channels: --channel N draws the notches that serve channel N,
// exactly as a bank of those notches alone; without it, every notch.
TEST(ExactResponse, ChannelDrawsTheNotchesForThatChannel) {
  CScratchFolder folder;
  const auto csv = [&](std::vector<std::string> options) {
    std::vector<std::string> args = {"response", "--csv", "--points", "50", "--gain", "0.5"};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult run = RunBandreject(args, folder);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  };
  const std::vector<std::string> bank = {"--notch", "15734.26:2", "--notch",     "1000:10@2",
                                         "--hum",   "50.2@1",     "--harmonics", "2"};
  const struct {
    std::vector<std::string> channel;
    std::vector<std::string> alone;
  } cases[] = {
      {{"--channel", "1"}, {"--notch", "15734.26:2", "--hum", "50.2", "--harmonics", "2"}},
      {{"--channel", "2"}, {"--notch", "15734.26:2", "--notch", "1000:10"}},
      {{"--channel", "3"}, {"--notch", "15734.26:2"}},
      {{}, {"--notch", "15734.26:2", "--notch", "1000:10", "--hum", "50.2", "--harmonics", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel.empty() ? "every notch" : c.channel[1]);
    std::vector<std::string> options = bank;
    options.insert(options.end(), c.channel.begin(), c.channel.end());
    EXPECT_EQ(csv(options), csv(c.alone));
  }
}

TEST(ExactResponse, PngIsTheChartsPaintingOfTheExactPoints) {
  CScratchFolder folder;
  const RunResult exact = RunBandreject(
      {"response", "--hum", "60", "--png", folder.Path("bank.png"), "--size", "500x300"}, folder);
  ASSERT_EQ(exact.status, 0) << exact.err;
  const RunResult measured =
      RunBandreject({"response", "--png", folder.Path("one.png"), "--size", "500x300"}, folder);
  ASSERT_EQ(measured.status, 0) << measured.err;
  const std::string picture = ReadText(folder.Path("bank.png"));
  EXPECT_EQ(picture.substr(1, 3), "PNG");
  EXPECT_NE(picture, ReadText(folder.Path("one.png")));
}

TEST(ExactResponse, TheWindowsMeasurementAgreesForWideNotches) {
  const struct {
    int32_t center, width;
    double gain;
  } cases[] = {{1000, 400, 1.0}, {3000, 1500, 0.5}, {8000, 3000, 2.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.center);
    PluginSettings settings{};
    settings.dryOut = c.gain;
    settings.cutOffFreq = c.center;
    settings.bandWidth = c.width;
    const std::vector<ResponseLevel> measured = MeasuredLevels(settings);
    std::vector<double> frequencies;
    for (const ResponseLevel& level : measured) frequencies.push_back(level.frequency);
    const std::vector<ExactLevel> exact =
        ExactLevels({ChainSettingsOf(settings)}, 44100, frequencies);
    ASSERT_EQ(exact.size(), measured.size());
    for (std::size_t i = 0; i < exact.size(); ++i) {
      EXPECT_NEAR(measured[i].level, exact[i].levelDb, 0.05) << measured[i].frequency;
    }
  }
}

}  // namespace
}  // namespace clitest
