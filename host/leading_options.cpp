#include "host/leading_options.h"

namespace qv {

LeadingOptions::LeadingOptions() {
  set_help_flag();
  prefix_command();
  // A repeated option takes its last value, as the shells' tools do.
  option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

std::string LeadingOptions::parseLeading(const std::vector<std::string>& args,
                                         std::vector<std::string>& rest) {
  rest.clear();
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    parse(reversed);
  } catch (const CLI::ParseError& e) {
    return e.what();
  }
  // What CLI11 did not take, in order: an unknown option comes before the
  // first plain word; `--` marks the start of the words, which are taken as
  // they stand.
  auto word = missing_.begin();
  if (word != missing_.end()) {
    switch (word->first) {
      case CLI::detail::Classifier::POSITIONAL_MARK: ++word; break;
      case CLI::detail::Classifier::NONE: break;
      default: return "unknown option " + word->second;
    }
  }
  for (; word != missing_.end(); ++word) rest.push_back(word->second);
  return "";
}

}  // namespace qv
