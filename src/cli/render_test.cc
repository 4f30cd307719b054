// The one-line rendering used in failure messages.
#include "cli/render.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/cli.h"

namespace cli {
namespace {

std::string quote_text(std::string_view text) {
  std::string out;
  append_quoted(out, text);
  return out;
}

// The input is a std::string so that a NUL can sit inside it; the explicit length 7 stops the
// literal from being cut at "nul". The "bad\xFF" literal is split because the following b would
// otherwise be read as another hex digit. The last row shows a truncated three-byte sequence: each
// of its two bytes fails on its own and gets its own \x escape.
TEST(Render, QuotedTextEscapes) {
  static const struct {
    std::string text;
    const char* expected;
  } kCases[] = {
      {"plain", R"("plain")"},
      {"", R"("")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir\\f", R"("C:\\dir\\f")"},
      {"a\tb\rc\nd", R"("a\tb\rc\nd")"},
      {std::string("nul\0end", 7), R"("nul\0end")"},
      {"bell\x07", R"("bell\u{7}")"},
      {"del\x7F", R"("del\u{7f}")"},
      {"next\xC2\x85line", R"("next\u{85}line")"},          // C1 control
      {"line\xE2\x80\xA8sep", R"("line\u{2028}sep")"},      // line separator
      {"zero\xE2\x80\x8Bwidth", R"("zero\u{200b}width")"},  // zero-width space
      {"bom\xEF\xBB\xBF", R"("bom\u{feff}")"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"it's", R"("it's")"},
      {"bad\xFF"
       "byte",
       R"("bad\xFFbyte")"},
      {"cut\xE2\x82", R"("cut\xE2\x82")"},
  };
  for (const auto& row : kCases) {
    // Names the row by its expected text, since the loop would otherwise report the same source
    // line for each failure.
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(quote_text(row.text), row.expected);
  }
}

// Covers both variants and the Cli wrapper. Only rows that pass through an optional command carry
// Some(...); a bare Commands or LiveCommands starts directly with the record's name.
TEST(Render, RecordsOptionalsListsAndNesting) {
  // Designated initialisers must follow the declaration order of the fields, so reordering
  // NewAlarm breaks this at compile time.
  cmd::NewAlarm alarm{.self_id = "a\"b",
                      .time_spec = "5m",
                      .message_file = std::filesystem::path("dir/body.txt"),
                      .message = {"wake", "line\nbreak"}};
  // Fields not set below keep their defaults, and the expected text lists them as false or None:
  // defaults are printed, not skipped.
  cmd::Poll poll;
  poll.id = "p";
  poll.mode = "listen";
  // The largest 64-bit value, which would come out as -1 if the number passed through a signed
  // type.
  poll.timeout = 18446744073709551615u;
  // A present zero must render as Some(0), not None.
  poll.pulse_interval = 0;
  poll.once = true;
  // The rendered strings are built with the table, before the loop sets its trace.
  const struct {
    const char* name;
    std::string rendered;
    const char* expected;
  } kCases[] = {
      {"absent command", render(Cli{}), "None"},
      {"field-less variant", render(Cli{cmd::Whoami{}}), "Some(Whoami)"},
      {"example wrapper",
       render(Commands{cmd::PsycheWrapper{"quiro", 480, 30, "quiro-session", "1"}}),
       R"(PsycheWrapper { self_id: "quiro", period: 480, gen: 30, session_name: "quiro-session", )"
       R"(pulse_psyche: "1" })"},
      {"escapes inside fields, path and list", render(Commands{alarm}),
       R"(NewAlarm { self_id: "a\"b", time_spec: "5m", message_file: Some("dir/body.txt"), )"
       R"(message: ["wake", "line\nbreak"] })"},
      {"integers, optional integer, flags", render(Commands{poll}),
       R"(Poll { id: "p", mode: "listen", setup: false, live: false, psyche: false, )"
       R"(timeout: 18446744073709551615, session_id: None, pulse_interval: Some(0), parent: None, )"
       R"(once: true })"},
      {"nested record", render(Cli{cmd::Live{live::Start{"a", std::nullopt, false}}}),
       R"(Some(Live { command: Start { id: "a", period: None, pulse_psyche: false } }))"},
      {"nested field-less", render(Cli{cmd::Live{live::ListPsyches{}}}),
       "Some(Live { command: ListPsyches })"},
      {"empty list", render(LiveCommands{live::AmendSignoff{"quiro", {}}}),
       R"(AmendSignoff { self_id: "quiro", message: [] })"},
      {"optional text inside nested", render(LiveCommands{live::Signoff{"q", "yes", std::nullopt}}),
       R"(Signoff { id: "q", has_psyche: Some("yes"), message: None })"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.rendered, row.expected);
  }
}

}  // namespace
}  // namespace cli
