/*
 * Keeps one process-wide record of the registered listeners, the case under way and its live
 * sandboxes, and passes each announcement on to those listeners. The record is only touched under
 * one recursive mutex, which stays held while listeners run, so a slow listener holds up
 * announcements from other threads. Beginnings and sandbox events update the record before anyone
 * is told; a case's end tells first and clears afterwards.
 */
#include "events/case_events.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace suite {
namespace {

// Recursive: a listener may announce (a case's end removes its sandboxes),
// and that must reach the others without waiting for itself.
std::recursive_mutex& lock() {
  static std::recursive_mutex mutex;
  return mutex;
}

struct State {
  // Not owned: a listener has to outlive the Listening that registered it.
  std::vector<CaseListener*> listeners;
  std::optional<CurrentCase> current;
  std::uint64_t cases = 0;
  // Made while the current case runs and not gone yet.
  std::vector<std::filesystem::path> sandboxes;
};

State& state() {
  static State s;
  return s;
}

template <typename Call>
void tell_all(Call call) {
  const std::lock_guard guard(lock());
  // A copy: a listener's own announcement must not disturb this loop.
  const std::vector<CaseListener*> listeners = state().listeners;
  for (CaseListener* listener : listeners) call(*listener);
}

}  // namespace

Listening::Listening(std::initializer_list<CaseListener*> listeners) {
  for (CaseListener* listener : listeners) {
    if (listener != nullptr) listeners_.push_back(listener);
  }
  const std::lock_guard guard(lock());
  std::vector<CaseListener*>& all = state().listeners;
  all.insert(all.end(), listeners_.begin(), listeners_.end());
}

Listening::~Listening() {
  const std::lock_guard guard(lock());
  std::vector<CaseListener*>& all = state().listeners;
  // Matches by pointer, so a listener held by two registrations goes silent when either one ends.
  std::erase_if(all, [this](CaseListener* listener) {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
  });
}

void announce_case_begins(std::string_view suite_name, std::string_view case_name) {
  const std::lock_guard guard(lock());
  State& s = state();
  s.current = CurrentCase{std::string(suite_name), std::string(case_name), ++s.cases};
  s.sandboxes.clear();
  // Listeners get a copy, so a nested announcement that changes the current case cannot alter what
  // the later ones are told.
  const CurrentCase now = *s.current;
  tell_all([&](CaseListener& listener) { listener.case_begins(now); });
}

void announce_case_ends(const CaseResult& result) {
  const std::lock_guard guard(lock());
  if (!state().current) return;
  tell_all([&](CaseListener& listener) { listener.case_ends(result); });
  // Cleared only now, so that listeners removing sandboxes at the end still see their case and its
  // list.
  state().current.reset();
  state().sandboxes.clear();
}

void announce_sandbox_made(const std::filesystem::path& sandbox) {
  const std::lock_guard guard(lock());
  // A sandbox made between cases is announced but belongs to no case's list.
  if (state().current) state().sandboxes.push_back(sandbox);
  tell_all([&](CaseListener& listener) { listener.sandbox_made(sandbox); });
}

void announce_sandbox_gone(const std::filesystem::path& sandbox) {
  const std::lock_guard guard(lock());
  std::erase(state().sandboxes, sandbox);
  tell_all([&](CaseListener& listener) { listener.sandbox_gone(sandbox); });
}

void announce_run_begins(const ProcessRequest& request) {
  tell_all([&](CaseListener& listener) { listener.run_begins(request); });
}

void announce_run_ended(const RunEnded& run) {
  tell_all([&](CaseListener& listener) { listener.run_ended(run); });
}

std::optional<CurrentCase> current_case() {
  const std::lock_guard guard(lock());
  return state().current;
}

std::vector<std::filesystem::path> sandboxes_of_current_case() {
  const std::lock_guard guard(lock());
  return state().sandboxes;
}

std::string home_of(const ProcessRequest& request) {
  std::string home;
  for (const auto& [name, value] : request.env_overrides) {
    // No early exit: a later override replaces an earlier one.
    if (name == "HOME") home = value;
  }
  return home;
}

CaseScope::CaseScope(std::string_view suite_name, std::string_view case_name) {
  announce_case_begins(suite_name, case_name);
}

// Tells nobody if the case was already ended explicitly.
CaseScope::~CaseScope() { announce_case_ends(CaseResult{}); }

}  // namespace suite
