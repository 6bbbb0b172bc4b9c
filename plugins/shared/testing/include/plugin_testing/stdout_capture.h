// Collects what the process writes to its standard output (file descriptor 1,
// so printf and every thread count) for as long as the capture lives.
//
//   plugin_testing::StdoutCapture capture;
//   ... code that prints ...
//   EXPECT_EQ(capture.Text(), "[Plugin] startPreview: {} \n");
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace plugin_testing {

class StdoutCapture {
 public:
  StdoutCapture() {
    std::fflush(stdout);
    file_ = std::tmpfile();
    saved_ = ::dup(STDOUT_FILENO);
    EXPECT_TRUE(file_ != nullptr && saved_ >= 0) << "cannot capture standard output";
    if (file_ != nullptr) ::dup2(::fileno(file_), STDOUT_FILENO);
  }
  ~StdoutCapture() {
    // A failing check's report goes to standard output as well, so a test
    // that failed while the capture lived shows what the capture caught.
    const bool failed = ::testing::Test::HasFailure();
    const std::string caught = failed ? Everything() : std::string();
    Restore();
    if (failed) std::printf("--- standard output caught during the failure ---\n%s--- end ---\n", caught.c_str());
    if (file_ != nullptr) std::fclose(file_);
  }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // Everything written since the capture began (or since the last Take).
  std::string Text() { return ReadFrom(taken_); }
  std::string Take() {
    std::string text = Text();
    taken_ += text.size();
    return text;
  }

 private:
  std::string Everything() { return ReadFrom(0); }

  std::string ReadFrom(size_t offset) {
    std::fflush(stdout);
    if (file_ == nullptr) return {};
    // pread leaves the file offset, which standard output shares, where it is.
    std::string text;
    char buffer[4096];
    ssize_t read = 0;
    while ((read = ::pread(::fileno(file_), buffer, sizeof buffer, static_cast<off_t>(offset + text.size()))) > 0) {
      text.append(buffer, static_cast<size_t>(read));
    }
    return text;
  }

  void Restore() {
    std::fflush(stdout);
    if (saved_ < 0) return;
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

  std::FILE* file_ = nullptr;
  int saved_ = -1;
  size_t taken_ = 0;
};

}  // namespace plugin_testing
