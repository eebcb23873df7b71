// qvcall: calls the BASIC program of the resident kernel (started by qvrt in
// a terminal) through its pop-up interface, and prints the program's result.
#include <cstdio>
#include <string>
#include <vector>

#include "host/leading_options.h"
#include "host/terminal/api_socket.h"
#include "tools/lib/program_main.h"

namespace {

// Joins the command-line words into one text, sends it to the resident kernel as a single request
// and maps the reply to an exit status. Bad options and overlong text are turned away before any
// request is made. After that the reply's ax field decides the outcome: one value leads to
// printing the result on standard output, and the others lead to a message on standard error.
const char* kUsage =
    "usage: qvcall [--queued] [--] TEXT...\n"
    "Calls the BASIC program of the resident Quorvale kernel with TEXT and prints\n"
    "its result. Exit status: 0 when the program answered, 1 when the kernel could\n"
    "not serve the call, 2 on bad usage, 3 when no kernel is resident.\n"
    "  --queued   queue the call for the kernel's next chance instead of waiting\n"
    "  --version  the version\n";

// The exit statuses, one each for what a script may want to tell apart.
enum Status { kAnswered = 0, kNotServed = 1, kBadUsage = 2, kNoKernel = 3 };

int run(int argc, char** argv) {
  bool queued = false, help = false, version = false;
  qv::LeadingOptions app;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.add_flag("--queued", queued);
  std::vector<std::string> words;
  std::string error = app.parseLeading({argv + 1, argv + argc}, words);
  if (!error.empty()) {
    std::fprintf(stderr, "qvcall: %s\n%s", error.c_str(), kUsage);
    return kBadUsage;
  }
  if (help) {
    std::fputs(kUsage, stdout);
    return kAnswered;
  }
  if (version) {
    qv::printVersion("qvcall");
    return kAnswered;
  }
  std::string text;
  // Words are joined with single spaces, so the arguments "a" and "b c" become "a b c" and the
  // boundaries between them are lost. No space is put before the first word.
  for (size_t i = 0; i < words.size(); ++i) text += (i ? " " : "") + words[i];
  // The limit applies to the joined text, separating spaces included; a text of exactly
  // kApiMaxText bytes still passes.
  if (text.size() > qv::kApiMaxText) {
    std::fprintf(stderr, "qvcall: the text is longer than %zu bytes\n", qv::kApiMaxText);
    return kBadUsage;
  }
  auto answer = qv::apiRequest(queued ? "QUEUE" : "CALL", text);
  if (!answer) {
    std::fprintf(stderr, "qvcall: no resident Quorvale kernel answers at %s\n",
                 qv::apiSocketPath().c_str());
    return kNoKernel;
  }
  if (answer->ax == "BUSY") {
    std::fprintf(stderr, "qvcall: the kernel is busy with other calls; try again\n");
    return kNotServed;
  }
  if (answer->ax == "ERROR") {
    std::fprintf(stderr, "qvcall: the kernel refused the request\n");
    return kNotServed;
  }
  if (answer->ax == "0000") {
    std::fprintf(stderr, "qvcall: no program is serving calls\n");
    return kNotServed;
  }
  // This must stay after the tests for the replies that have their own messages, since it catches
  // every value but the successful one and can only report it as it came.
  if (answer->ax != "4F4B") {
    std::fprintf(stderr, "qvcall: the kernel could not serve the call (AX=%s)\n",
                 answer->ax.c_str());
    return kNotServed;
  }
  // Writing by length keeps zero bytes inside the result, which a C string call would cut short.
  std::fwrite(answer->result.data(), 1, answer->result.size(), stdout);
  std::fputc('\n', stdout);
  return kAnswered;
}

}  // namespace

int main(int argc, char** argv) {
  return qv::guardedMain("qvcall", [&] { return run(argc, argv); });
}
