/*
 * Maps drives from the option strings in order and stops at the first that fails, keeping those
 * already mapped; an empty list maps the current directory instead.
 */
#include "host/drive_options.h"

namespace qv {

bool mapDriveOptions(HostDrives& drives, const std::vector<std::string>& options,
                     std::string& error) {
  for (const std::string& d : options) {
    std::string why;
    if (!drives.mapOption(d, &why)) {
      error = "bad --drive " + d + ": " + why;
      return false;
    }
  }
  if (options.empty()) {
    std::string why;
    if (!drives.mapCurrentDirectory(&why)) {
      error = "cannot map the current directory as C: " + why;
      return false;
    }
  }
  return true;
}

}  // namespace qv
