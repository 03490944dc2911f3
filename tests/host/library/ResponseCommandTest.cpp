// bandreject response: the chart and the points are those of the chart's own code for the same
// settings.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "host/library/LibraryResponse.h"
#include "tests/host/CliHarness.h"
#include "tests/ui/MeasuredResponse.h"
#include "ui/ResponseChart.h"
#include "response/ResponseMeasurement.h"

namespace clitest {
namespace {

// The braces set the fields not named here to zero. Both gain fields get the same number, as a
// gain already converted and not as the stored integer.
PluginSettings Settings(double gain, int32_t center, int32_t bandwidth) {
  PluginSettings settings{};
  settings.dryOut = settings.volume2 = gain;
  settings.cutOffFreq = center;
  settings.bandWidth = bandwidth;
  return settings;
}

// The first line goes to the header, and the others are split at the comma. stod throws on text
// that is no number, so a stray line in the output fails the test.
std::vector<std::pair<double, double>> ParseCsv(const std::string& text, std::string& header) {
  std::istringstream in(text);
  std::getline(in, header);
  std::vector<std::pair<double, double>> points;
  for (std::string line; std::getline(in, line);) {
    const std::size_t comma = line.find(',');
    points.emplace_back(std::stod(line.substr(0, comma)), std::stod(line.substr(comma + 1)));
  }
  return points;
}

TEST(ResponseCommand, CsvHoldsTheMeasuredPoints) {
  CScratchFolder folder;
  const struct {
    std::vector<std::string> options;
    PluginSettings settings;
  } cases[] = {
      {{}, Settings(32767.5 / 32767.0, 1000, 400)},  // the library's defaults
      {{"--center", "3000", "--bandwidth", "1000", "--gain", "0.5"}, Settings(0.5, 3000, 1000)},
      {{"--gain-db", "-inf"}, Settings(0.0, 1000, 400)},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"response", "--csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult run = RunBandreject(args, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string header;
    const auto points = ParseCsv(run.out, header);
    EXPECT_EQ(header, "frequency_hz,level_db");
    const std::vector<ResponseLevel> expected = MeasuredLevels(c.settings);
    ASSERT_EQ(points.size(), 101u);
    for (std::size_t i = 0; i < points.size(); ++i) {
      // The tolerances are half a unit of the fourth decimal for the frequency and of the sixth
      // for the level, which is the rounding that printing with so many digits brings.
      EXPECT_NEAR(points[i].first, expected[i].frequency, 5e-5) << i;
      EXPECT_NEAR(points[i].second, expected[i].level, 5e-7) << i;
    }
  }
}

TEST(ResponseCommand, DefaultsShowTheNotchAtOneKilohertz) {
  CScratchFolder folder;
  const RunResult run = RunBandreject({"response", "--csv"}, folder);
  std::string header;
  const auto points = ParseCsv(run.out, header);
  ASSERT_EQ(points.size(), 101u);
  // With equal levels the first point wins, because a later one must be strictly lower to replace
  // it.
  std::size_t lowest = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].second < points[lowest].second) lowest = i;
  }
  EXPECT_NEAR(points.front().first, 20.0, 1e-9);
  EXPECT_NEAR(points.back().first, 20000.0, 1e-3);
  // The 101 points are spaced by equal ratios from 20 to 20000 Hz, so point i lies at 20 x
  // 1000^(i/100). Point 57 is at 1025.7 Hz and point 56 at 957.3 Hz, which makes 57 the nearest to
  // the centre of 1000 Hz.
  EXPECT_NEAR(points[lowest].first, 1025.7, 0.1);
  EXPECT_NEAR(points[lowest].second, -18.0, 0.5);
}

// Width and height from a PNG's header.
bool PngSize(const std::string& bytes, uint32_t& width, uint32_t& height) {
  // A PNG starts with 8 signature bytes, then the 4-byte length and 4-byte type of the first
  // chunk. Width and height follow at 16 and 20, so 24 bytes are needed.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  auto be32 = [&](std::size_t at) {
    uint32_t v = 0;
    // The highest byte comes first: 00 00 02 80 gives 2 x 256 + 128 = 640. Without the cast to
    // unsigned char, a byte above 127 could turn negative and spoil the upper bits.
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  width = be32(16);
  height = be32(20);
  return true;
}

TEST(ResponseCommand, PngIsTheChartsOwnPainting) {
  CScratchFolder folder;
  const struct {
    std::vector<std::string> size;
    uint32_t width, height;
  } cases[] = {{{}, 640, 480}, {{"--size", "230x194"}, 230, 194}, {{"--size=1x1"}, 1, 1}};
  // Without an option the size is 640 x 480. The other cases try the size as a separate argument
  // and after an equals sign, down to a single pixel.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    std::vector<std::string> args = {
        "response", "--center", "440", "--bandwidth", "50", "--png", folder.Path("chart.png")};
    args.insert(args.end(), c.size.begin(), c.size.end());
    const RunResult run = RunBandreject(args, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string bytes = ReadText(folder.Path("chart.png"));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(PngSize(bytes, width, height));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    std::string error;
    ASSERT_TRUE(RenderMeasuredChart(Settings(32767.5 / 32767.0, 440, 50), static_cast<int>(c.width),
                                    static_cast<int>(c.height), folder.Path("direct.png"), error))
        << error;
    // The files are compared whole, so the encoding has to agree as well as the pixels.
    EXPECT_TRUE(bytes == ReadText(folder.Path("direct.png")));
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"chart.png", "direct.png"}));
  }
}

// The command measures on a stream of the library it loads; the points are those of the
// settings window's own measurement, bit for bit.
TEST(ResponseCommand, MeasuresThroughTheLibraryAsTheWindowDoes) {
  const auto plugin = cli::CPluginLibrary::Load("");
  // The centre of 20046 Hz is above the 20000 Hz the options accept, so it can be tried here,
  // where the settings are passed directly, but not through the command line.
  for (const PluginSettings& settings : {Settings(32767.5 / 32767.0, 1000, 400),
                                         Settings(0.3, 5000, 4000), Settings(1.7, 20046, 400)}) {
    CGraphContainer throughLibrary;
    cli::MeasureThroughLibrary(*plugin, settings, throughLibrary);
    CGraphContainer window;
    // A new chain and new containers for each of the settings keep one measurement's filter state
    // and points out of the next.
    CPrivateChain chain;
    MeasureResponse(settings, chain.Chain(), window);
    // The counts must agree before the loop, which indexes both lists by the length of one.
    ASSERT_EQ(throughLibrary.response.GetCount(), window.response.GetCount());
    for (std::size_t i = 0; i < window.response.GetCount(); ++i) {
      EXPECT_EQ(throughLibrary.response[i].x, window.response[i].x) << i;
      EXPECT_EQ(throughLibrary.response[i].y, window.response[i].y)
          << settings.cutOffFreq << " " << i;
    }
  }
}

}  // namespace
}  // namespace clitest
