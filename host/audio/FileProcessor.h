// One audio file through the plug-in, as a host runs a stream: SetStreamCallBack, OpenStream,
// then ProcessStream on one fixed buffer again and again, the callback pulling the input file
// into each block, every call's delivered frames written out. Memory does not grow with the
// file's length.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/BandRejectEffect.h"
#include "host/audio/NotchBank.h"
#include "host/audio/Progress.h"
#include "host/files/SoundFiles.h"

namespace cli {

// The filter handles this many channels (this program's own copy of the filter's rule; the
// loaded library does not tell it); a file with more is refused rather than passed partly
// unfiltered.
constexpr int kMaxChannels = CEffectBWBandReject::kMaxChannels;

// The last component of path, trailing slashes aside.
std::string FileNameOf(const std::string& path);

// A mains hum to subtract (--cancel): near mains Hz, harmonics 1 to harmonics, in channels.
struct HumToCancel {
  double mains = 0.0;  // 0: none
  int harmonics = 0;
  CChannelSet channels;
};

struct FileTask {
  std::string input;   // "-": standard input
  std::string output;  // "-": standard output
  std::string type;    // the output's format, as OutputType gives it
  SampleFormatRequest sampleFormat;
  WriteOptions write;
  // Notches for this file only, after the options' (the interference --auto found in it).
  std::vector<Notch> found;
  // With --auto --cancel: the mains hum found in this file, subtracted rather than notched.
  HumToCancel hum;
  // Where INPUT, a pipe, was kept whole to be read again (--auto); empty: INPUT itself.
  std::string spool;
};

// Where a file is read and written.
enum class FileIo {
  // On two threads of its own, beside the one running the stream, so that decoding, filtering
  // and encoding overlap: for a file processed alone.
  Overlapped,
  // On the thread running the stream: for files processed in parallel, where the other files
  // keep the processors busy and hand-overs between threads would only cost time.
  Inline,
};

// What was done to a file that was written.
struct FileOutcome {
  int64_t frames = 0;
  int sampleRate = 0;
  int channels = 0;
  std::vector<Notch> notches;  // the bank it went through, in order
  std::string cancelled;       // with --cancel, what was subtracted (as said on standard error)
  float peakBefore = 0;        // the largest magnitude of a sample read, full scale 1
  float peakAfter = 0;         // of a sample filtered, before any clipping to full scale
  int64_t clipped = 0;         // samples clipped to full scale in the output
};

// Filters task.input into task.output through the bank banks makes for its sample rate, reading,
// converting and writing the file once however many notches it has. A file output appears only
// when complete. Warnings (clipped samples, a damaged input) go through progress. Stops early,
// with an error, once stop is set. Throws CCommandError with a one-line message on any failure.
FileOutcome ProcessFile(const CNotchBankMaker& banks, const FileTask& task, FileIo io,
                        CProgress& progress, const std::atomic<bool>& stop);

}  // namespace cli
