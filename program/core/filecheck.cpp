/*
 * Judges a path by its file type alone, without opening it.
 */
#include "filecheck.h"

#include <filesystem>
#include <system_error>

namespace kestor {
namespace {

std::filesystem::file_type TypeOf(const std::string& path) {
  // With an error_code a failed lookup throws no filesystem_error; it yields a type such as none
  // or unknown, which both checks refuse.
  std::error_code error;
  return std::filesystem::status(path, error).type();
}

}  // namespace

bool IsPlainFile(const std::string& path) {
  return !path.empty() && TypeOf(path) == std::filesystem::file_type::regular;
}

bool MayWritePlainFile(const std::string& path) {
  if (path.empty()) return false;
  const std::filesystem::file_type type = TypeOf(path);
  return type == std::filesystem::file_type::regular ||
         type == std::filesystem::file_type::not_found;
}

}  // namespace kestor
