#include "report_json.h"

#include <nlohmann/json.hpp>

#include "report.h"

namespace compare {

void write_json_report(const Comparison& comparison, std::ostream& out) {
  using Json = nlohmann::ordered_json;
  Json findings = Json::array();
  for (const Finding& f : comparison.findings) {
    Json item = {{"case", f.case_name},
                 {"run", f.run},
                 {"command", f.command},
                 {"kind", kind_name(f.kind)},
                 {"subject", finding_subject(f)},
                 {"old", f.old_value},
                 {"new", f.new_value}};
    if (f.kind == Finding::Kind::kLines) {
      std::string removed, added;
      Json diff = Json::array();
      for (const Hunk& hunk : f.hunks) {
        diff.push_back(hunk_header(hunk));
        for (const DiffLine& line : hunk.lines) {
          diff.push_back(std::string(1, line.mark) + line.text);
          std::string& side = line.mark == '-' ? removed : added;
          if (line.mark != ' ') {
            side += (side.empty() ? "" : "\n") + line.text;
          }
        }
      }
      item["old"] = removed;
      item["new"] = added;
      item["diff"] = std::move(diff);
    }
    findings.push_back(std::move(item));
  }
  const Json report = {{"old", comparison.old_sources},
                       {"new", comparison.new_sources},
                       {"noise_measured", comparison.noise_measured},
                       {"warnings", comparison.warnings},
                       {"durations", comparison.durations},
                       {"durations_scaled", comparison.durations_scaled},
                       {"cases", comparison.cases},
                       {"moved", !comparison.findings.empty()},
                       {"findings", std::move(findings)}};
  out << report.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

}  // namespace compare
