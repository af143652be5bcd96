// The plan and log files as comma-separated values: what spreadsheets write reads back
// field by field, and what the batch writes reads back unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/datafile/csv.h"

namespace korv {
namespace {

using Records = std::vector<CsvRecord>;

// The lines field pairs with records by index and holds the 1-based line on which each record
// starts, not the line on which it ends.
struct ReadCase {
  const char* name;
  std::string text;
  Records records;
  std::vector<size_t> lines;
};

TEST(Csv, ReadsFieldsAsRfc4180QuotesThem) {
  const ReadCase cases[] = {
      {"crlf", "a,b,c\r\nd,e,f\r\n", {{"a", "b", "c"}, {"d", "e", "f"}}, {1, 2}},
      {"bare lf", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"no line end at the end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"cr at the very end", "a,b\r", {{"a", "b"}}, {1}},
      {"comma in quotes", "\"a,b\",c\r\n", {{"a,b", "c"}}, {1}},
      {"doubled quotes", "\"say \"\"hi\"\"\",x\r\n", {{"say \"hi\"", "x"}}, {1}},
      {"only a quote", "\"\"\"\"\r\n", {{"\""}}, {1}},
      {"line break in quotes", "\"x\r\ny\",z\r\nnext\r\n", {{"x\r\ny", "z"}, {"next"}}, {1, 3}},
      {"lf in quotes", "\"x\ny\"\n", {{"x\ny"}}, {1}},
      {"empty fields", ",,\r\n", {{"", "", ""}}, {1}},
      {"trailing comma", "a,\r\n", {{"a", ""}}, {1}},
      {"quoted empty field alone", "\"\"\r\n", {{""}}, {1}},
      {"empty lines are no records", "a\r\n\r\n\nb\r\n", {{"a"}, {"b"}}, {1, 4}},
      {"spaces are kept", " a , b \r\n", {{" a ", " b "}}, {1}},
      {"byte order mark", "\xEF\xBB\xBFname,value\r\n", {{"name", "value"}}, {1}},
      {"cr inside a bare field", "a\rb,c\r\n", {{"a\rb", "c"}}, {1}},
      {"nothing", "", {}, {}},
  };
  for (const ReadCase& c : cases) {
    const CsvTable t = ParseCsv(c.text);
    EXPECT_EQ(t.status, CsvStatus::Ok) << c.name;
    EXPECT_EQ(t.records, c.records) << c.name;
    EXPECT_EQ(t.lines, c.lines) << c.name;
  }
}

TEST(Csv, RefusesWhatIsNotRfc4180SayingWhere) {
  struct Case {
    const char* name;
    std::string text;
    CsvStatus status;
    size_t line;
  };
  const Case cases[] = {
      {"unclosed quote", "a,b\r\n\"open,c\r\nmore\r\n", CsvStatus::UnclosedQuote, 2},
      {"text after the closing quote", "a\r\n\"q\"x,b\r\n", CsvStatus::TextAfterQuote, 2},
      {"space after the closing quote", "\"q\" ,b\r\n", CsvStatus::TextAfterQuote, 1},
      {"quote inside a bare field", "a,b\r\nc,d\r\ne,f\"g\r\n", CsvStatus::QuoteInBareField, 3},
      {"after a quoted line break", "\"x\r\ny\",z\r\na\"\r\n", CsvStatus::QuoteInBareField, 3},
  };
  for (const Case& c : cases) {
    const CsvTable t = ParseCsv(c.text);
    EXPECT_EQ(t.status, c.status) << c.name;
    EXPECT_EQ(t.errorLine, c.line) << c.name;
  }
  EXPECT_EQ(CsvStatusText(CsvStatus::UnclosedQuote), "a quoted field is not closed");
}

TEST(Csv, WritesQuotesOnlyWhereTheyAreNeeded) {
  EXPECT_EQ(CsvLine({"plain", "with space", "1234567"}), "plain,with space,1234567\r\n");
  // A comma, a quote, an LF or a CR in a field puts it in quotes, and an inner quote is doubled.
  // The empty third field stays bare because the commas around it already mark it.
  EXPECT_EQ(CsvLine({"a,b", "say \"hi\"", "", "x\ny", "cr\r"}), "\"a,b\",\"say \"\"hi\"\"\",,\"x\ny\",\"cr\r\"\r\n");
  // A record of one empty field needs the quotes: written bare it would be an empty line, which
  // the reader does not take as a record.
  EXPECT_EQ(CsvLine({""}), "\"\"\r\n");
  EXPECT_EQ(CsvLine({"", ""}), ",\r\n");
}

TEST(Csv, WhatItWritesReadsBackTheSame) {
  const Records records = {
      {"", "a", "a,b", "\"", "\"\"", "say \"hi\", twice", "x\r\ny", "\n", ",", " lead", "trail "},
      {""},
      {"", ""},
      {"last"},
  };
  std::string text;
  // The lines are joined without a separator because CsvLine ends its output with CR LF.
  for (const CsvRecord& r : records) text += CsvLine(r);
  const CsvTable t = ParseCsv(text);
  ASSERT_EQ(t.status, CsvStatus::Ok);
  EXPECT_EQ(t.records, records);
}

}  // namespace
}  // namespace korv
