// The fuzz targets' page keeping (RecycledPages.cpp), linked here as in the targets: the
// calls below reach it through --wrap.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// With read and write protection, these flags make a mapping whose pages are kept after munmap;
// the last test departs from that combination in one respect per case.
constexpr int kPicture = MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE;

char* MapPicture(size_t length) {
    void* at = mmap(nullptr, length, PROT_READ | PROT_WRITE, kPicture, -1, 0);
    return at == MAP_FAILED ? nullptr : static_cast<char*>(at);
}

// Whether any page of [at, at + length) is mapped at all.
bool Mapped(const void* at, size_t length) {
    // mincore fills one byte per page, so the count rounds up: 12388 bytes need 4.
    std::vector<unsigned char> pages((length + 4095) / 4096);
    // mincore fails with ENOMEM when the range holds unmapped memory; success and any other error
    // count as mapped.
    return mincore(const_cast<void*>(at), length, pages.data()) == 0 || errno != ENOMEM;
}

TEST(RecycledPages, AKeptPictureComesBackZeroedOnlyForItsLength) {
    // Ends 100 bytes into a fourth page, so a length that is no whole number of pages is covered
    // too.
    const size_t length = 3 * 4096 + 100;
    char* first = MapPicture(length);
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xAB, length);
    ASSERT_EQ(munmap(first, length), 0);
    EXPECT_TRUE(Mapped(first, length)) << "a picture's pages are kept";

    // Another length never gets it: its fence would not lie right behind the picture.
    char* other = MapPicture(length + 4096);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);

    // The same length must bring back the same address, where any byte not cleared would still
    // show 0xAB.
    char* again = MapPicture(length);
    ASSERT_EQ(again, first);
    for (size_t i = 0; i < length; ++i) {
        if (again[i] != 0) FAIL() << "byte " << i << " kept from the last picture";
    }
    ASSERT_EQ(munmap(again, length), 0);
    ASSERT_EQ(munmap(other, length + 4096), 0);
}

TEST(RecycledPagesDeathTest, AWriteJustPastEitherEndFaults) {
    const size_t length = 2 * 4096;
    char* picture = MapPicture(length);
    ASSERT_NE(picture, nullptr);
    // Both end bytes must be writable, so that the deaths below come from the neighbouring bytes
    // alone.
    picture[0] = 1;
    picture[length - 1] = 1;
    // volatile keeps the compiler from dropping stores whose result is never read.
    volatile char* before = picture - 1;
    volatile char* after = picture + length;
    // The write runs in a child process, so this one lives on to try the other end and unmap.
    EXPECT_DEATH(*before = 1, "");
    EXPECT_DEATH(*after = 1, "");
    ASSERT_EQ(munmap(picture, length), 0);
}

TEST(RecycledPages, OtherMappingsGoToTheSystem) {
    struct Case {
        const char* what;
        int protection, flags;
    };
    const Case cases[] = {
        {"not populated", PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS},
        {"read only", PROT_READ, kPicture},
        {"shared", PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_POPULATE},
    };
    for (const Case& c : cases) {
        void* at = mmap(nullptr, 4096, c.protection, c.flags, -1, 0);
        ASSERT_NE(at, MAP_FAILED) << c.what;
        ASSERT_EQ(munmap(at, 4096), 0) << c.what;
        EXPECT_FALSE(Mapped(at, 4096)) << c.what << ": unmapped at once";
    }
}

}  // namespace
