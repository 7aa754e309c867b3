// The fieldcal_fit command: option parsing, the fit of a sample file and --synthesize.
#ifndef FIELDCAL_FIT_FIT_COMMAND_H
#define FIELDCAL_FIT_FIT_COMMAND_H

#include <iosfwd>
#include <string>
#include <vector>

namespace fieldcal_fit {

constexpr int kExitAccepted = 0;
constexpr int kExitRejected = 1;
constexpr int kExitBadInput = 2;

// Runs the command with its arguments (without the program name); returns the exit code.
int runFitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace fieldcal_fit

#endif
