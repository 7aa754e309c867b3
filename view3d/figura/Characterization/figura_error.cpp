/*
 * Joins a report's place and message into one text and sets it as the last error that the rest of
 * the program can read.
 */
#include "figura_error.h"

#include "faultbook/stageplay_common_error_msg.h"

namespace Figura {

void ReportFiguraError(const char* file, int line, const std::string& message) {
  Faultbook::SErrorMsg error;
  error.code = 0;
  error.text = std::string("File Name: ") + file + "\t Line Number: " + std::to_string(line) +
               "\"" + message + "\"";
  Faultbook::StageplayCommonErrorMsg::instance()->SetLastErrorMsg(error);
}

}  // namespace Figura
