// Which agent host session a perch belongs to.
#pragma once

#include <optional>
#include <string>

namespace kelo {

// The explicit id if given, else KELO_SESSION_ID (passed in as `from_env`),
// else a fresh random id, so that a record always names some session.
std::string session_id_for(const std::optional<std::string>& explicit_id,
                           const std::optional<std::string>& from_env);

}  // namespace kelo
