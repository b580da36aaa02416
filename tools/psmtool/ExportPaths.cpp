/*
 * Works out file names only and creates nothing on disk; the caller makes the folder. ExportPaths
 * cleans each group name with FileStem, adds a prefix where OUT is a pattern, and returns one path
 * per group in the order of the groups, so the caller can index both alike.
 */
#include "tools/psmtool/ExportPaths.h"

#include <filesystem>
#include <set>

namespace psmtool {

namespace {

bool EndsWithCsv(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".csv";
}

}  // namespace

std::string FileStem(const std::string& groupName, size_t position) {
  std::string stem;
  for (char c : groupName) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
    // Replacement goes byte by byte, so a two-byte UTF-8 letter becomes "__".
    stem += keep ? c : '_';
  }
  // "." and ".." are not files; a leading dot would hide one.
  if (!stem.empty() && stem.front() == '.') stem.front() = '_';
  if (stem.empty()) stem = "group_" + std::to_string(position + 1);
  return stem;
}

ExportTargets ExportPaths(const std::string& out, const std::vector<std::string>& groupNames) {
  namespace fs = std::filesystem;
  ExportTargets targets;
  const bool file = EndsWithCsv(out);
  if (file && groupNames.size() == 1) {
    targets.files.push_back(out);
    return targets;
  }
  fs::path folder;
  std::string prefix;
  if (file) {
    const fs::path p(out);
    // For out/run.csv with groups A and B the files are out/run_A.csv and out/run_B.csv;
    // targets.folder stays empty.
    folder = p.parent_path();
    prefix = p.stem().string() + "_";
  } else {
    folder = out;
    targets.folder = out;
  }
  std::set<std::string> used;
  for (size_t i = 0; i < groupNames.size(); ++i) {
    const std::string stem = prefix + FileStem(groupNames[i], i);
    std::string name = stem + ".csv";
    // Different groups can clean to one name: "a b" and "a/b" give a_b.csv and a_b_2.csv.
    for (int n = 2; used.count(name); ++n) name = stem + "_" + std::to_string(n) + ".csv";
    used.insert(name);
    targets.files.push_back((folder / name).string());
  }
  return targets;
}

}  // namespace psmtool
