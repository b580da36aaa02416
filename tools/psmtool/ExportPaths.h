// Where `export` writes the CSV file of each group. OUT ending in ".csv"
// names the file itself when there is one group, and the pattern
// OUT-stem_GROUP.csv beside it when there are several; any other OUT is a
// folder holding GROUP.csv per group. Group names become file names with
// characters other than letters, digits, '-', '_' and '.' replaced by '_';
// names that would clash get a number.
#pragma once

#include <string>
#include <vector>

namespace psmtool {

struct ExportTargets {
  std::string folder;  // to create first; empty when OUT is a file name
  std::vector<std::string> files;
};

ExportTargets ExportPaths(const std::string& out, const std::vector<std::string>& groupNames);

// A group name as a file name stem; "group_N" (1-based) for an empty one.
std::string FileStem(const std::string& groupName, size_t position);

}  // namespace psmtool
