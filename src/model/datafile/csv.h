#pragma once
// Comma-separated values as RFC 4180 writes them: fields separated by commas, records
// by CR LF (a bare LF is taken too), a field that holds a comma, a quote or a line
// break enclosed in double quotes with each quote inside doubled. What spreadsheets
// export reads back as they meant it; what we write every one of them reads.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

using CsvRecord = std::vector<std::string>;

enum class CsvStatus {
  Ok,
  UnclosedQuote,     // a quoted field runs to the end of the text
  TextAfterQuote,    // a closing quote followed by something other than a comma or line end
  QuoteInBareField,  // a quote inside a field that does not start with one
};

struct CsvTable {
  CsvStatus status = CsvStatus::Ok;
  size_t errorLine = 0;  // 1-based line of the text where the error is (status not Ok)
  std::vector<CsvRecord> records;
  // The 1-based line of the text each record starts on (a quoted line break makes a
  // record span lines).
  std::vector<size_t> lines;
};

// The records of text. A UTF-8 byte order mark at the start is skipped; a line end
// after the last record adds no record, and neither do empty lines (a record of one
// empty field is written as "" to be kept).
CsvTable ParseCsv(std::string_view text);

// What a status means, for a message: "a quoted field is not closed", ...
std::string_view CsvStatusText(CsvStatus status);

// One field as it is written: enclosed in quotes when it holds a comma, a quote, CR or
// LF; else as it is.
std::string CsvField(std::string_view field);
// A whole record with its CR LF (a record of one empty field as "", so that it is not
// read as an empty line).
std::string CsvLine(const CsvRecord& record);

}  // namespace korv
