/*
 * Opens real files with open_output_file and looks at what became of them. A file that is opened
 * is emptied but stays the same inode. A file whose identity is in the kept list is refused before
 * its content is touched.
 */
#include "output/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "support/test_files.h"

namespace {
ino_t inode_of(const std::string& path) {
    struct stat info {};
    // 0 stands for a path that cannot be looked up, as with the new file below.
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

FileIdentity identity_of(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    FileIdentity identity = regular_file_identity(fd);
    close(fd);
    return identity;
}
}   // namespace

TEST(OpenOutputFile, EmptiesWhatItOpensAndKeepsItsFile) {
    struct Case {
        const char* name;
        bool exists;
        std::string before;
    } cases[] = {
        {"a new file", false, ""},
        {"an empty file", true, ""},
        {"yesterday's log", true, "old output\r\nR1# "},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string path = dir.file("log");
        if (c.exists) write_file(path, c.before);
        ino_t before = inode_of(path);
        int fd = -1;
        ASSERT_EQ(open_output_file(path, 0, 0644, {}, fd), OutputOpen::Opened) << c.name;
        // Shorter than yesterday's log, so any old bytes left behind would show after it.
        ASSERT_EQ(write(fd, "new", 3), 3);
        close(fd);
        EXPECT_EQ(read_file(path), "new") << c.name;
        if (c.exists) {
            EXPECT_EQ(inode_of(path), before) << c.name;   // links and owner stay
        }
    }
}

TEST(OpenOutputFile, NeverEmptiesAFileTheRunKeeps) {
    TempDir dir;
    std::string script = dir.file("night.scr");
    write_file(script, "HOST=r1\n");
    ASSERT_EQ(symlink(script.c_str(), dir.file("link").c_str()), 0);
    std::vector<FileIdentity> kept{identity_of(script)};
    // The link has another path but leads to the same file, so comparing names would miss it; the
    // identity does not.
    for (const std::string& path : {script, dir.file("link")}) {
        int fd = -1;
        EXPECT_EQ(open_output_file(path, 0, 0644, kept, fd), OutputOpen::KeptFile) << path;
    }
    EXPECT_EQ(read_file(script), "HOST=r1\n");
}
