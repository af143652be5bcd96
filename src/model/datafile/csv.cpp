/*
 * Turns comma-separated text into records and fields back into such text. The parser makes one
 * pass with a single index and a line counter that moves at each LF, and stops at the first
 * malformed field. The writing side quotes just the fields that need it, so that parsing a written
 * line gives the same fields back.
 */
#include "model/datafile/csv.h"

namespace korv {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct StatusText {
  CsvStatus status;
  std::string_view text;
};
constexpr StatusText kStatusTexts[] = {
    {CsvStatus::Ok, "ok"},
    {CsvStatus::UnclosedQuote, "a quoted field is not closed"},
    {CsvStatus::TextAfterQuote, "text after the closing quote of a field"},
    {CsvStatus::QuoteInBareField, "a quote inside a field that is not quoted"},
};

}  // namespace

std::string_view CsvStatusText(CsvStatus status) {
  for (const StatusText& row : kStatusTexts)
    if (row.status == status) return row.text;
  return "?";
}

CsvTable ParseCsv(std::string_view text) {
  CsvTable table;
  // A text shorter than the mark is fine here, since substr clamps its length.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  size_t line = 1;
  size_t i = 0;
  // Records finished before the error stay in the table and the one in progress is dropped, so
  // status has to be looked at before records.
  auto fail = [&](CsvStatus status, size_t at) {
    table.status = status;
    table.errorLine = at;
    return table;
  };
  while (i < text.size()) {
    // An empty line is no record.
    if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      i += text[i] == '\r' ? 2 : 1;
      ++line;
      continue;
    }
    CsvRecord record;
    const size_t startLine = line;
    for (;;) {
      std::string field;
      if (i < text.size() && text[i] == '"') {
        // Kept because an unclosed quote swallows the rest of the text; the error then points at
        // the opening quote, not at the last line.
        const size_t quoteLine = line;
        ++i;
        for (;;) {
          if (i >= text.size()) return fail(CsvStatus::UnclosedQuote, quoteLine);
          const char c = text[i++];
          if (c == '"') {
            // A doubled quote is one quote of data: "a""b" reads as a"b.
            if (i < text.size() && text[i] == '"') {
              field += '"';
              ++i;
              continue;
            }
            break;
          }
          if (c == '\n') ++line;
          field += c;
        }
        // Even a space between the closing quote and the comma is refused.
        if (i < text.size() && text[i] != ',' && text[i] != '\n' &&
            !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') && !(text[i] == '\r' && i + 1 == text.size()))
          return fail(CsvStatus::TextAfterQuote, line);
      } else {
        // A CR ends the field only before LF or at the end of the text; elsewhere it is data.
        while (i < text.size() && text[i] != ',' && text[i] != '\n' &&
               !(text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n'))) {
          if (text[i] == '"') return fail(CsvStatus::QuoteInBareField, line);
          field += text[i++];
        }
      }
      record.push_back(std::move(field));
      // A comma promises another field even at the end of the text, so "a," gives two fields, the
      // second empty.
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      break;
    }
    // The record's line end, if any.
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') {
      ++i;
      ++line;
    }
    table.records.push_back(std::move(record));
    table.lines.push_back(startLine);
  }
  return table;
}

std::string CsvField(std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
  std::string out = "\"";
  for (char c : field) {
    // Doubles each inner quote: a"b is written as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string CsvLine(const CsvRecord& record) {
  if (record.size() == 1 && record[0].empty()) return "\"\"\r\n";
  std::string out;
  for (size_t i = 0; i < record.size(); ++i) {
    if (i > 0) out += ',';
    out += CsvField(record[i]);
  }
  out += "\r\n";
  return out;
}

}  // namespace korv
