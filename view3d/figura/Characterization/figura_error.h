// How the character library reports a failure as Faultbook's last error.
#pragma once

#include <string>

namespace Figura {

// Sets the last error, code 0, to "File Name: " file "\t Line Number: " line and the message in
// double quotes: file and line name the report's place in the sources.
void ReportFiguraError(const char* file, int line, const std::string& message);

}  // namespace Figura
