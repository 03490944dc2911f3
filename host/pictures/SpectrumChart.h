// The picture of bandreject analyze: long-term spectra over a logarithmic frequency axis in dB,
// the tones found marked on them, drawn through the drawing surface and saved as a PNG file.
#pragma once

#include <string>
#include <vector>

#include "host/analysis/Spectrum.h"
#include "host/analysis/ToneFinder.h"
#include "platform/drawing/DrawingSurface.h"

namespace cli {

struct SpectrumCurve {
  std::string label;
  const Spectrum* spectrum;
  SurfaceColor color;
};

class CSpectrumChart {
 public:
  // The first curve's spectrum sets the frequency range (20 Hz to half its sample rate).
  CSpectrumChart(std::vector<SpectrumCurve> curves, std::vector<Tone> tones);

  void Paint(CDrawingSurface& surface, int width, int height) const;

  // Paints the chart at width x height pixels into a PNG file at path. False with a message in
  // error when the file cannot be written.
  bool WritePng(const std::string& path, int width, int height, std::string& error) const;

 private:
  struct Plot;
  void DrawAxes(CDrawingSurface& surface, const Plot& plot) const;
  void DrawCurve(CDrawingSurface& surface, const Plot& plot, const SpectrumCurve& curve) const;
  void DrawTones(CDrawingSurface& surface, const Plot& plot) const;
  void DrawLegend(CDrawingSurface& surface, const Plot& plot) const;

  std::vector<SpectrumCurve> curves_;
  std::vector<Tone> tones_;
  double lowHz_ = 20.0;
  double highHz_ = 24000.0;
  double topDb_ = 0.0;
  double bottomDb_ = -120.0;
};

// Colours of the input's curves and of the processed file's, channel by channel (the mono sum
// takes the first).
SurfaceColor InputCurveColor(std::size_t channel);
SurfaceColor AfterCurveColor(std::size_t channel);

}  // namespace cli
