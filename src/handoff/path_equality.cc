/*
 * Decides whether two paths are equal by walking both in step, without building a normalised copy
 * of either. Constructing a SplitPath consumes the prefix and works out the root; PathsEqual
 * compares those first, then draws one name at a time from each side until they differ or both run
 * out. The prefix kind found at construction also decides which characters separate names and
 * whether "." is skipped later, so it has to be settled before any name is read.
 */
#include "handoff/path_equality.h"

#include <cstddef>
#include <string_view>

namespace handoff {
namespace {

// Kinds are compared as well as their text, so "\\?\C:\a" (kVerbatimDisk) never equals "C:\a"
// (kDisk).
enum class PrefixKind { kNone, kDisk, kUnc, kVerbatim, kVerbatimDisk, kVerbatimUnc, kDevice };

// A path taken apart lazily: the prefix and root are read up front, the names
// one at a time by next(), so comparing two paths allocates nothing.
template <class C>
class SplitPath {
 public:
  using View = std::basic_string_view<C>;

  // The prefix goes first because IsSeparator depends on kind_, and because the root is looked for
  // in what follows the prefix: "C:\a" leaves "\a" and is rooted, "C:a" leaves "a" and is not.
  SplitPath(View path, PathStyle style) : rest_(path), windows_(style == PathStyle::kWindows) {
    if (windows_) {
      ReadWindowsPrefix();
    }
    has_root_ = implicit_root_;
    // The separator is only looked at here; Next() later drops it as an empty name.
    if (!rest_.empty() && IsSeparator(rest_.front())) {
      has_root_ = true;
    }
    // "." counts only as the first name of a path with no root at all.
    keep_leading_dot_ = !has_root_;
  }

  PrefixKind prefix_kind() const { return kind_; }
  bool has_root() const { return has_root_; }

  // Only the fields that the shared kind fills are compared. Drive letters were upper-cased on
  // reading; server, share and device names must match exactly.
  bool SamePrefix(const SplitPath& other) const {
    if (kind_ != other.kind_) {
      return false;
    }
    switch (kind_) {
      case PrefixKind::kNone:
        return true;
      case PrefixKind::kDisk:
      case PrefixKind::kVerbatimDisk:
        return drive_ == other.drive_;
      case PrefixKind::kUnc:
      case PrefixKind::kVerbatimUnc:
        return first_ == other.first_ && second_ == other.second_;
      case PrefixKind::kVerbatim:
      case PrefixKind::kDevice:
        return first_ == other.first_;
    }
    return false;
  }

  // Stores the next name that counts in `name`; false when there is none.
  bool Next(View& name) {
    while (!rest_.empty()) {
      std::size_t end = 0;
      while (end < rest_.size() && !IsSeparator(rest_[end])) {
        ++end;
      }
      const View candidate = rest_.substr(0, end);
      // Takes the separator along with the name, so "a//b" yields "a", "" and "b". The last name
      // has no separator, and removing one more character would run past the end of the view.
      rest_.remove_prefix(end < rest_.size() ? end + 1 : end);
      const bool first = keep_leading_dot_;
      // Spent on the first pass. A path without a root does not start with a separator, so that
      // pass sees a real name: "./a" gives "." and then "a".
      keep_leading_dot_ = false;
      if (candidate.empty()) {
        continue;  // a run of separators, or a trailing one
      }
      if (IsDot(candidate) && !first && !verbatim()) {
        continue;
      }
      name = candidate;
      return true;
    }
    return false;
  }

 private:
  static constexpr C kSlash = static_cast<C>('/');
  static constexpr C kBackslash = static_cast<C>('\\');

  static bool IsDot(View name) { return name.size() == 1 && name[0] == static_cast<C>('.'); }

  static bool IsAsciiLetter(C c) {
    return (c >= static_cast<C>('a') && c <= static_cast<C>('z')) ||
           (c >= static_cast<C>('A') && c <= static_cast<C>('Z'));
  }

  static C UpperAscii(C c) {
    return (c >= static_cast<C>('a') && c <= static_cast<C>('z')) ? static_cast<C>(c - 'a' + 'A')
                                                                  : c;
  }

  bool verbatim() const {
    return kind_ == PrefixKind::kVerbatim || kind_ == PrefixKind::kVerbatimDisk ||
           kind_ == PrefixKind::kVerbatimUnc;
  }

  bool IsSeparator(C c) const {
    if (!windows_) {
      return c == kSlash;
    }
    if (verbatim()) {
      return c == kBackslash;
    }
    return c == kSlash || c == kBackslash;
  }

  // For use while the prefix is still being read, when kind_ is not yet known.
  static bool IsWinSeparator(C c) { return c == kSlash || c == kBackslash; }

  // Takes the text up to the next separator `is_sep` off `text`, and the
  // separator with it.
  template <class IsSep>
  static View TakeName(View& text, IsSep is_sep) {
    std::size_t end = 0;
    while (end < text.size() && !is_sep(text[end])) {
      ++end;
    }
    const View name = text.substr(0, end);
    text.remove_prefix(end < text.size() ? end + 1 : end);
    return name;
  }

  // Widens `ascii` one character at a time, so the same literals serve both char and wchar_t
  // paths.
  static bool StartsWith(View text, std::string_view ascii) {
    if (text.size() < ascii.size()) {
      return false;
    }
    for (std::size_t i = 0; i < ascii.size(); ++i) {
      if (text[i] != static_cast<C>(ascii[i])) {
        return false;
      }
    }
    return true;
  }

  bool IsDriveAt(View text) const {
    return text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == static_cast<C>(':');
  }

  // The order of the tests matters: "\\?\" and "\\.\" also begin with two separators and would
  // otherwise pass for shares with a server named "?" or ".". rest_ is changed only once a form
  // has matched.
  void ReadWindowsPrefix() {
    const auto back = [](C c) { return c == kBackslash; };
    const auto any = [](C c) { return IsWinSeparator(c); };
    if (StartsWith(rest_, "\\\\?\\")) {
      // Verbatim: the system takes the rest literally, '\' is the only separator.
      View text = rest_.substr(4);
      if (StartsWith(text, "UNC\\")) {
        text.remove_prefix(4);
        first_ = TakeName(text, back);
        second_ = TakeName(text, back);
        kind_ = PrefixKind::kVerbatimUnc;
      } else if (IsDriveAt(text) && (text.size() == 2 || text[2] == kBackslash)) {
        // Reached for "C:" alone or followed by a backslash. "\\?\C:x" goes to the branch below,
        // where "C:x" is kept whole and case counts.
        drive_ = UpperAscii(text[0]);
        text.remove_prefix(2);
        kind_ = PrefixKind::kVerbatimDisk;
      } else {
        first_ = TakeName(text, back);
        kind_ = PrefixKind::kVerbatim;
      }
      rest_ = text;
      implicit_root_ = true;
      return;
    }
    if (rest_.size() >= 2 && IsWinSeparator(rest_[0]) && IsWinSeparator(rest_[1])) {
      View text = rest_.substr(2);
      // "\\.\pipe\x" gives first_ = "pipe" and leaves "x".
      if (text.size() >= 2 && text[0] == static_cast<C>('.') && IsWinSeparator(text[1])) {
        text.remove_prefix(2);
        first_ = TakeName(text, any);
        kind_ = PrefixKind::kDevice;
        rest_ = text;
        implicit_root_ = true;
        return;
      }
      const View server = TakeName(text, any);
      const View share = TakeName(text, any);
      // "\\server" has no share, so rest_ stays untouched and the path compares equal to
      // "\server".
      if (!server.empty() && !share.empty()) {
        first_ = server;
        second_ = share;
        kind_ = PrefixKind::kUnc;
        rest_ = text;
        // TakeName has already removed the separator after the share, so "\\server\share\.\x"
        // leaves ".\x". Without this flag that "." would count as the start of a relative path.
        implicit_root_ = true;
      }
      // Otherwise no prefix: the leading separators are just the root.
      return;
    }
    // No implicit root here, which keeps "C:a" and "C:\a" apart.
    if (IsDriveAt(rest_)) {
      drive_ = UpperAscii(rest_[0]);
      rest_.remove_prefix(2);
      kind_ = PrefixKind::kDisk;
    }
  }

  // The part not yet read. This and the other views point into the caller's text, which must
  // outlive the object.
  View rest_;
  bool windows_;
  PrefixKind kind_ = PrefixKind::kNone;
  C drive_{};
  // The server, the device name or the first verbatim name, depending on kind_; second_ is filled
  // only for shares.
  View first_;
  View second_;
  bool implicit_root_ = false;
  bool has_root_ = false;
  bool keep_leading_dot_ = false;
};

template <class C>
bool PathsEqual(std::basic_string_view<C> a, std::basic_string_view<C> b, PathStyle style) {
  if (a == b) {
    return true;
  }
  SplitPath<C> left(a, style);
  SplitPath<C> right(b, style);
  // Next() does not report the root, so "a/b" and "/a/b" would look alike if it were not compared
  // here.
  if (!left.SamePrefix(right) || left.has_root() != right.has_root()) {
    return false;
  }
  std::basic_string_view<C> left_name;
  std::basic_string_view<C> right_name;
  while (true) {
    // Both sides advance before either result is tested, so a shorter path is noticed: "/a/b"
    // against "/a/b/c" gives false and true on the third round.
    const bool has_left = left.Next(left_name);
    const bool has_right = right.Next(right_name);
    if (has_left != has_right) {
      return false;
    }
    if (!has_left) {
      return true;
    }
    if (left_name != right_name) {
      return false;
    }
  }
}

}  // namespace

// Can be noexcept because the work is done on views: nothing is allocated, and each substr()
// starts within its text.
bool paths_equal(std::string_view a, std::string_view b, PathStyle style) noexcept {
  return PathsEqual(a, b, style);
}

bool paths_equal(std::wstring_view a, std::wstring_view b, PathStyle style) noexcept {
  return PathsEqual(a, b, style);
}

}  // namespace handoff
