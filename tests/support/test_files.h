#pragma once
// Scratch directories, files and a capture of standard output, for tests.

#include <filesystem>
#include <string>

/// A fresh directory under the system's temporary directory, removed with
/// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);

/// How many times `part` stands in `text`, overlapping ones counted.
std::size_t count_occurrences(const std::string& text, const std::string& part);

/// Sends file descriptor 1 to a file while it lives; text() reads what came.
class CapturedStdout {
public:
    CapturedStdout();
    ~CapturedStdout();
    std::string text();

private:
    TempDir dir_;
    int saved_ = -1;
    bool restored_ = false;
    void restore();
};

/// Runs the working directory change of a test and undoes it.
class InDirectory {
public:
    explicit InDirectory(const std::filesystem::path& dir);
    ~InDirectory();

private:
    std::filesystem::path previous_;
};
