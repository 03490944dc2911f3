// The report of a batch: one row per input, appended to a file that several processes may
// write at once (the tasks of a job array on one shared folder). Each row is one write under
// an exclusive lock on the file, so rows never interleave or get lost, and the CSV header is
// written once, by whoever finds the file empty.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "host/audio/FileProcessor.h"

namespace cli {

struct ReportRow {
  enum class Status { Written, Skipped, Failed };

  std::string input;
  std::string output;
  Status status = Status::Written;
  std::string reason;                  // why it failed or was skipped
  std::optional<FileOutcome> outcome;  // for a written input
  double seconds = 0;                  // taken to process it
};

class CBatchReport {
 public:
  enum class Format { Csv, JsonLines };

  // Opens path for appending, made when missing. Its format is JSON Lines for a name ending in
  // .jsonl and CSV for one ending in .csv (in any letter case); another name is a CUsageError.
  // Throws CCommandError when the file cannot be opened.
  explicit CBatchReport(const std::string& path);
  ~CBatchReport();
  CBatchReport(const CBatchReport&) = delete;
  CBatchReport& operator=(const CBatchReport&) = delete;

  // Appends row; may be called from several threads at once. Throws CCommandError when the
  // file cannot take it, leaving the file as it was.
  void Append(const ReportRow& row);

  // The row as a line of the format, and the CSV header line.
  static std::string Line(const ReportRow& row, Format format);
  static std::string CsvHeader();

 private:
  std::string path_;
  Format format_;
  int descriptor_ = -1;
  // A lock on the file is held by the open file, which the threads share: they take turns here.
  std::mutex mutex_;
};

}  // namespace cli
