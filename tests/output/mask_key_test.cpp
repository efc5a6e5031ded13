// The key file of the mask tokens: made once, private, read back the same.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "output/mask_key.h"
#include "support/test_files.h"

TEST(MaskKey, MadeOncePrivateAndReadBack) {
    TempDir dir;
    std::string path = dir.file("mask.key");
    MaskKey made;
    std::string problem;
    // The file does not exist yet, so this call makes the key; the second call on the same path
    // has to read it.
    ASSERT_TRUE(load_mask_key(path, made, problem)) << problem;
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(read_file(path), mask_key_text(made));
    // 64 hex digits and a newline.
    EXPECT_EQ(read_file(path).size(), 65u);
    MaskKey again;
    ASSERT_TRUE(load_mask_key(path, again, problem)) << problem;
    EXPECT_EQ(again.bytes, made.bytes);
    EXPECT_EQ(mask_token(again, "secret"), mask_token(made, "secret"));
    // Nothing but the key is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(MaskKey, RunsStartedTogetherShareOneKey) {
    TempDir dir;
    std::string path = dir.file("mask.key");
    // Threads stand in for separate runs. Each writes its own array element, and the results are
    // read only after all have been joined, so no lock is needed.
    constexpr int kRuns = 8;
    MaskKey keys[kRuns];
    bool loaded[kRuns] = {};
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i) {
        runs.emplace_back([&, i] {
            std::string problem;
            loaded[i] = load_mask_key(path, keys[i], problem);
        });
    }
    for (std::thread& run : runs) run.join();
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_TRUE(loaded[i]);
        // A run that loses the race must take the key in the file and not keep one of its own, or
        // its tokens would match no other run's.
        EXPECT_EQ(keys[i].bytes, keys[0].bytes);
    }
}

TEST(MaskKey, RefusesKeysThatAreNone) {
    // Each text is wrong in one way only. The first holds 64 good digits, so its mode must be the
    // reason; the last has the right length but ends in g.
    struct Case {
        const char* name;
        std::string text;
        mode_t mode;
        const char* problem;
    } cases[] = {
        {"readable by others", std::string(64, 'a') + "\n", 0644,
         "may be read or changed by others"},
        {"too short", std::string(62, 'a') + "\n", 0600, "does not hold 64 hex digits"},
        {"not hex", std::string(63, 'a') + "g\n", 0600, "does not hold 64 hex digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.file("mask.key");
        write_file(path, c.text);
        // Set explicitly, since the mode of a newly written file depends on the umask.
        chmod(path.c_str(), c.mode);
        MaskKey key;
        std::string problem;
        EXPECT_FALSE(load_mask_key(path, key, problem));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    MaskKey key;
    std::string problem;
    // A missing key file is normally made, but here its directory is missing too, so making it
    // fails.
    EXPECT_FALSE(load_mask_key("/nonexistent-dir/mask.key", key, problem));
    EXPECT_NE(problem.find("cannot make the mask key"), std::string::npos) << problem;
}
