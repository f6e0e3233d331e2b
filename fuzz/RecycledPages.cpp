// The pictures' pages, kept by the fuzz targets from one input to the next.
//
// Every input ends by starting the kept editor session afresh (fuzz/KeptSession.h): its pictures
// are unmapped and new ones map fresh pages (widgets/Surface.cpp PixelStore) that the kernel must
// find and zero, and the next input's level resizes them again. Under the fuzzer that costs more
// than painting them. The targets are linked with --wrap=mmap and --wrap=munmap, so the core's
// calls come here. A picture's mapping (anonymous, private, populated, read and write) that the
// editor unmaps is kept, and a later one of the same length gets it back zeroed, as a fresh one
// would be. Any other call goes to the system unchanged.
//
// Each kept mapping lies between two pages that no access may touch: a picture written past
// either end faults at once, where a fresh mapping might have been followed by other memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <vector>

extern "C" void* __real_mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset);
extern "C" int __real_munmap(void* address, size_t length);

namespace {

struct Mapping {
    char* start;    // the first page the editor may use
    size_t length;  // the editor's length, rounded up to whole pages
};

std::vector<Mapping> Reserved(size_t count) {
    std::vector<Mapping> mappings;
    mappings.reserve(count);
    return mappings;
}

// Only ever touched by the thread that runs the inputs. Room for more than they will hold, so
// that no input grows them: libFuzzer runs again an input that leaves memory allocated.
std::vector<Mapping>& Lent() {
    static std::vector<Mapping> lent = Reserved(64);
    return lent;
}
std::vector<Mapping>& Spare() {
    static std::vector<Mapping> spare = Reserved(1024);
    return spare;
}

// More than the largest pictures of a few inputs together: past it, spares go back to the system.
constexpr size_t kMaxSpareBytes = size_t(256) << 20;
size_t spareBytes = 0;

size_t PageSize() {
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

size_t WholePages(size_t length) { return (length + PageSize() - 1) / PageSize() * PageSize(); }

bool IsPicture(void* address, int protection, int flags, int fd, off_t offset) {
    return address == nullptr && protection == (PROT_READ | PROT_WRITE) &&
           flags == (MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE) && fd == -1 && offset == 0;
}

void Unmap(const Mapping& mapping) { __real_munmap(mapping.start - PageSize(), mapping.length + 2 * PageSize()); }

}  // namespace

extern "C" void* __wrap_mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    if (length == 0 || !IsPicture(address, protection, flags, fd, offset)) {
        return __real_mmap(address, length, protection, flags, fd, offset);
    }
    const size_t pages = WholePages(length);
    std::vector<Mapping>& spare = Spare();
    for (size_t i = spare.size(); i-- > 0;) {
        if (spare[i].length != pages) continue;
        const Mapping mapping = spare[i];
        spare.erase(spare.begin() + ptrdiff_t(i));
        spareBytes -= pages;
        std::memset(mapping.start, 0, pages);
        Lent().push_back(mapping);
        return mapping.start;
    }
    // Populated as asked, guard pages too (two pages are cheaper than a second call).
    void* whole = __real_mmap(nullptr, pages + 2 * PageSize(), protection, flags, -1, 0);
    if (whole == MAP_FAILED) return MAP_FAILED;
    char* start = static_cast<char*>(whole) + PageSize();
    if (mprotect(whole, PageSize(), PROT_NONE) != 0 || mprotect(start + pages, PageSize(), PROT_NONE) != 0) {
        __real_munmap(whole, pages + 2 * PageSize());
        return MAP_FAILED;
    }
    Lent().push_back(Mapping{start, pages});
    return start;
}

extern "C" int __wrap_munmap(void* address, size_t length) {
    std::vector<Mapping>& lent = Lent();
    for (size_t i = 0; i < lent.size(); ++i) {
        if (lent[i].start != address) continue;
        const Mapping mapping = lent[i];
        lent.erase(lent.begin() + ptrdiff_t(i));
        // Part of a picture (the core never unmaps one) takes all of it back to the system.
        if (WholePages(length) != mapping.length) {
            Unmap(mapping);
            return 0;
        }
        Spare().push_back(mapping);
        spareBytes += mapping.length;
        while (spareBytes > kMaxSpareBytes) {
            spareBytes -= Spare().front().length;
            Unmap(Spare().front());
            Spare().erase(Spare().begin());
        }
        return 0;
    }
    return __real_munmap(address, length);
}
