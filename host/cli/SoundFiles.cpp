/*
 * Reads and writes audio files through libsndfile as interleaved float frames, and chooses the
 * format of an output file. ChooseOutputFormat combines the output's extension, the input's format
 * and the user's request into the format code that CSoundWriter takes along with an already open
 * descriptor. Reader and writer each own their libsndfile handle. Failures to open, choose or
 * write are thrown as CCommandError with the path, while a read failure has to be asked for
 * through Error. A writer is to be finished with Close, since its destructor drops any error.
 */
#include "host/cli/SoundFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "host/cli/CommandError.h"

namespace cli {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Only a dot after the last slash counts: takes.v1/noise has no extension, while
// takes.v1/Song.FLAC gives flac. A name ending in a dot gives an empty one too.
std::string ExtensionOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot + 1));
}

struct Container {
  // The container's type bits, to be combined with a sample format by a bitwise or.
  int major;
  int codec;  // the one sample format of a compressed container, else 0
};

// Extensions libsndfile's own table does not list, or lists for another container.
bool KnownContainer(const std::string& extension, Container& out) {
  static const struct {
    const char* extension;
    Container container;
  } kExtra[] = {
      {"wav", {SF_FORMAT_WAV, 0}},
      {"aif", {SF_FORMAT_AIFF, 0}},
      {"aiff", {SF_FORMAT_AIFF, 0}},
      {"aifc", {SF_FORMAT_AIFF, 0}},
      {"snd", {SF_FORMAT_AU, 0}},
      {"ogg", {SF_FORMAT_OGG, SF_FORMAT_VORBIS}},
      {"oga", {SF_FORMAT_OGG, SF_FORMAT_VORBIS}},
      {"opus", {SF_FORMAT_OGG, SF_FORMAT_OPUS}},
      {"mp3", {SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III}},
  };
  // This table is searched before libsndfile's list, so its entries win where both know an
  // extension.
  for (const auto& entry : kExtra) {
    if (extension == entry.extension) {
      out = entry.container;
      return true;
    }
  }
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    // The field goes in as an index into the list and comes back as the format code, which is why
    // it is set anew for each round.
    info.format = i;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info);
    if (info.extension != nullptr && extension == Lower(info.extension)) {
      // Codec 0 leaves the sample format to ChooseOutputFormat.
      out = {info.format & SF_FORMAT_TYPEMASK, 0};
      return true;
    }
  }
  return false;
}

// Lists the sample formats to try for an input, best first: its own, then the substitutes. For
// 32-bit integer input, a container that refuses both 32-bit integers and floats gets 24 bits, and
// 16 only if that is refused as well.
std::vector<int> PreferredSubformats(int inputSubformat) {
  switch (inputSubformat) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return {SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16};
    case SF_FORMAT_PCM_16:
      return {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_FLOAT};
    case SF_FORMAT_PCM_24:
      return {SF_FORMAT_PCM_24, SF_FORMAT_PCM_32, SF_FORMAT_FLOAT, SF_FORMAT_PCM_16};
    case SF_FORMAT_PCM_32:
      return {SF_FORMAT_PCM_32, SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16};
    case SF_FORMAT_FLOAT:
      return {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16};
    case SF_FORMAT_DOUBLE:
      return {SF_FORMAT_DOUBLE, SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16};
    default:  // companded, ADPCM and lossy input: 16 bits is what they carry
      return {inputSubformat, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_FLOAT};
  }
}

const char* RequestName(const SampleFormatRequest& request) {
  if (request.kind == SampleFormatRequest::Kind::Float) return "32-bit float samples";
  switch (request.bits) {
    case 8:
      return "8-bit samples";
    case 16:
      return "16-bit samples";
    case 24:
      return "24-bit samples";
    default:
      return "32-bit integer samples";
  }
}

// Everything but the float formats and the three lossy codecs counts as integer, so companded and
// ADPCM output is clipped too.
bool IsIntegerSubformat(int subformat) {
  return subformat != SF_FORMAT_FLOAT && subformat != SF_FORMAT_DOUBLE &&
         subformat != SF_FORMAT_VORBIS && subformat != SF_FORMAT_OPUS &&
         subformat != SF_FORMAT_MPEG_LAYER_III;
}

}  // namespace

CSoundReader::CSoundReader(const std::string& path) : path_(path) {
  // Opening the file here rather than in libsndfile gives the system's own reason for a failure. A
  // directory opens for reading without error, hence the separate test.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw CCommandError(path + ": " + std::strerror(errno));
  struct stat status {};
  if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(descriptor);
    throw CCommandError(path + ": is a directory");
  }
  // SF_TRUE hands the descriptor to the handle, so sf_close closes both.
  file_ = sf_open_fd(descriptor, SFM_READ, &info_, SF_TRUE);
  if (file_ == nullptr) {
    // Without a handle, sf_strerror takes null and tells why the last open failed.
    throw CCommandError(path + ": not an audio file this program can read (" +
                        sf_strerror(nullptr) + ")");
  }
  if (info_.channels < 1 || info_.samplerate < 1) {
    // The destructor does not run when a constructor throws, so the handle has to be closed here.
    sf_close(file_);
    throw CCommandError(path + ": the file holds no channels or no sample rate");
  }
}

CSoundReader::~CSoundReader() {
  if (file_ != nullptr) sf_close(file_);
}

// Counts are in frames, not samples: 1024 stereo frames need room for 2048 floats. A short count
// may mean the end of the file or a failure, which Error tells apart.
int64_t CSoundReader::Read(float* interleaved, int64_t frames) {
  return sf_readf_float(file_, interleaved, frames);
}

// An empty string means that no error has occurred.
std::string CSoundReader::Error() const {
  return sf_error(file_) == SF_ERR_NO_ERROR ? std::string() : sf_strerror(file_);
}

CSoundWriter::CSoundWriter(int descriptor, const std::string& path, int format, int channels,
                           int sampleRate)
    : path_(path) {
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  file_ = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
  if (file_ == nullptr) {
    close(descriptor);
    throw CCommandError("cannot write " + path + ": " + sf_strerror(nullptr));
  }
  // Clipping also makes libsndfile scale by the same factor both ways, so integer samples
  // that pass unchanged come back bit for bit.
  if (IsIntegerSubformat(format & SF_FORMAT_SUBMASK)) {
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  }
}

CSoundWriter::~CSoundWriter() {
  // Reached with an open handle when Close was not called, for example while an exception passes
  // through.
  if (file_ != nullptr) sf_close(file_);
}

void CSoundWriter::Write(const float* interleaved, int64_t frames) {
  // Fewer frames written than given counts as a failure.
  if (sf_writef_float(file_, interleaved, frames) != frames) {
    throw CCommandError("cannot write " + path_ + ": " + sf_strerror(file_));
  }
}

void CSoundWriter::Close() {
  SNDFILE* file = file_;
  // Cleared before anything can throw, so the destructor does not close the handle a second time.
  // No Write may follow.
  file_ = nullptr;
  // The pending error must be read before sf_close ends the handle; the message is then made from
  // the number alone. An earlier error takes precedence over one from closing.
  const int error = sf_error(file);
  const int closed = sf_close(file);
  if (error != SF_ERR_NO_ERROR || closed != 0) {
    throw CCommandError("cannot write " + path_ + ": " + sf_error_number(error ? error : closed));
  }
}

// Builds a list of sample formats from the request and returns the first one libsndfile accepts in
// this container at the given channels and rate.
int ChooseOutputFormat(const std::string& path, int inputFormat, int channels, int sampleRate,
                       const SampleFormatRequest& request) {
  const std::string extension = ExtensionOf(path);
  Container container{};
  if (extension.empty() || !KnownContainer(extension, container)) {
    throw CCommandError(path + ": unknown output format '." + extension +
                        "' (use an extension such as .wav, .flac, .aiff or .ogg)");
  }
  std::vector<int> candidates;
  if (container.codec != 0) {
    // A container with a fixed codec leaves no sample format to choose, so an explicit request is
    // refused rather than ignored.
    if (request.kind != SampleFormatRequest::Kind::FromInput) {
      throw CCommandError(path + ": the ." + extension +
                          " format is compressed; --float and --bits do not apply");
    }
    candidates = {container.codec};
  } else if (request.kind == SampleFormatRequest::Kind::Float) {
    candidates = {SF_FORMAT_FLOAT};
  } else if (request.kind == SampleFormatRequest::Kind::Bits) {
    switch (request.bits) {
      case 8:
        // Containers differ in the sign of 8-bit samples: WAV refuses the signed form, so the loop
        // below goes on to the unsigned one.
        candidates = {SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8};
        break;
      case 16:
        candidates = {SF_FORMAT_PCM_16};
        break;
      case 24:
        candidates = {SF_FORMAT_PCM_24};
        break;
      // Any other bit count is taken as 32, as in RequestName.
      default:
        candidates = {SF_FORMAT_PCM_32};
        break;
    }
  } else {
    candidates = PreferredSubformats(inputFormat & SF_FORMAT_SUBMASK);
  }
  for (int subformat : candidates) {
    SF_INFO info{};
    info.format = container.major | subformat;
    info.channels = channels;
    info.samplerate = sampleRate;
    // For 16-bit input the order is 16, 24, then float, so a container that takes 16 bits keeps
    // the input's format.
    if (sf_format_check(&info)) return info.format;
  }
  if (request.kind == SampleFormatRequest::Kind::FromInput) {
    throw CCommandError(path + ": the ." + extension + " format cannot hold " +
                        std::to_string(channels) + " channels at " + std::to_string(sampleRate) +
                        " Hz in any sample format");
  }
  // An explicit request has no substitutes: a container without float samples fails here under
  // --float instead of getting integers.
  throw CCommandError(path + ": the ." + extension + " format cannot hold " + RequestName(request));
}

}  // namespace cli
