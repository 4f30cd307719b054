// The repro line of a run for PowerShell, the shell a Windows user pastes
// into (cmd cannot set a variable for one command). Plain text, built
// everywhere so that its tests run on every system; repro_command uses it
// on Windows.
#pragma once

#include <string>
#include <string_view>

#include "process/subprocess.h"

namespace suite {

// `text` as one PowerShell argument: unchanged when it holds only
// characters PowerShell reads literally in a bare word, otherwise in single
// quotes, where nothing is special but the quote itself; a quote inside is
// doubled, the typographic single quotes (U+2018 to U+201B) too, which
// PowerShell also takes for one.
std::string powershell_word(std::string_view text);

// `$env:NAME='value'; ... & 'program' arg ...`: the overrides as
// assignments (each name once, with its last value, where it first
// appeared), then the program called with the call operator and its
// arguments as powershell_word. The assignments stay set in the session
// after the line, as PowerShell has no assignment for one command.
std::string powershell_command(const ProcessRequest& request);

}  // namespace suite
