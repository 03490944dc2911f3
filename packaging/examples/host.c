/* A host of the band-reject library: filters one second of a 50 Hz hum under a 1 kHz tone
 * through a notch at 50 Hz, 4 Hz wide, and prints how much of each is left.
 *
 *   cc -o host host.c $(pkg-config --cflags --libs bandreject) -lm && ./host
 */
#include <bandreject/bandreject.h>
#include <math.h>
#include <stdio.h>

enum { kRate = 48000, kFrames = 48000 };
static const double kPi = 3.14159265358979323846;

/* Called before each block of up to 16384 samples: here every sample is already there. */
static int32_t DeliverAll(void* context, StreamBuffer* block) {
  (void)context;
  return block->sampleCount;
}

/* The amplitude of the component at hz in samples[0..count) (Goertzel's method). */
static double Amplitude(const float* samples, int count, double hz) {
  const double step = 2.0 * cos(2.0 * kPi * hz / kRate);
  double previous = 0.0, older = 0.0;
  for (int i = 0; i < count; ++i) {
    const double current = samples[i] + step * previous - older;
    older = previous;
    previous = current;
  }
  const double power = previous * previous + older * older - step * previous * older;
  return 2.0 * sqrt(power) / count;
}

int main(void) {
  static float samples[kFrames];
  for (int i = 0; i < kFrames; ++i) {
    samples[i] = (float)(0.5 * sin(2.0 * kPi * 50.0 * i / kRate) +
                         0.25 * sin(2.0 * kPi * 1000.0 * i / kRate));
  }
  /* The last half second, once the notch has settled. */
  const float* tail = samples + kFrames / 2;
  const double humBefore = Amplitude(tail, kFrames / 2, 50.0);
  const double toneBefore = Amplitude(tail, kFrames / 2, 1000.0);

  /* A record with the defaults (no preset named), given this notch and a gain of 1. */
  PluginSettings* settings = NULL;
  if (!Initialize(NULL, NULL, NULL, &settings)) return 1;
  settings->cutOffFreq = 50;
  settings->bandWidth = 4;
  settings->dryOut = 1.0;
  SetStreamCallBack(DeliverAll, NULL, settings);

  StreamFormat format = {0};
  format.wFormatTag = 3; /* 32-bit float */
  format.nChannels = 1;
  format.nSamplesPerSec = kRate;
  if (OpenStream(settings, &format) != 0) {
    Free(settings);
    return 1;
  }
  float* channels[1] = {samples};
  StreamBuffer buffer = {0};
  buffer.channelsBegin = channels;
  buffer.channelsEnd = channels + 1;
  buffer.channelsCapacityEnd = channels + 1;
  buffer.sampleCount = kFrames;
  const int32_t delivered = ProcessStream(&buffer, settings); /* in place */
  CloseStream(settings);
  Free(settings);
  if (delivered != kFrames) return 1;

  printf("50 Hz: %.4f before, %.4f after\n", humBefore, Amplitude(tail, kFrames / 2, 50.0));
  printf("1000 Hz: %.4f before, %.4f after\n", toneBefore, Amplitude(tail, kFrames / 2, 1000.0));
  return 0;
}
