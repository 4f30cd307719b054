// Reading record files: what a killed suite leaves is read, anything else
// out of place is refused with the file and line.
#include "record_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "synthetic_records.h"

namespace compare {
namespace {

// Each constant ends in a line break, so they can be joined into a file's text and the line number
// in an expected error is the position in the sum.
const std::string kRun1 = testing::run_line(1, {}).dump() + "\n";
const std::string kRun2 = testing::run_line(2, {}).dump() + "\n";
const std::string kOutcome = R"({"case":"c","outcome":"passed","message":""})"
                             "\n";

TEST(RecordSetTest, ReadsACompleteCase) {
  const CaseRecord record = parse_case_lines(kRun1 + kRun2 + kOutcome, "c.jsonl");
  EXPECT_EQ(record.runs.size(), 2u);
  ASSERT_TRUE(record.outcome.has_value());
  EXPECT_EQ((*record.outcome)["outcome"], "passed");
}

TEST(RecordSetTest, ACaseCutOffWhileWritingKeepsItsWholeLines) {
  // The first half of a JSON object has neither its closing brace nor the line break, which are
  // the two signs of a line cut off in writing.
  const std::string cut = kRun2.substr(0, kRun2.size() / 2);
  // The suite stopped between two lines, in the middle of one, and before the first.
  for (const std::string& text : {kRun1, kRun1 + cut, std::string()}) {
    const CaseRecord record = parse_case_lines(text, "c.jsonl");
    // The half of run 2 is dropped without an error, so both texts that are not empty give one
    // run.
    EXPECT_EQ(record.runs.size(), text.empty() ? 0u : 1u);
    EXPECT_FALSE(record.outcome.has_value());
  }
}

TEST(RecordSetTest, RefusesLinesOutOfPlace) {
  struct Row {
    std::string text;
    std::string error;
  };
  // The broken line in the first row ends in a line break and has a line after it, so it is not
  // taken for a cut-off end.
  const Row rows[] = {
      {kRun1 + "{not json\n" + kOutcome, "c.jsonl:2: not a JSON line"},
      {kRun1 + kOutcome + kRun2, "c.jsonl:3: a line after the case's outcome"},
      {kRun2, "c.jsonl:1: run 2 where run 1 was due"},
      {R"({"something":"else"})"
       "\n",
       "c.jsonl:1: neither a tool run nor a case outcome"},
  };
  for (const Row& row : rows) {
    try {
      parse_case_lines(row.text, "c.jsonl");
      // Reached only when nothing was thrown. It does not end the test, so the remaining rows
      // still run.
      ADD_FAILURE() << "accepted: " << row.text;
    } catch (const RecordError& e) {
      // The expected text is a std::string, so this compares characters and not two pointers.
      EXPECT_EQ(e.what(), row.error);
    }
  }
}

// Valid JSON of a type the suite never writes is refused, naming the file,
// the line and the field, before anything reads the field (reading it would
// throw out of the comparison).
TEST(RecordSetTest, RefusesAFieldOfAnotherType) {
  struct Row {
    const char* pointer;
    nlohmann::ordered_json value;
    std::string error;
  };
  // Each row changes one value and covers another level or type rule: an array element, a nested
  // member, a field that may be null, and a fraction where an integer is due.
  const Row rows[] = {
      {"/sandbox", nlohmann::ordered_json::array({"{home}"}),
       R"(c.jsonl:2: field sandbox[0] is "{home}", expected an object)"},
      {"/killed_at_limit", 0, "c.jsonl:2: field killed_at_limit is 0, expected true or false"},
      {"/stdout/length", "0", R"(c.jsonl:2: field stdout.length is "0", expected a whole number)"},
      {"/exit", "1", R"(c.jsonl:2: field exit is "1", expected null or a whole number)"},
      {"/args/0", 7, "c.jsonl:2: field args[0] is 7, expected a string"},
      {"/sandbox/0/entries/0/size", -1.5,
       "c.jsonl:2: field sandbox[0].entries[0].size is -1.5, expected a whole number"},
      {"/sandbox/0/missing", "yes",
       R"(c.jsonl:2: field sandbox[0].missing is "yes", expected true or false)"},
  };
  for (const Row& row : rows) {
    nlohmann::ordered_json line = testing::run_line(2, {});
    line[nlohmann::ordered_json::json_pointer(row.pointer)] = row.value;
    try {
      parse_case_lines(kRun1 + line.dump() + "\n" + kOutcome, "c.jsonl");
      ADD_FAILURE() << "accepted: " << row.pointer;
    } catch (const RecordError& e) {
      EXPECT_EQ(e.what(), row.error);
    }
  }
  // The outcome line has its own list of fields. Its "outcome" is a string, so the line is
  // recognised as one and it is the check of the message that refuses it.
  try {
    parse_case_lines(kRun1 + R"({"case":"c","outcome":"passed","message":3})"
                             "\n",
                     "c.jsonl");
    ADD_FAILURE() << "accepted a message that is a number";
  } catch (const RecordError& e) {
    EXPECT_STREQ(e.what(), "c.jsonl:2: field message is 3, expected a string");
  }
}

// One folder goes through three states: not there, there with only a file of another extension,
// and with one record.
TEST(RecordSetTest, AFolderWithoutRecordsIsNotARecordSet) {
  const testing::ScratchFolder scratch;
  const std::filesystem::path dir = scratch.path() / "record";
  EXPECT_THROW(read_record_set(dir), RecordError);
  std::filesystem::create_directories(dir);
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // folder is read.
  std::ofstream(dir / "notes.txt") << "hello";
  EXPECT_THROW(read_record_set(dir), RecordError);
  std::ofstream(dir / "a_case.jsonl") << kRun1 + kOutcome;
  const RecordSet set = read_record_set(dir);
  // notes.txt is still in the folder, so a count of 1 also shows that it was skipped.
  EXPECT_EQ(set.cases.size(), 1u);
  EXPECT_TRUE(set.cases.contains("a_case"));
}

}  // namespace
}  // namespace compare
