// The --drive options of the hosts: each "L=DIR" maps a drive; without any,
// C: is the current directory.
#pragma once

#include <string>
#include <vector>

#include "host/drives/host_drives.h"

namespace qv {

// False with `error` set when a mapping cannot be made.
bool mapDriveOptions(HostDrives& drives, const std::vector<std::string>& options,
                     std::string& error);

}  // namespace qv
