/*
 * Turns a parsed command into one line of text, such as Some(Live { command: ListPsyches }). The
 * overloads for the two variants start an empty string that the helpers append to: render_variant
 * finds the active record, render_record writes its name and fields from RecordFields, and
 * render_value formats a field by its type. A LiveCommands field leads back into render_variant,
 * so the lower level nests by recursion. Text and paths end in append_quoted, which escapes
 * whatever could break the line.
 */
#include "cli/render.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "cli/cli.h"
#include "cli/record_fields.h"
#include "cli/values.h"

namespace cli {
namespace {

// Characters that would be invisible or break the line if written as they
// are: C0 and C1 controls, DEL, and the Unicode format and separator
// characters.
bool printable(char32_t c) {
  // Tab, carriage return, line feed and NUL would fail here too, but append_quoted gives them
  // their short escapes before it asks.
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  if (c == 0xAD || c == 0x061C || c == 0x180E || c == 0xFEFF) return false;
  // The gap from U+2010 to U+2027 is deliberate in effect: dashes, curly quotes and the ellipsis
  // are visible and stay as they are.
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E)) return false;
  if ((c >= 0x2060 && c <= 0x206F) || (c >= 0xFFF9 && c <= 0xFFFB)) return false;
  return true;
}

void append_hex(std::string& out, const char* format, unsigned value) {
  char buffer[16];
  const int length = std::snprintf(buffer, sizeof buffer, format, value);
  out.append(buffer, static_cast<std::size_t>(length));
}

void render_value(std::string& out, const std::string& text) { append_quoted(out, text); }

// A POSIX path is bytes and is shown as they are (bytes that are not UTF-8
// come out escaped); a Windows path is UTF-16 and is shown as its UTF-8 form.
// A template, so the branch for the other platform is never compiled.
template <class Path>
void render_path(std::string& out, const Path& path) {
  if constexpr (std::is_same_v<typename Path::value_type, char>) {
    append_quoted(out, path.native());
  } else {
    const std::u8string bytes = path.u8string();
    append_quoted(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
}

void render_value(std::string& out, const std::filesystem::path& path) { render_path(out, path); }

void render_value(std::string& out, bool flag) { out += flag ? "true" : "false"; }
void render_value(std::string& out, std::uint64_t number) { out += std::to_string(number); }
void render_value(std::string& out, std::uint32_t number) { out += std::to_string(number); }

template <class T>
void render_value(std::string& out, const std::optional<T>& value) {
  // The overload for the held type must be declared above this template: for standard types,
  // argument-dependent lookup does not search this namespace.
  if (!value) {
    out += "None";
    return;
  }
  out += "Some(";
  render_value(out, *value);
  out += ')';
}

void render_value(std::string& out, const std::vector<std::string>& list) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ", ";
    append_quoted(out, list[i]);
  }
  out += ']';
}

template <class Variant>
void render_variant(std::string& out, const Variant& variant);

// Closes the recursion from a record's field back to render_variant, which is why that template is
// declared before its definition.
void render_value(std::string& out, const LiveCommands& command) { render_variant(out, command); }

// Name, or Name { field: value, ... }.
template <class Record>
void render_record(std::string& out, const Record& record) {
  out += RecordFields<Record>::kName;
  // The >> closes the template argument list and then compares with 0; it is not a shift.
  // Field-less records skip the braces altogether.
  if constexpr (std::tuple_size_v < decltype(RecordFields<Record>::kFields) >> 0) {
    out += " { ";
    bool first = true;
    for_each_field<Record>([&](const auto& field) {
      if (!first) out += ", ";
      first = false;
      out += field.name;
      out += ": ";
      // The dot binds tighter than .*, so field.member is read first and the resulting member
      // pointer is then applied to record.
      render_value(out, record.*field.member);
      return true;
    });
    out += " }";
  }
}

template <class Variant>
void render_variant(std::string& out, const Variant& variant) {
  std::visit([&](const auto& record) { render_record(out, record); }, variant);
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    // decode_utf8 moves pos, so the start is kept to copy the character's original bytes or to
    // escape the byte that failed.
    const std::size_t start = pos;
    const std::optional<char32_t> code = decode_utf8(text, pos);
    if (!code) {
      // A failed decode has advanced by one byte, so the loop moves on. The cast keeps 0xFF from
      // being sign-extended to FFFFFFFF.
      append_hex(out, "\\x%02X", static_cast<unsigned char>(text[start]));
      continue;
    }
    switch (*code) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (printable(*code)) {
          out.append(text.substr(start, pos - start));
        } else {
          append_hex(out, "\\u{%x}", static_cast<unsigned>(*code));
        }
    }
  }
  out += '"';
}

std::string render(const Commands& command) {
  std::string out;
  render_variant(out, command);
  return out;
}

std::string render(const LiveCommands& command) {
  std::string out;
  render_variant(out, command);
  return out;
}

std::string render(const std::optional<Commands>& command) {
  if (!command) return "None";
  // The dereferenced value selects the Commands overload, so this does not call itself.
  return "Some(" + render(*command) + ")";
}

std::string render(const Cli& cli) { return render(cli.command); }

}  // namespace cli
