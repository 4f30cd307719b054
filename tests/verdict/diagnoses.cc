#include "diagnoses.h"

#include <algorithm>
#include <stdexcept>

#include "checks.h"

namespace verdict {

std::vector<Diagnosis> read_diagnoses(std::istream& in) {
  std::vector<Diagnosis> diagnoses;
  for (const auto& [number, fields] : read_table(in)) {
    if (fields.size() != 3 || fields[0].empty() || fields[1].empty() || fields[2].empty()) {
      throw std::runtime_error("diagnoses line " + std::to_string(number) +
                               ": expected build<TAB>case<TAB>needles");
    }
    std::vector<std::string> needles = split(fields[2], '|');
    for (std::string& needle : needles) {
      for (std::size_t at = needle.find("<nl>"); at != std::string::npos;
           at = needle.find("<nl>", at + 1)) {
        needle.replace(at, 4, "\n");
      }
    }
    diagnoses.push_back({fields[0], fields[1], std::move(needles)});
  }
  return diagnoses;
}

std::vector<std::string> missing_diagnoses(const std::vector<Diagnosis>& diagnoses,
                                           const std::string& build,
                                           const std::vector<CaseResult>& results) {
  std::vector<std::string> missing;
  for (const Diagnosis& diagnosis : diagnoses) {
    if (diagnosis.build != build) continue;
    const auto result = std::find_if(results.begin(), results.end(), [&](const CaseResult& r) {
      return r.name == diagnosis.case_name;
    });
    if (result == results.end() || result->ending == Ending::kPassed) {
      missing.push_back("no failure to diagnose: " + diagnosis.case_name);
      continue;
    }
    for (const std::string& needle : diagnosis.needles) {
      if (result->message.find(needle) == std::string::npos) {
        // Said as the table writes it, on one line.
        std::string written = needle;
        for (std::size_t at = written.find('\n'); at != std::string::npos;
             at = written.find('\n', at)) {
          written.replace(at, 1, "<nl>");
        }
        missing.push_back("diagnosis missing from " + diagnosis.case_name + ": " + written);
      }
    }
  }
  return missing;
}

}  // namespace verdict
