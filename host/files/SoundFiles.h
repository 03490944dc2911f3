// Audio files through libsndfile: a reader that opens anything libsndfile can read, a writer
// of float samples, and the choice of the output's format. The path "-" stands for standard
// input or output.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/files/IntegerConverter.h"

namespace cli {

// Whether path names standard input or output rather than a file.
inline bool IsStandardStream(const std::string& path) { return path == "-"; }

// The extension of path's file name, lowercased and without its dot; empty when it has none.
std::string ExtensionOf(const std::string& path);

// The strings, the broadcast extension and the speakers' layout that go from input to output
// where both hold them.
struct SoundMetadata {
  std::vector<std::pair<int, std::string>> strings;  // SF_STR_* and its text
  std::vector<int> channelMap;                       // SF_CHANNEL_MAP_* per channel, or none
  bool hasBroadcastInfo = false;
  SF_BROADCAST_INFO broadcastInfo{};
};

class CSoundReader {
 public:
  // Throws CCommandError naming path when it cannot be opened or read as audio. Name() is
  // shownAs where given: the INPUT a file holds a copy of.
  explicit CSoundReader(const std::string& path, const std::string& shownAs = "");
  ~CSoundReader();
  CSoundReader(const CSoundReader&) = delete;
  CSoundReader& operator=(const CSoundReader&) = delete;

  int Channels() const { return info_.channels; }
  int SampleRate() const { return info_.samplerate; }
  int Format() const { return info_.format; }
  // Frames in the file as its header says (may be approximate for compressed formats), or 0
  // when not known, as for a stream.
  int64_t Frames() const { return frames_; }
  bool LengthKnown() const { return lengthKnown_; }
  const std::string& Name() const { return name_; }
  SoundMetadata Metadata() const;

  // Reads up to frames interleaved frames; fewer at the end of the file or on an error.
  int64_t Read(float* interleaved, int64_t frames);
  // Goes to frame, for reading on from there; false where the file cannot seek (a stream).
  bool Seek(int64_t frame);
  // Empty while reading went well, else what went wrong.
  std::string Error() const;
  // Once the file has been read to its end: empty, or why it looks short or damaged (what
  // the decoder noted in its log, or fewer frames than the header promised).
  std::string Damage() const;

 private:
  std::string name_;
  SF_INFO info_{};
  int64_t frames_ = 0;
  bool lengthKnown_ = false;
  int64_t framesRead_ = 0;
  SNDFILE* file_ = nullptr;
};

struct WriteOptions {
  bool dither = false;  // TPDF dither where the output has 8 or 16 bits
  double quality = -1;  // 0 to 1 for lossy and FLAC outputs; below 0: the encoder's default
};

// Writes interleaved float samples to a descriptor it takes over (see COutputFile), or to
// standard output for the path "-". Integer PCM samples are converted by CIntegerConverter;
// other integer formats clip samples beyond full scale instead of wrapping them.
class CSoundWriter {
 public:
  CSoundWriter(int descriptor, const std::string& path, int format, int channels, int sampleRate,
               const WriteOptions& options = {});
  ~CSoundWriter();
  CSoundWriter(const CSoundWriter&) = delete;
  CSoundWriter& operator=(const CSoundWriter&) = delete;

  // Copies what the output's format holds of metadata; before the first Write.
  void SetMetadata(const SoundMetadata& metadata);
  // Writes frames interleaved frames. Throws CCommandError when short.
  void Write(const float* interleaved, int64_t frames);
  // Finishes the file (headers, encoder flush). Throws CCommandError on failure.
  void Close();
  // Samples clipped to full scale so far (counted for integer PCM outputs).
  int64_t ClippedSamples() const { return converter_ ? converter_->Clipped() : 0; }

 private:
  std::string path_;
  int channels_;
  SNDFILE* file_ = nullptr;
  std::unique_ptr<CIntegerConverter> converter_;
  std::vector<int32_t> integers_;
};

// How the output's samples are stored: as the input's, as 32-bit float, or as N-bit integers.
struct SampleFormatRequest {
  enum class Kind { FromInput, Float, Bits };
  Kind kind = Kind::FromInput;
  int bits = 0;
};

// The output's type, the extension that names its format in lower case without the dot:
// typeOption when given, else path's extension. Throws CUsageError for "-" without a type and
// CCommandError for a directory, a name without an extension and an unknown type.
std::string OutputType(const std::string& path, const std::string& typeOption);

// What the output's format is chosen from.
struct SoundShape {
  int format = 0;  // the input's libsndfile format
  int channels = 0;
  int sampleRate = 0;
  int64_t frames = -1;  // below 0 when not known
};

// The libsndfile format for writing path as type (see OutputType): the container, the sample
// format from the request (the input's own where the container holds it, else the nearest one
// it does; lossy inputs count as 16-bit). A WAV that may outgrow 4 GiB is RF64, which
// CSoundWriter lets fall back to plain WAV while it stays small. Throws CCommandError when
// there is none, or when the format is too small for the input or takes no quality.
int ChooseOutputFormat(const std::string& path, const std::string& type, const SoundShape& input,
                       const SampleFormatRequest& request, const WriteOptions& options = {});

// Whether a WAV of this many frames of the given sample format may pass the 4 GiB that its
// 32-bit sizes can count; an unknown length (frames below 0) may.
bool MayOutgrowFourGiB(int64_t frames, int channels, int subformat);

}  // namespace cli
