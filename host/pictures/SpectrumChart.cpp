/*
 * Draws averaged spectra as curves over a logarithmic frequency axis and a dB axis, with marks for
 * the tones given. The constructor fixes the ranges shown from the curves' bins; Paint joins them
 * with the picture's size in a Plot, which the drawing steps share for turning values into pixels.
 * Grid, curves, tone marks and legend follow in that order, so that later ones lie on top. Saving
 * runs the same Paint through the separately loaded drawing library.
 */
#include "host/pictures/SpectrumChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "host/pictures/Pictures.h"

namespace cli {

namespace {

constexpr SurfaceColor kBlack{0, 0, 0};
constexpr SurfaceColor kWhite{255, 255, 255};
constexpr SurfaceColor kGrid{205, 205, 205};
constexpr SurfaceColor kToneMark{200, 0, 0};
// Lines that are probably part of the recording: not to be removed, so marked apart.
constexpr SurfaceColor kRecordingMark{120, 120, 120};

// Margins of the plot inside the picture, in pixels.
constexpr int32_t kLeft = 52;
constexpr int32_t kRight = 16;
constexpr int32_t kTop = 30;
constexpr int32_t kBottom = 36;
// The dB range shown: from a little above the highest bin down this far, at most.
constexpr double kShownRangeDb = 140.0;
// Tone labels stand at least this far apart.
constexpr int32_t kLabelSpacing = 44;

const double kFrequencyTicks[] = {20,   50,   100,   200,   500,   1000,
                                  2000, 5000, 10000, 20000, 50000, 100000};

// The floor keeps the logarithm finite: a power of zero gives -300 dB.
double Db(double power) { return 10.0 * std::log10(std::max(power, 1e-30)); }

std::string FrequencyText(double hz) {
  char text[32];
  // 20000 becomes "20k" and 500 stays "500".
  if (hz >= 1000.0) {
    std::snprintf(text, sizeof text, "%gk", hz / 1000.0);
  } else {
    std::snprintf(text, sizeof text, "%g", hz);
  }
  return text;
}

void Line(CDrawingSurface& surface, PixelPoint from, PixelPoint to) {
  surface.MoveTo(from);
  surface.LineTo(to);
}

// Greens for the input, blues for the processed file, told apart by channel.
constexpr SurfaceColor kInputColors[] = {{0, 100, 0}, {150, 130, 0}, {0, 150, 120}, {90, 60, 0}};
constexpr SurfaceColor kAfterColors[] = {
    {30, 90, 220}, {150, 40, 200}, {0, 160, 220}, {80, 80, 140}};

}  // namespace

SurfaceColor InputCurveColor(std::size_t channel) {
  // Colours repeat after the last: with four of them, channel 4 gets that of channel 0.
  return kInputColors[channel % std::size(kInputColors)];
}

SurfaceColor AfterCurveColor(std::size_t channel) {
  return kAfterColors[channel % std::size(kAfterColors)];
}

// Maps values to pixels and back. lowHz must be above zero and below highHz, and topDb above
// bottomDb, or the logarithms and divisions here break down.
struct CSpectrumChart::Plot {
  int32_t left, top, right, bottom;
  double lowHz, highHz, topDb, bottomDb;

  int32_t X(double hz) const {
    // Equal ratios take equal widths: from 20 to 20000 Hz, 200 Hz is a third of the way, so with
    // left 52 and right 652 it lands on 252.
    const double share = std::log(hz / lowHz) / std::log(highHz / lowHz);
    return left + static_cast<int32_t>(std::lround(share * (right - left)));
  }
  // The inverse of X, taking fractions of a pixel so that DrawCurve can ask for the edges of a
  // column.
  double HzAt(double x) const {
    return lowHz * std::pow(highHz / lowHz, (x - left) / static_cast<double>(right - left));
  }
  int32_t Y(double db) const {
    // Levels outside the range are drawn on its edge. Pixels count downwards, so topDb gives top.
    const double clamped = std::clamp(db, bottomDb, topDb);
    return top + static_cast<int32_t>(
                     std::lround((topDb - clamped) / (topDb - bottomDb) * (bottom - top)));
  }
};

CSpectrumChart::CSpectrumChart(std::vector<SpectrumCurve> curves, std::vector<Tone> tones)
    : curves_(std::move(curves)), tones_(std::move(tones)) {
  if (curves_.empty()) return;
  highHz_ = curves_[0].spectrum->sampleRate / 2.0;
  // From above the highest bin (room for the tones' labels) down to a little below the lowest
  // but the deepest notches, at most kShownRangeDb.
  std::vector<float> levels;
  for (const SpectrumCurve& curve : curves_) {
    const auto& bins = curve.spectrum->average;
    // Bins left of the axis do not affect the scale: 20 Hz with bins of 2.7 Hz gives 7.4, so bin 7
    // is the first to count.
    const auto first = static_cast<std::size_t>(lowHz_ / curve.spectrum->BinHz());
    for (std::size_t k = first; k < bins.size(); ++k)
      levels.push_back(static_cast<float>(Db(bins[k])));
  }
  if (levels.empty()) return;
  // The level one hundredth of the way up, index 50 of 5000, so that a few deep notches do not
  // stretch the scale. With fewer than 100 levels it is the lowest. nth_element puts it in place
  // without a full sort.
  const auto low = levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 100);
  std::nth_element(levels.begin(), low, levels.end());
  const double lowest = *low;
  const double highest = *std::max_element(levels.begin(), levels.end());
  // A highest level of -12 dB gives a top of 10, and a low one of -97 gives a bottom of -110. Both
  // ends are multiples of ten, so the 10 dB lines start and finish exactly on them.
  topDb_ = std::ceil((highest + 15.0) / 10.0) * 10.0;
  bottomDb_ = std::max(topDb_ - kShownRangeDb, std::floor((lowest - 10.0) / 10.0) * 10.0);
}

void CSpectrumChart::Paint(CDrawingSurface& surface, int width, int height) const {
  surface.SetPen(SurfacePen{1, kBlack});
  surface.SetBrush(SurfaceBrush{false, kWhite});
  surface.Rectangle(PixelRect{0, 0, width, height});
  // However small the picture, the plot keeps two pixels each way, so HzAt never divides by zero.
  const Plot plot{kLeft,
                  kTop,
                  std::max(kLeft + 2, width - kRight),
                  std::max(kTop + 2, height - kBottom),
                  lowHz_,
                  highHz_,
                  topDb_,
                  bottomDb_};
  DrawAxes(surface, plot);
  // The columns and rows at right and bottom belong to the plot, hence the added pixel.
  surface.SetClipRect(PixelRect{plot.left, plot.top, plot.right + 1, plot.bottom + 1});
  for (const SpectrumCurve& curve : curves_) DrawCurve(surface, plot, curve);
  DrawTones(surface, plot);
  // The legend stands above the plot's top and would be cut off by the plot's clip.
  surface.SetClipRect(PixelRect{0, 0, width, height});
  DrawLegend(surface, plot);
}

void CSpectrumChart::DrawAxes(CDrawingSurface& surface, const Plot& plot) const {
  surface.SetFont(SurfaceFont{"DejaVu Sans", -11, 0, 400, 0, 0});
  for (const double hz : kFrequencyTicks) {
    if (hz < plot.lowHz || hz > plot.highHz) continue;
    const int32_t x = plot.X(hz);
    surface.SetPen(SurfacePen{1, kGrid});
    Line(surface, {x, plot.top}, {x, plot.bottom});
    surface.SetPen(SurfacePen{1, kBlack});
    Line(surface, {x, plot.bottom}, {x, plot.bottom + 5});
    surface.DrawTextInBox(FrequencyText(hz),
                          PixelRect{x - 25, plot.bottom + 7, x + 25, plot.bottom + 21},
                          kTextCenter);
  }
  // Lines every 10 dB, labels where they fit.
  const double pixelsPer10Db = (plot.bottom - plot.top) * 10.0 / (plot.topDb - plot.bottomDb);
  // A label box is 14 pixels high. A plot 120 pixels high over 140 dB has 8.6 pixels per step, so
  // every second line gets a label.
  const int labelEvery = pixelsPer10Db >= 14.0 ? 1 : pixelsPer10Db >= 7.0 ? 2 : 4;
  int index = 0;
  for (double db = plot.topDb; db >= plot.bottomDb; db -= 10.0, ++index) {
    const int32_t y = plot.Y(db);
    surface.SetPen(SurfacePen{1, kGrid});
    Line(surface, {plot.left, y}, {plot.right, y});
    surface.SetPen(SurfacePen{1, kBlack});
    Line(surface, {plot.left - 5, y}, {plot.left, y});
    if (index % labelEvery == 0) {
      char text[16];
      std::snprintf(text, sizeof text, "%.0f", db);
      surface.DrawTextInBox(text, PixelRect{2, y - 7, plot.left - 7, y + 7}, kTextRight);
    }
  }
  surface.SetPen(SurfacePen{1, kBlack});
  Line(surface, {plot.left, plot.top}, {plot.left, plot.bottom});
  Line(surface, {plot.left, plot.bottom}, {plot.right + 1, plot.bottom});
  surface.DrawTextAt(PixelPoint{4, 6}, "dB");
  surface.DrawTextInBox(
      "Hz", PixelRect{plot.right - 40, plot.bottom + 21, plot.right, plot.bottom + 35}, kTextRight);
}

void CSpectrumChart::DrawCurve(CDrawingSurface& surface, const Plot& plot,
                               const SpectrumCurve& curve) const {
  const Spectrum& spectrum = *curve.spectrum;
  const double binHz = spectrum.BinHz();
  surface.SetPen(SurfacePen{1, curve.color});
  // One point per pixel column: the highest bin the column covers, so no narrow peak is lost,
  // or the nearest bin where the column is narrower than a bin.
  for (int32_t x = plot.left; x <= plot.right; ++x) {
    const double from = plot.HzAt(x - 0.5) / binHz;
    const double to = plot.HzAt(x + 0.5) / binHz;
    auto first = static_cast<std::size_t>(std::ceil(from));
    auto last = static_cast<std::size_t>(std::floor(to));
    // A column from bin 10.2 to 10.6 holds no whole bin: first is 11 and last 10, so both become
    // 10, the nearest to the middle.
    if (first > last) first = last = static_cast<std::size_t>(std::lround(0.5 * (from + to)));
    // last is limited before first, so the loop below reads at least one bin and none past the
    // end. The spectrum must have a bin, or the subtraction wraps round.
    last = std::min(last, spectrum.Bins() - 1);
    first = std::min(first, last);
    float highest = 0.0f;
    for (std::size_t k = first; k <= last; ++k) highest = std::max(highest, spectrum.average[k]);
    const PixelPoint point{x, plot.Y(Db(highest))};
    if (x == plot.left) {
      surface.MoveTo(point);
    } else {
      surface.LineTo(point);
    }
  }
}

void CSpectrumChart::DrawTones(CDrawingSurface& surface, const Plot& plot) const {
  surface.SetFont(SurfaceFont{"DejaVu Sans", -10, 0, 400, 0, 0});
  // Far enough left for the first label to pass the spacing test.
  int32_t lastLabel = -1000;
  for (const Tone& tone : tones_) {
    if (tone.frequency < plot.lowHz || tone.frequency > plot.highHz) continue;
    const int32_t x = plot.X(tone.frequency);
    const int32_t y = plot.Y(tone.levelDb) - 4;
    if (!tone.Interference()) {
      // A bar over a stem: seen, left alone.
      surface.SetPen(SurfacePen{1, kRecordingMark});
      Line(surface, {x, y - 12}, {x, y});
      Line(surface, {x - 4, y - 12}, {x + 4, y - 12});
      continue;
    }
    // A small arrow pointing down at the peak.
    surface.SetPen(SurfacePen{2, kToneMark});
    Line(surface, {x, y - 12}, {x, y});
    Line(surface, {x - 4, y - 5}, {x, y});
    Line(surface, {x + 4, y - 5}, {x, y});
    // An arrow at 330 after a label at 300 goes without one, being 30 pixels on. The difference is
    // signed, so a tone left of the last label gets none either: labelling relies on rising
    // frequencies. The second test keeps the label inside the plot.
    if (x - lastLabel >= kLabelSpacing && y - 28 >= plot.top) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f", tone.frequency);
      surface.DrawTextInBox(text, PixelRect{x - 22, y - 27, x + 22, y - 14}, kTextCenter);
      lastLabel = x;
    }
  }
}

void CSpectrumChart::DrawLegend(CDrawingSurface& surface, const Plot& plot) const {
  surface.SetFont(SurfaceFont{"DejaVu Sans", -11, 0, 400, 0, 0});
  int32_t x = plot.left + 10;
  for (const SpectrumCurve& curve : curves_) {
    surface.SetPen(SurfacePen{3, curve.color});
    Line(surface, {x, 14}, {x + 18, 14});
    const std::string text = curve.label;
    surface.DrawTextAt(PixelPoint{x + 23, 7}, text);
    // The width is estimated at 7 pixels a byte, not measured: a label of four letters moves the
    // next entry on by 58.
    x += 30 + 7 * static_cast<int32_t>(text.size());
  }
  const auto interference = [](const Tone& tone) { return tone.Interference(); };
  if (std::any_of(tones_.begin(), tones_.end(), interference)) {
    surface.SetPen(SurfacePen{2, kToneMark});
    Line(surface, {x + 9, 8}, {x + 9, 20});
    Line(surface, {x + 5, 15}, {x + 9, 20});
    Line(surface, {x + 13, 15}, {x + 9, 20});
    surface.DrawTextAt(PixelPoint{x + 19, 7}, "interference");
    x += 110;
  }
  // all_of holds for an empty list, so a chart without tones gets neither entry.
  if (!std::all_of(tones_.begin(), tones_.end(), interference)) {
    surface.SetPen(SurfacePen{1, kRecordingMark});
    Line(surface, {x + 9, 8}, {x + 9, 20});
    Line(surface, {x + 5, 8}, {x + 13, 8});
    surface.DrawTextAt(PixelPoint{x + 19, 7}, "probably part of the recording");
  }
}

bool CSpectrumChart::WritePng(const std::string& path, int width, int height,
                              std::string& error) const {
  // A drawing library that cannot be loaded throws from Pictures, while a failed save is told by
  // the result and error.
  return Pictures().paintedPng(
      width, height, [&](CDrawingSurface& surface) { Paint(surface, width, height); }, path, error);
}

}  // namespace cli
