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
  const std::string cut = kRun2.substr(0, kRun2.size() / 2);
  for (const std::string& text : {kRun1, kRun1 + cut, std::string()}) {
    const CaseRecord record = parse_case_lines(text, "c.jsonl");
    EXPECT_EQ(record.runs.size(), text.empty() ? 0u : 1u);
    EXPECT_FALSE(record.outcome.has_value());
  }
}

TEST(RecordSetTest, RefusesLinesOutOfPlace) {
  struct Row {
    std::string text;
    std::string error;
  };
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
      ADD_FAILURE() << "accepted: " << row.text;
    } catch (const RecordError& e) {
      EXPECT_EQ(e.what(), row.error);
    }
  }
}

TEST(RecordSetTest, AFolderWithoutRecordsIsNotARecordSet) {
  const testing::ScratchFolder scratch;
  const std::filesystem::path dir = scratch.path() / "record";
  EXPECT_THROW(read_record_set(dir), RecordError);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "notes.txt") << "hello";
  EXPECT_THROW(read_record_set(dir), RecordError);
  std::ofstream(dir / "a_case.jsonl") << kRun1 + kOutcome;
  const RecordSet set = read_record_set(dir);
  EXPECT_EQ(set.cases.size(), 1u);
  EXPECT_TRUE(set.cases.contains("a_case"));
}

}  // namespace
}  // namespace compare
