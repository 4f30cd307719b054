// A stand-in forwarding target for the tests: writes the words of its own
// command line after the program name, one word a line, each as its UTF-16
// code units in hex, to the file that KELO_ARGS_PROBE_OUT names. Hex, so
// that a code unit no text encoding would keep (a lone surrogate) is seen.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

// Exit codes of its own, so a test can tell the forwarded run ended here.
constexpr int kRecorded = 7;
constexpr int kFailed = 8;

}  // namespace

int main() {
  std::wstring out_path(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"KELO_ARGS_PROBE_OUT", out_path.data(),
                                               static_cast<DWORD>(out_path.size()));
  if (length == 0 || length >= out_path.size()) {
    return kFailed;
  }
  out_path.resize(length);
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  FILE* out = words == nullptr ? nullptr : _wfopen(out_path.c_str(), L"wb");
  if (out == nullptr) {
    return kFailed;
  }
  for (int i = 1; i < count; ++i) {
    for (const wchar_t* unit = words[i]; *unit != L'\0'; ++unit) {
      std::fprintf(out, "%04x ", static_cast<unsigned>(*unit));
    }
    std::fputc('\n', out);
  }
  LocalFree(words);
  return std::fclose(out) == 0 ? kRecorded : kFailed;
}
