#include "host/audio/BatchReport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/CommandError.h"
#include "host/files/SoundFiles.h"

namespace cli {

namespace {

const char* StatusName(ReportRow::Status status) {
  switch (status) {
    case ReportRow::Status::Written:
      return "written";
    case ReportRow::Status::Skipped:
      return "skipped";
    case ReportRow::Status::Failed:
      break;
  }
  return "failed";
}

// The program never changes the C locale, so the decimal point is a full stop.
std::string Number(double value, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The notches as the options write them, "F:W" or "F:W@C", separated by spaces.
std::string NotchesText(const std::vector<Notch>& notches) {
  std::string text;
  for (const Notch& notch : notches) {
    if (!text.empty()) text += ' ';
    text += Number(notch.center, "%.10g") + ":" + Number(notch.width, "%.10g") +
            notch.channels.Suffix();
  }
  return text;
}

// A field quoted where it holds a separator, a quote or a line break, as RFC 4180 says.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// The row's fields in the header's order: the text of a CSV field, and in JSON a string or a
// number, null when empty (what a skipped or failed input does not have). Their names are the
// CSV header's.
struct Field {
  const char* name;
  std::string text;
  bool quoted;  // a string in JSON
};

std::vector<Field> FieldsOf(const ReportRow& row) {
  std::vector<Field> fields = {{"input", row.input, true},
                               {"output", row.output, true},
                               {"status", StatusName(row.status), true},
                               {"reason", row.reason, true}};
  const auto number = [&](const char* name, const std::string& text) {
    fields.push_back({name, row.outcome ? text : "", false});
  };
  const FileOutcome none;
  const FileOutcome& outcome = row.outcome ? *row.outcome : none;
  number("frames", std::to_string(outcome.frames));
  number("sample_rate", std::to_string(outcome.sampleRate));
  number("channels", std::to_string(outcome.channels));
  const bool tried = row.status != ReportRow::Status::Skipped;
  fields.push_back({"seconds", tried ? Number(row.seconds, "%.6f") : "", false});
  fields.push_back({"notches", row.outcome ? NotchesText(outcome.notches) : "", true});
  fields.push_back({"cancelled", outcome.cancelled, true});
  // An infinite sample has no number in JSON: the peak is left empty.
  const auto peak = [&](const char* name, float value) {
    number(name, std::isfinite(value) ? Number(value, "%.6g") : "");
  };
  peak("peak_before", outcome.peakBefore);
  peak("peak_after", outcome.peakAfter);
  number("clipped_samples", std::to_string(outcome.clipped));
  return fields;
}

}  // namespace

std::string CBatchReport::CsvHeader() {
  std::string header;
  for (const Field& field : FieldsOf(ReportRow{})) {
    header += (header.empty() ? "" : ",") + std::string(field.name);
  }
  return header + "\n";
}

std::string CBatchReport::Line(const ReportRow& row, Format format) {
  std::string line;
  for (const Field& field : FieldsOf(row)) {
    if (format == Format::Csv) {
      line += (line.empty() ? "" : ",") + CsvField(field.text);
      continue;
    }
    line += std::string(line.empty() ? "{" : ",") + JsonString(field.name) + ":" +
            (field.text.empty() ? "null"
             : field.quoted     ? JsonString(field.text)
                                : field.text);
  }
  return line + (format == Format::Csv ? "\n" : "}\n");
}

CBatchReport::CBatchReport(const std::string& path) : path_(path) {
  const std::string extension = ExtensionOf(path);
  if (extension == "jsonl") {
    format_ = Format::JsonLines;
  } else if (extension == "csv") {
    format_ = Format::Csv;
  } else {
    throw CUsageError("--report writes CSV or JSON Lines: name " + path +
                      " as FILE.csv or FILE.jsonl");
  }
  descriptor_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor_ < 0) throw CCommandError("cannot write " + path + ": " + std::strerror(errno));
}

CBatchReport::~CBatchReport() { close(descriptor_); }

void CBatchReport::Append(const ReportRow& row) {
  std::string text = Line(row, format_);
  std::lock_guard<std::mutex> turn(mutex_);
  while (flock(descriptor_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      throw CCommandError("cannot lock " + path_ + ": " + std::strerror(errno));
    }
  }
  struct stat status {};
  int error = fstat(descriptor_, &status) == 0 ? 0 : errno;
  if (error == 0 && format_ == Format::Csv && status.st_size == 0) text = CsvHeader() + text;
  ssize_t written = -1;
  while (error == 0) {
    written = write(descriptor_, text.data(), text.size());
    if (written >= 0 || errno != EINTR) break;
  }
  if (error == 0 && written != static_cast<ssize_t>(text.size())) {
    error = written < 0 ? errno : ENOSPC;
    // A part of a row would join the next one: the file is cut back to its last whole row.
    if (written > 0) (void)!ftruncate(descriptor_, status.st_size);
  }
  flock(descriptor_, LOCK_UN);
  if (error != 0) throw CCommandError("cannot write " + path_ + ": " + std::strerror(error));
}

}  // namespace cli
