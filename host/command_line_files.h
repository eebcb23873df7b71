// The files the command line names, read or opened before the run starts, so
// that a bad one ends it at once with a one-line reason. None of them waits
// for the other end of a FIFO that has none.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace qv {

// The whole content of the input `path`, at most `maxBytes` of it. A
// directory, a file that cannot be read, one longer than `maxBytes` and a
// FIFO or device that yields nothing are refused, with the reason in `why`;
// an empty regular file is an empty input.
bool readInputFile(const std::string& path, size_t maxBytes, std::string& out, std::string& why);

// What an output file opened for writing starts with.
enum class OutputStart {
  Append,  // its content, written after
  Empty,   // nothing: emptied now
  Kept,    // its content until replaceOutput writes the new one
};

// `path` opened for writing. A directory, a file that cannot be written and
// a FIFO without a reader are refused (null, the reason in `why`).
std::FILE* openOutputFile(const std::string& path, OutputStart start, std::string& why);

// Replaces the content of the output `f` (from openOutputFile) by `data` and
// closes it. False when the data did not all arrive.
bool replaceOutput(std::FILE* f, const std::string& data);

}  // namespace qv
