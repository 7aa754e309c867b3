// fieldcal_fit: fits a CSV file of magnetometer samples, or writes synthetic ones (--help).
#include <iostream>
#include <string>
#include <vector>

#include "fieldcal_fit/fit_command.h"

int main(int argc, char** argv) {
  return fieldcal_fit::runFitCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                     std::cerr);
}
