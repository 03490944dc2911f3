#include "host/files/SoundFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "host/CommandError.h"

namespace cli {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct Container {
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
    info.format = i;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info);
    if (info.extension != nullptr && extension == Lower(info.extension)) {
      out = {info.format & SF_FORMAT_TYPEMASK, 0};
      return true;
    }
  }
  return false;
}

bool IsLossy(int subformat) {
  return subformat == SF_FORMAT_VORBIS || subformat == SF_FORMAT_OPUS ||
         subformat == SF_FORMAT_MPEG_LAYER_I || subformat == SF_FORMAT_MPEG_LAYER_II ||
         subformat == SF_FORMAT_MPEG_LAYER_III;
}

// The bits of an integer PCM sample format, else 0.
int PcmBits(int subformat) {
  switch (subformat) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return 8;
    case SF_FORMAT_PCM_16:
      return 16;
    case SF_FORMAT_PCM_24:
      return 24;
    case SF_FORMAT_PCM_32:
      return 32;
    default:
      return 0;
  }
}

int BytesPerSample(int subformat) {
  switch (subformat) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
      return 1;
    case SF_FORMAT_PCM_24:
      return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 4;
    case SF_FORMAT_DOUBLE:
      return 8;
    default:
      return 2;
  }
}

// Types libsndfile writes to a pipe: those whose header needs no second visit.
bool WritesToPipe(const std::string& type) {
  for (const char* known :
       {"au", "snd", "raw", "flac", "ogg", "oga", "opus", "mp3", "paf", "ircam"}) {
    if (type == known) return true;
  }
  return false;
}

bool IsSeekable(int descriptor) { return lseek(descriptor, 0, SEEK_CUR) >= 0; }

// Containers whose sizes are 32-bit counts, beside WAV (which has RF64 to turn to).
bool HoldsAtMostFourGiB(int major) { return major == SF_FORMAT_AIFF || major == SF_FORMAT_AU; }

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
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
      return {inputSubformat, SF_FORMAT_PCM_24, SF_FORMAT_FLOAT, SF_FORMAT_PCM_16};
    case SF_FORMAT_ALAC_32:
      return {inputSubformat, SF_FORMAT_PCM_32, SF_FORMAT_FLOAT, SF_FORMAT_PCM_24};
    default:
      // Lossy input carries what 16 bits hold; its own encoding would only pass the check:
      // libsndfile accepts an MP3 WAV as a format but cannot write one.
      if (IsLossy(inputSubformat)) return {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_FLOAT};
      // Companded and ADPCM input: their own encoding where the container holds it.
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

bool IsIntegerSubformat(int subformat) {
  return subformat != SF_FORMAT_FLOAT && subformat != SF_FORMAT_DOUBLE && !IsLossy(subformat);
}

// What a decoder's log says of a damaged file: its first line that corrects the header.
std::string DamageInLog(SNDFILE* file) {
  char log[16384] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
  const std::string text = log;
  // A WAV written to a pipe (by ffmpeg, say) leaves its sizes open as 0xFFFFFFFF: it holds
  // as much as there is.
  if (text.find("data : 4294967295") != std::string::npos) return "";
  // A data chunk of an odd length without its pad byte at the end of the file (as sox writes
  // 8- and 24-bit mono) still holds every sample.
  std::size_t found = text.find("should be");
  while (found != std::string::npos &&
         text.compare(found, 30, "should be an even number of by") == 0) {
    found = text.find("should be", found + 1);
  }
  if (found == std::string::npos) return "";
  const std::size_t begin = text.rfind('\n', found) + 1;  // npos + 1 is 0
  std::string line = text.substr(begin, text.find('\n', found) - begin);
  std::string plain;
  for (char c : line) {
    if (c != ' ' || (!plain.empty() && plain.back() != ' ')) plain += c;
  }
  return plain;
}

// Why a write through libsndfile failed, errno cleared before it: the system's reason where the
// disk failed, which libsndfile words as its own ("System error : ...") or, for a FLAC encoder
// whose first write fails, as a failure of its initialisation.
std::string WriteFailure(SNDFILE* file) {
  const int reason = errno;
  const bool disk = reason == ENOSPC || reason == EDQUOT || reason == EFBIG || reason == EIO;
  return disk ? std::strerror(reason) : sf_strerror(file);
}

}  // namespace

std::string ExtensionOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot + 1));
}

CSoundReader::CSoundReader(const std::string& path, const std::string& shownAs)
    : name_(!shownAs.empty()         ? shownAs
            : IsStandardStream(path) ? "standard input"
                                     : path) {
  int descriptor = STDIN_FILENO;
  if (!IsStandardStream(path)) {
    descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw CCommandError(path + ": " + std::strerror(errno));
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
      close(descriptor);
      throw CCommandError(path + ": is a directory");
    }
  }
  // Asked first: a failed open closes the descriptor.
  const bool seekable = IsSeekable(descriptor);
  file_ = sf_open_fd(descriptor, SFM_READ, &info_, IsStandardStream(path) ? SF_FALSE : SF_TRUE);
  if (file_ == nullptr) {
    // libsndfile 1.2.0 loses the bytes it read to tell a piped FLAC's format.
    const char* pipeHint = seekable ? ""
                                    : "; from a pipe it reads WAV, AIFF, AU, Ogg, "
                                      "Opus and MP3, not FLAC: redirect a file "
                                      "instead (< FILE)";
    throw CCommandError(name_ + ": not an audio file this program can read (" +
                        sf_strerror(nullptr) + ")" + pipeHint);
  }
  if (info_.channels < 1 || info_.samplerate < 1) {
    sf_close(file_);
    throw CCommandError(name_ + ": the file holds no channels or no sample rate");
  }
  // libsndfile 1.2.0 opens a piped CAF and then reads no sample of it.
  if (!seekable && (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_CAF) {
    sf_close(file_);
    throw CCommandError(name_ +
                        ": CAF cannot be read from a pipe: redirect a file instead (< FILE)");
  }
  // Read from a pipe, a header may stand for "as long as the stream lasts".
  lengthKnown_ = seekable && info_.frames != SF_COUNT_MAX && info_.frames >= 0;
  frames_ = lengthKnown_ ? info_.frames : 0;
}

CSoundReader::~CSoundReader() {
  if (file_ != nullptr) sf_close(file_);
}

SoundMetadata CSoundReader::Metadata() const {
  SoundMetadata metadata;
  for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind) {
    if (const char* text = sf_get_string(file_, kind)) metadata.strings.emplace_back(kind, text);
  }
  metadata.channelMap.resize(static_cast<std::size_t>(info_.channels));
  if (sf_command(file_, SFC_GET_CHANNEL_MAP_INFO, metadata.channelMap.data(),
                 static_cast<int>(sizeof(int) * metadata.channelMap.size())) != SF_TRUE) {
    metadata.channelMap.clear();
  }
  metadata.hasBroadcastInfo = sf_command(file_, SFC_GET_BROADCAST_INFO, &metadata.broadcastInfo,
                                         sizeof metadata.broadcastInfo) == SF_TRUE;
  return metadata;
}

bool CSoundReader::Seek(int64_t frame) {
  if (!info_.seekable || sf_seek(file_, frame, SEEK_SET) != frame) return false;
  framesRead_ = frame;
  return true;
}

int64_t CSoundReader::Read(float* interleaved, int64_t frames) {
  const int64_t read = sf_readf_float(file_, interleaved, frames);
  if (read > 0) framesRead_ += read;
  return read;
}

std::string CSoundReader::Error() const {
  return sf_error(file_) == SF_ERR_NO_ERROR ? std::string() : sf_strerror(file_);
}

std::string CSoundReader::Damage() const {
  const std::string logged = DamageInLog(file_);
  if (!logged.empty()) return "the header does not match the file (" + logged + ")";
  // Compressed formats give their length as an estimate.
  if (lengthKnown_ && !IsLossy(info_.format & SF_FORMAT_SUBMASK) && framesRead_ < frames_) {
    return "premature end of file: " + std::to_string(framesRead_) + " of " +
           std::to_string(frames_) + " frames";
  }
  return "";
}

CSoundWriter::CSoundWriter(int descriptor, const std::string& path, int format, int channels,
                           int sampleRate, const WriteOptions& options)
    : path_(IsStandardStream(path) ? "standard output" : path), channels_(channels) {
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  // Standard output through a descriptor of libsndfile's own, which it closes (it may close
  // the one it is given even when asked not to): the program's own stays open, to be closed
  // and checked at its end.
  if (IsStandardStream(path)) descriptor = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) throw CCommandError("cannot write " + path_ + ": " + std::strerror(errno));
  errno = 0;
  file_ = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
  if (file_ == nullptr) {
    const std::string reason = WriteFailure(nullptr);
    close(descriptor);
    throw CCommandError("cannot write " + path_ + ": " + reason);
  }
  const int subformat = format & SF_FORMAT_SUBMASK;
  if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64) {
    sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  }
  if (options.quality >= 0) {
    double value = options.quality;
    // For FLAC, lossless, the best is the least work: quality 1 is compression level 0.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
      value = 1.0 - value;
      sf_command(file_, SFC_SET_COMPRESSION_LEVEL, &value, sizeof value);
    } else {
      sf_command(file_, SFC_SET_VBR_ENCODING_QUALITY, &value, sizeof value);
    }
  }
  if (const int bits = PcmBits(subformat)) {
    converter_ = std::make_unique<CIntegerConverter>(bits, options.dither && bits <= 16);
  } else if (IsIntegerSubformat(subformat)) {
    // Companded and ADPCM formats: libsndfile converts, clipping rather than wrapping.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  }
}

CSoundWriter::~CSoundWriter() {
  if (file_ != nullptr) sf_close(file_);
}

void CSoundWriter::SetMetadata(const SoundMetadata& metadata) {
  // Each only where the format holds it; libsndfile refuses the rest.
  for (const auto& [kind, text] : metadata.strings) sf_set_string(file_, kind, text.c_str());
  if (!metadata.channelMap.empty()) {
    std::vector<int> map = metadata.channelMap;
    sf_command(file_, SFC_SET_CHANNEL_MAP_INFO, map.data(),
               static_cast<int>(sizeof(int) * map.size()));
  }
  if (metadata.hasBroadcastInfo) {
    SF_BROADCAST_INFO info = metadata.broadcastInfo;
    sf_command(file_, SFC_SET_BROADCAST_INFO, &info, sizeof info);
  }
}

void CSoundWriter::Write(const float* interleaved, int64_t frames) {
  errno = 0;
  sf_count_t written;
  if (converter_) {
    const auto count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_);
    if (integers_.size() < count) integers_.resize(count);
    converter_->Convert(interleaved, integers_.data(), count);
    written = sf_writef_int(file_, integers_.data(), frames);
  } else {
    written = sf_writef_float(file_, interleaved, frames);
  }
  if (written != frames) {
    throw CCommandError("cannot write " + path_ + ": " + WriteFailure(file_));
  }
}

void CSoundWriter::Close() {
  SNDFILE* file = file_;
  file_ = nullptr;
  const int error = sf_error(file);
  const int closed = sf_close(file);
  if (error != SF_ERR_NO_ERROR || closed != 0) {
    throw CCommandError("cannot write " + path_ + ": " + sf_error_number(error ? error : closed));
  }
}

std::string OutputType(const std::string& path, const std::string& typeOption) {
  Container container{};
  std::string type = Lower(typeOption);
  if (type.empty()) {
    if (IsStandardStream(path)) {
      throw CUsageError(
          "standard output (-) has no name to tell its format: add --type EXT, "
          "such as --type flac");
    }
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      throw CCommandError(path + ": is a directory");
    }
    type = ExtensionOf(path);
    if (type.empty()) {
      throw CCommandError(path +
                          ": no extension tells the output's format (name it as "
                          "out.wav or out.flac, or give --type EXT)");
    }
  }
  if (!KnownContainer(type, container)) {
    throw CCommandError(path + ": unknown output format '." + type +
                        "' (use a type such as wav, flac, aiff or ogg)");
  }
  if (IsStandardStream(path) && !IsSeekable(STDOUT_FILENO) && !WritesToPipe(type)) {
    throw CUsageError("libsndfile cannot write ." + type +
                      " to a pipe (its header is finished once the length is known); these "
                      "types can be: au, flac, ogg, opus, mp3, raw");
  }
  return type;
}

bool MayOutgrowFourGiB(int64_t frames, int channels, int subformat) {
  if (frames < 0) return true;
  // Room for the headers and metadata, and for an estimated length that falls short.
  constexpr int64_t kLimit = (int64_t{1} << 32) - (int64_t{64} << 20);
  const int64_t bytesPerFrame = int64_t{channels} * BytesPerSample(subformat);
  return frames > kLimit / bytesPerFrame;
}

int ChooseOutputFormat(const std::string& path, const std::string& type, const SoundShape& input,
                       const SampleFormatRequest& request, const WriteOptions& options) {
  Container container{};
  if (!KnownContainer(type, container)) {
    throw CCommandError(path + ": unknown output format '." + type + "'");
  }
  const bool takesQuality = container.codec != 0 || container.major == SF_FORMAT_FLAC;
  if (options.quality >= 0 && !takesQuality) {
    throw CCommandError(path + ": the ." + type +
                        " format is not compressed; --quality applies to flac, ogg, opus and mp3");
  }
  std::vector<int> candidates;
  if (container.codec != 0) {
    if (request.kind != SampleFormatRequest::Kind::FromInput) {
      throw CCommandError(path + ": the ." + type +
                          " format is compressed; --float and --bits do not apply");
    }
    candidates = {container.codec};
  } else if (request.kind == SampleFormatRequest::Kind::Float) {
    candidates = {SF_FORMAT_FLOAT};
  } else if (request.kind == SampleFormatRequest::Kind::Bits) {
    switch (request.bits) {
      case 8:
        candidates = {SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8};
        break;
      case 16:
        candidates = {SF_FORMAT_PCM_16};
        break;
      case 24:
        candidates = {SF_FORMAT_PCM_24};
        break;
      default:
        candidates = {SF_FORMAT_PCM_32};
        break;
    }
  } else {
    candidates = PreferredSubformats(input.format & SF_FORMAT_SUBMASK);
  }
  // A WAV input with the extensible header (as ffmpeg writes one of more than two channels)
  // gives a WAV output with it: that header alone holds the speakers' layout.
  const int major =
      container.major == SF_FORMAT_WAV && (input.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAVEX
          ? SF_FORMAT_WAVEX
          : container.major;
  for (int subformat : candidates) {
    SF_INFO info{};
    info.format = major | subformat;
    info.channels = input.channels;
    info.samplerate = input.sampleRate;
    if (!sf_format_check(&info)) continue;
    const bool large = MayOutgrowFourGiB(input.frames, input.channels, subformat);
    if (container.major == SF_FORMAT_WAV && large) {
      return SF_FORMAT_RF64 | subformat;
    }
    // A stream, which cannot go back to fill in sizes, says "unknown" instead.
    const bool toPipe = IsStandardStream(path) && !IsSeekable(STDOUT_FILENO);
    if (HoldsAtMostFourGiB(container.major) && large && input.frames >= 0 && !toPipe) {
      throw CCommandError(path + ": the ." + type +
                          " format holds at most 4 GiB, too little for this output; use .wav "
                          "(RF64 beyond 4 GiB), .w64 or .caf");
    }
    return info.format;
  }
  if (request.kind == SampleFormatRequest::Kind::FromInput) {
    throw CCommandError(path + ": the ." + type + " format cannot hold " +
                        std::to_string(input.channels) + " channels at " +
                        std::to_string(input.sampleRate) + " Hz in any sample format");
  }
  throw CCommandError(path + ": the ." + type + " format cannot hold " + RequestName(request));
}

}  // namespace cli
