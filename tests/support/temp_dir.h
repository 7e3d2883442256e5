// A fresh private directory that is removed with everything in it when the object goes away,
// even where a test took the write permission of a directory inside it away.
#pragma once

#include <map>
#include <string>

namespace orx::testsupport {

class TempDir {
 public:
  // Under $TMPDIR (else /tmp), named PREFIX-XXXXXX, mode 0700. Aborts the test program when no
  // directory can be made, as no test could run without one.
  explicit TempDir(const std::string& prefix = "orx-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string Join(const std::string& name) const { return path_ + "/" + name; }
  // File name -> content, for every regular file directly in the directory.
  std::map<std::string, std::string> Files() const;

 private:
  std::string path_;
};

// Writes a whole file (mode 0600), replacing what was there; false on failure.
bool WriteFile(const std::string& path, const std::string& content);
// The whole file, or empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Whether anything (a dangling link too) is at the path.
bool Exists(const std::string& path);
// Permission bits (e.g. 0600), or -1 when the path does not exist.
int Mode(const std::string& path);

}  // namespace orx::testsupport
