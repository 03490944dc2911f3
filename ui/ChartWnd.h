// The response chart: the view state that painting and mouse navigation share, painting, and
// the chart's window with its mouse navigation (ChartWndMessages.cpp).
//
// Painting needs no window: OnEraseBkgnd takes a client size and a drawing context, which the
// window's erase-background step passes it. Everything runs on the settings window's
// user-interface thread.
#pragma once

#include <cstdint>

#include "platform/drawing/BufferedPicture.h"
#include "platform/drawing/DrawingSurface.h"
#include "response/GraphData.h"
#include "ui/framework/Wnd.h"

// As a window: painted in its erase-background step, and zoomed with the mouse. A left-button
// drag to the right inside the plot area selects a rectangle, whose whole units become the
// view when the button is released; a click or a drag that does not end to the right of its
// start fits the view to the data again; releasing the right button abandons a selection.
class CChartWnd : public CWnd {
 public:
  // The plot's fixed layout, in client pixels: the vertical axis stands at x = kAxisLeft, the
  // horizontal one kAxisBottom pixels above the bottom edge; the ticks go right to at most
  // kTicksRightMargin pixels short of the right edge, and up to y = kTicksTop at the highest.
  static constexpr int32_t kAxisLeft = 30;
  static constexpr int32_t kAxisBottom = 23;
  static constexpr int32_t kTicksRightMargin = 52;
  static constexpr int32_t kTicksTop = 35;

  CChartWnd() = default;
  // Deletes the last picture, then destroys the window if there is one.
  ~CChartWnd() override = default;

  // The data to draw; not owned. Set before the first painting.
  void AttachGraph(const CGraphContainer* data) { graph = data; }
  // Marks the view unset (xHigh = yHigh = 0), so the next painting with data fits it to the
  // data. Changes nothing else and does not repaint.
  void ResetView() {
    xHigh = 0;
    yHigh = 0;
  }

  // The erase-background step of a client area of width x height pixels: records the whole
  // picture, composes it off screen and copies it onto dc one pixel up and to the left.
  // Returns nonzero (background handled).
  int OnEraseBkgnd(PlatformDrawContext dc, int width, int height);

  // Draws the whole chart for a client area of width x height pixels: frame, axis labels,
  // axes, scales, the response clipped to the plot area, and the selection while selecting.
  // Fits the view when it is unset and sets the scales, both only when there is data.
  void Paint(CDrawingSurface& surface, int width, int height);

  // View state. An unset view has xHigh = yHigh = 0; the scales (pixels per unit, whole
  // numbers) are those of the last painting with data; selStart and selEnd are client pixels.
  const CGraphContainer* graph = nullptr;
  int32_t xLow = 0;
  int32_t xHigh = 0;
  int32_t yLow = 0;
  int32_t yHigh = 0;
  double xScale = 0.0;
  double yScale = 0.0;
  PixelPoint selStart;
  PixelPoint selEnd;
  bool selecting = false;

 protected:
  const MessageMap* GetMessageMap() const override { return &kMessageMap; }

 private:
  // The plot area's right edge, less the vertical axis's x, and its top edge, for the view's
  // range and scales in a client area of the given height.
  struct PlotLimits {
    double right;
    double top;
  };
  PlotLimits PlotArea(int height) const;
  // Turns the finished selection into the view: the whole units it covers.
  void ApplySelection();

  bool OnEraseBkgndMessage(const WindowMessage& message, LRESULT& result);
  bool OnLButtonDown(const WindowMessage& message, LRESULT& result);
  bool OnMouseMove(const WindowMessage& message, LRESULT& result);
  bool OnLButtonUp(const WindowMessage& message, LRESULT& result);
  bool OnRButtonUp(const WindowMessage& message, LRESULT& result);

  static const MessageMapEntry kMessageEntries[];
  static const MessageMap kMessageMap;

  void FitViewToData();
  // Ticks, grid lines and tick labels of both axes for the whole-unit range given.
  void DrawScales(CDrawingSurface& surface, int width, int height, int32_t xFirst, int32_t xLast,
                  int32_t yFirst, int32_t yLast);

  // The picture recorded by the last painting.
  CBufferedPicture picture;
};
