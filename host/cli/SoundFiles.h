// Audio files through libsndfile: a reader that opens anything libsndfile can read, a writer
// of float samples, and the choice of the output's format.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

class CSoundReader {
 public:
  // Throws CCommandError naming path when it cannot be opened or read as audio.
  explicit CSoundReader(const std::string& path);
  ~CSoundReader();
  CSoundReader(const CSoundReader&) = delete;
  CSoundReader& operator=(const CSoundReader&) = delete;

  int Channels() const { return info_.channels; }
  int SampleRate() const { return info_.samplerate; }
  int Format() const { return info_.format; }
  // Frames in the file as its header says (may be approximate for compressed formats).
  int64_t Frames() const { return info_.frames; }

  // Reads up to frames interleaved frames; fewer at the end of the file or on an error.
  int64_t Read(float* interleaved, int64_t frames);
  // Empty while reading went well, else what went wrong.
  std::string Error() const;

 private:
  std::string path_;
  SF_INFO info_{};
  SNDFILE* file_ = nullptr;
};

// Writes interleaved float samples to a descriptor it takes over (see COutputFile); integer
// formats clip samples beyond full scale instead of wrapping them.
class CSoundWriter {
 public:
  CSoundWriter(int descriptor, const std::string& path, int format, int channels, int sampleRate);
  ~CSoundWriter();
  CSoundWriter(const CSoundWriter&) = delete;
  CSoundWriter& operator=(const CSoundWriter&) = delete;

  // Writes frames interleaved frames. Throws CCommandError when short.
  void Write(const float* interleaved, int64_t frames);
  // Finishes the file (headers, encoder flush). Throws CCommandError on failure.
  void Close();

 private:
  std::string path_;
  SNDFILE* file_ = nullptr;
};

// How the output's samples are stored: as the input's, as 32-bit float, or as N-bit integers.
struct SampleFormatRequest {
  enum class Kind { FromInput, Float, Bits };
  Kind kind = Kind::FromInput;
  int bits = 0;
};

// The libsndfile format for writing path: the container from its extension, the sample format
// from the request (the input's own where the container holds it, else the nearest one it
// does). Throws CCommandError when there is none.
int ChooseOutputFormat(const std::string& path, int inputFormat, int channels, int sampleRate,
                       const SampleFormatRequest& request);

}  // namespace cli
