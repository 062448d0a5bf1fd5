// The lines of check for one file, kept or written out a piece at a time: a listing of megabytes
// crosses many pieces and must come out whole and in order either way, and a failed write must
// not pass for a finished one.
#include <gtest/gtest.h>

#include <string>

#include "script/problem_listing.h"

namespace {

using ms::ProblemListing;

TEST(ProblemListing, LargeListingComesOutWholeKeptOrWritten) {
    struct Row {
        const char* name;
        bool written;
        bool writeFails;
    };
    const Row rows[] = {{"kept", false, false}, {"written", true, false}, {"write fails", true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProblemListing listing(ProblemListing::Format::Text, "Envir/a.txt");
        std::string out;
        int writes = 0;
        if (row.written)
            listing.writeTo([&](const std::string& piece) {
                ++writes;
                out += piece;
                return !row.writeFails;
            });
        std::string expected;
        const int problems = 30000;  // about 2.5 MB of lines
        for (int i = 0; i < problems; ++i) {
            const std::string message =
                "\xe6\xa0\x87\xe7\xad\xbe @L" + std::to_string(i) + " \xe4\xb8\x8d\xe5\xad\x98\xe5\x9c\xa8";
            listing.add(ms::ProblemView{"undefined-label", ms::Severity::Error, i, i % 7, 3, message});
            expected += "Envir/a.txt:" + std::to_string(i + 1) + ":" + std::to_string(i % 7 + 1) +
                        ": error: " + message + " [undefined-label]\n";
        }
        EXPECT_EQ(listing.count(ms::Severity::Error), static_cast<size_t>(problems));
        if (!row.written) {
            EXPECT_GT(listing.pieces().size(), 1u);
            for (const std::string& piece : listing.pieces()) out += piece;
            EXPECT_EQ(out, expected);
            continue;
        }
        EXPECT_EQ(listing.flush(), !row.writeFails);
        if (row.writeFails) {
            EXPECT_EQ(writes, 1);  // nothing more is written after a failure
        } else {
            EXPECT_GT(writes, 1);
            EXPECT_EQ(out, expected);
        }
    }
}

}  // namespace
