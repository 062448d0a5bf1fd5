#include <filesystem>
#include <gtest/gtest.h>

#include "preview/background_picture.h"
#include "temp_dir.h"

using namespace ms;

TEST(BackgroundPicture, ReadsOnlyWhatCanBeAPicture) {
    test::TempDir dir;
    dir.write("Pics/BG.png", "\x89PNG-bytes");
    const std::string huge = dir.file("huge.png");
    dir.write("huge.png", "");
    std::filesystem::resize_file(huge, kMaxBackgroundPictureBytes + 1);  // sparse where it can be

    EXPECT_EQ(readBackgroundPicture(""), "");
    EXPECT_EQ(readBackgroundPicture("0"), "");  // the key's default
    EXPECT_EQ(readBackgroundPicture(dir.file("missing.png")), "");
    EXPECT_EQ(readBackgroundPicture(dir.path()), "");  // a folder
    EXPECT_EQ(readBackgroundPicture(huge), "");
    // Settings written on Windows: other separators and letter case.
    EXPECT_EQ(readBackgroundPicture(dir.path() + "\\pics\\bg.PNG"), "\x89PNG-bytes");
}
