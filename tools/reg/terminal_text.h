// The terminal speaks the encoding of the user's locale; the registry holds
// text in the system's ANSI code page. reg converts between the two, so what
// a user types is what the programs show, and what they stored is what reg
// prints. Where the two are one encoding, or the locale is unknown, bytes
// pass unchanged.
#pragma once
#include <memory>
#include <optional>
#include <streambuf>
#include <string>

namespace reg {

// Reads the locale's encoding once; call before any conversion.
void init_terminal_text();
// A command-line argument in the code page; nullopt when it holds a character
// the code page cannot.
std::optional<std::string> from_terminal(const std::string& text);
// While it lives, standard output and error convert what reg prints, a
// whole line at a time.
class TerminalOutput {
 public:
  TerminalOutput();
  ~TerminalOutput();
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

 private:
  std::unique_ptr<std::streambuf> out_, err_;
  std::streambuf* old_out_;
  std::streambuf* old_err_;
};

}  // namespace reg
