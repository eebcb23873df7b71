// DOS attributes and DOS date and time of host files.
//
// Read-only is the owner-write permission bit (setting it takes every write
// bit away, clearing it gives the owner write permission back). Hidden,
// system and archive live in the extended attribute user.DOSATTRIB, written
// as Samba's text form ("0x22"); where the file system has no extended
// attributes, or a file has none, files show archive and directories nothing.
// Directories are never read-only.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>

namespace qv {

// The attribute byte of an open host file or directory.
uint8_t dosAttributesOf(int fd, const struct stat& st);

// Sets read-only (files only), hidden, system and archive.
// Returns 0 or an errno value.
int setDosAttributes(int fd, const struct stat& st, uint8_t attributes);

// Marks a file as changed since its last backup (archive), where the file
// system keeps the attribute.
void markArchive(int fd, const struct stat& st);

// DOS date and time words of a host time, in local time, clamped to the range
// DOS can hold (1980 to 2107).
void dosDateTimeOf(time_t t, uint16_t& time, uint16_t& date);
time_t hostTimeOf(uint16_t time, uint16_t date);

}  // namespace qv
