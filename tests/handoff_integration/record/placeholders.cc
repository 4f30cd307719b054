/*
 * Replaces known paths in text with short names. Each registered path is expanded into several
 * spellings, kept longest first and without repeats, along with a string of their first bytes.
 * Replacement jumps from one such byte to the next and tries the spellings there in order, so
 * paths must be registered before the text is passed in.
 */
#include "record/placeholders.h"

#include <algorithm>
#include <system_error>

#include "text/text.h"

namespace suite {
namespace {

// Characters that continue a file name: a match next to one of them is part
// of some other name.
bool continues_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

std::string with_separator(std::string text, char separator) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '/' || c == '\\'; }, separator);
  return text;
}

std::string doubled_backslashes(const std::string& text) {
  std::string out;
  for (char c : text) {
    out.push_back(c);
    if (c == '\\') {
      out.push_back('\\');
    }
  }
  return out;
}

}  // namespace

void PathPlaceholders::add_spelling(std::string text, std::string_view name) {
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) {
    text.pop_back();
  }
  // "/" is not stripped to nothing above; it arrives here as one character and is dropped.
  if (text.size() < 2) {
    return;
  }
  const auto same = [&text](const Spelling& s) { return s.text == text; };
  // A spelling keeps the first name it was given.
  if (std::ranges::any_of(spellings_, same)) {
    return;
  }
  // Has to read `text` before it is moved into the list below.
  if (first_bytes_.find(text.front()) == std::string::npos) {
    first_bytes_.push_back(text.front());
  }
  spellings_.push_back({std::move(text), std::string(name)});
  std::ranges::stable_sort(spellings_, std::ranges::greater{},
                           [](const Spelling& s) { return s.text.size(); });
}

void PathPlaceholders::add(const std::filesystem::path& path, std::string_view name) {
  std::vector<std::string> forms = {path_env_value(path)};
  std::error_code error;
  // Accepts a path whose last parts do not exist yet; on failure only the given form is
  // registered.
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  if (!error) {
    forms.push_back(path_env_value(resolved));
  }
  for (const std::string& form : forms) {
    add_spelling(form, name);
    add_spelling(with_separator(form, '/'), name);
    const std::string backslashed = with_separator(form, '\\');
    add_spelling(backslashed, name);
    add_spelling(doubled_backslashes(backslashed), name);
  }
}

std::string PathPlaceholders::apply(std::string_view text) const {
  if (spellings_.empty()) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = text.find_first_of(first_bytes_); at != std::string_view::npos;
       at = text.find_first_of(first_bytes_, at)) {
    const Spelling* found = nullptr;
    if (at == 0 || !continues_name(text[at - 1])) {
      for (const Spelling& s : spellings_) {
        if (text.substr(at, s.text.size()) != s.text) {
          continue;
        }
        const std::size_t end = at + s.text.size();
        if (end < text.size() && continues_name(text[end])) {
          // A shorter spelling may still match: in "/tmp/kelo-suite-0123456789abcdefX" the home is
          // refused because of the X, yet "/tmp" is found.
          continue;
        }
        found = &s;
        break;
      }
    }
    if (found == nullptr) {
      ++at;
      continue;
    }
    out.append(text.substr(copied, at - copied));
    out.append(found->name);
    at += found->text.size();
    // `copied` is the end of the input already dealt with; the name just written is not scanned
    // again.
    copied = at;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace suite
