/*
 * Parses the options, then runs the program unless parsing returned an exit code.
 */
#include "app/Program.h"
#include "app/ProgramOptions.h"

int main(int argc, char** argv) {
  app::ProgramOptions options;
  if (auto exitCode = app::ParseProgramOptions(argc, argv, options)) return *exitCode;
  return app::RunProgram(options);
}
