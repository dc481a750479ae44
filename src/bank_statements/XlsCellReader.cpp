// XlsCellReader <most bytes of memory> <most processor seconds> <file.xls>
//
// Reads the first sheet of an old Excel file with FreeXL and writes the
// cells that hold something to its standard output (the form ReadXlsFile
// reads: row u32, column u16, 'n' and a double or 't' and a u32 length and
// UTF-8, all little-endian; 'e' at the end). The program starts it for each
// .xls file, so that a fault of the library on a damaged or crafted file
// (FreeXL has read past its buffers on such files) ends this process, under
// limits of memory and processor time, and never the program.
//
// Exit codes: 0 read, 2 wrong arguments, 3 no readable .xls file, 4 out of
// memory. Past the processor limit the system ends it (SIGXCPU).

#include <freexl.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// AddressSanitizer reserves terabytes of address space at start, so that a
// limit on it fails every allocation: checking builds keep only the
// processor limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

void put(const void* data, size_t length)
{
    if (std::fwrite(data, 1, length, stdout) != length)
        std::exit(3);
}

template <typename T> void putLittleEndian(T value)
{
    unsigned char raw[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        raw[i] = static_cast<unsigned char>(static_cast<uint64_t>(value) >> (8 * i));
    put(raw, sizeof raw);
}

void putPlace(char kind, unsigned int row, unsigned short column)
{
    put(&kind, 1);
    putLittleEndian<uint32_t>(row);
    putLittleEndian<uint16_t>(column);
}

void putNumber(unsigned int row, unsigned short column, double value)
{
    putPlace('n', row, column);
    uint64_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    putLittleEndian<uint64_t>(raw);
}

void putText(unsigned int row, unsigned short column, const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0)
        return;
    putPlace('t', row, column);
    putLittleEndian<uint32_t>(static_cast<uint32_t>(length));
    put(text, length);
}

int endWith(const void* handle, int code)
{
    if (handle)
        freexl_close(handle);
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const long long memory = std::atoll(argv[1]);
    const long long seconds = std::atoll(argv[2]);
    if (memory > 0 && !kSanitized) {
        const rlimit limit{static_cast<rlim_t>(memory), static_cast<rlim_t>(memory)};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            return 2;
    }
    if (seconds > 0) {
        // The soft limit sends SIGXCPU; the hard one, a second later, kills.
        const rlimit limit{static_cast<rlim_t>(seconds), static_cast<rlim_t>(seconds + 1)};
        if (setrlimit(RLIMIT_CPU, &limit) != 0)
            return 2;
    }

    const void* handle = nullptr;
    const int opened = freexl_open(argv[3], &handle);
    // FreeXL 1.0.6 gives no handle, and yet FREEXL_OK, when the grid its
    // DIMENSIONS record claims does not fit in memory.
    if (opened == FREEXL_INSUFFICIENT_MEMORY || (opened == FREEXL_OK && !handle))
        return endWith(handle, 4);
    if (opened != FREEXL_OK)
        return endWith(handle, 3);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        return endWith(handle, 3);
    // FreeXL keeps the sheet as the grid its DIMENSIONS record claims; only
    // the cells it reports holding something are written.
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                return endWith(handle, 3);
            switch (value.type) {
            case FREEXL_CELL_INT:
                putNumber(r, c, value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                putNumber(r, c, value.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                putText(r, c, value.value.text_value);
                break;
            default:
                break;
            }
        }
    }
    const char end = 'e';
    put(&end, 1);
    if (std::fflush(stdout) != 0)
        return endWith(handle, 3);
    return endWith(handle, 0);
}
