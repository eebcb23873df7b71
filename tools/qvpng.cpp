// qvpng: draws a saved screen (the 4000 bytes of cells that qvrt --headless
// --dump-cells writes) as the PNG picture that qvrt --png would write.
#include <cstdio>
#include <string>
#include <vector>

#include "host/command_line_files.h"
#include "host/leading_options.h"
#include "host/render/png_file.h"
#include "kernel/platform/text_display.h"
#include "tools/lib/program_main.h"

namespace {

// Turns a saved screen of cells into a PNG, working from input to output in one pass through run.
// The cells and the font are loaded first, the picture is built completely in memory, and only
// then is the output file opened, so unusable cells or a bad font never touch an existing picture.
// Errors after option parsing go through fail, which prints one line without the usage text.
std::string usage() {
  return std::string(
             "usage: qvpng [--mono] [--font FILE] CELLS PNG\n"
             "       qvpng --help | --version\n"
             "Draws the 80 x 25 screen saved in CELLS (4000 bytes of character and\n"
             "attribute cells, as qvrt --dump-cells writes them) into the 720 x 400 PNG\n"
             "picture PNG.\n"
             "--mono       show the attributes as the monochrome adapter does\n"
             "--font FILE  an 8 x 16 PSF console font (default: ") +
         qv::kDefaultConsoleFont + ")\n";
}

// Returns 2, the same status as a usage error, so a script can't tell the two apart by status.
int fail(const std::string& error) {
  std::fprintf(stderr, "qvpng: %s\n", error.c_str());
  return 2;
}

int run(int argc, char** argv) {
  bool mono = false, help = false, version = false;
  std::string fontPath = qv::kDefaultConsoleFont;
  qv::LeadingOptions app;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.add_flag("--mono", mono);
  app.add_option("--font", fontPath);
  std::vector<std::string> files;
  std::string error = app.parseLeading({argv + 1, argv + argc}, files);
  // The file count isn't checked for --help or --version, so both work without files. A parsing
  // error already found is kept.
  if (error.empty() && !help && !version && files.size() != 2) error = "expected CELLS and PNG";
  if (!error.empty()) {
    std::fprintf(stderr, "qvpng: %s\n%s", error.c_str(), usage().c_str());
    return 2;
  }
  if (help) {
    std::fputs(usage().c_str(), stdout);
    return 0;
  }
  if (version) {
    qv::printVersion("qvpng");
    return 0;
  }
  std::string cells;
  if (!qv::readInputFile(files[0], qv::kScreenBytes, cells, error))
    return fail("cannot read '" + files[0] + "': " + error);
  // The test is for equality because a shorter file can be read without error; 80 x 25 cells of 2
  // bytes make exactly 4000.
  if (cells.size() != qv::kScreenBytes) return fail("'" + files[0] + "' must hold 4000 bytes");
  qv::ConsoleFont font;
  if (!qv::loadConsoleFont(fontPath, font, error)) return fail(error);
  std::string png;
  if (!qv::screenPng(cells, font, mono ? qv::Adapter::Mono : qv::Adapter::Colour, png, error))
    return fail(error);
  std::FILE* out = qv::openOutputFile(files[1], qv::OutputStart::Kept, error);
  if (out == nullptr) return fail("cannot write '" + files[1] + "': " + error);
  if (!qv::replaceOutput(out, png)) return fail("cannot write '" + files[1] + "'");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return qv::guardedMain("qvpng", [&] { return run(argc, argv); });
}
