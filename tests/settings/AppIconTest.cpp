// The application icon: the .ico the build generates, and the icon resource
// as a program that links it (this test program and TamberPptTool.exe)
// carries it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/Settings.h"
#include "common/WinHandles.h"
#include "support/TestPaths.h"
#include "tool/icon/TrayIconImage.h"

namespace tpt {
namespace {

// In the order of the icon's directory, because the tests use one index for both: index 3 is 32
// pixels, 6 is 64 and 9 is 256.
constexpr int kSizes[] = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
// Opaque ARGB. Its blue byte, 1E, is the zero point of MarkCoverage.
constexpr uint32_t kOrange = 0xFFFF8A1E;

// Reads a little-endian value without a range check of its own, so the caller must know that at +
// 1 lies inside the vector. The bytes 20 00 give 0x0020, which is 32.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(U16(b, at)) | (static_cast<uint32_t>(U16(b, at + 2)) << 16);
}

// Returns the whole file, or an empty vector when it cannot be opened.
std::vector<uint8_t> ReadBytes(const std::wstring& path) {
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!file)
        return {};
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file.get(), &size);
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    // Cuts the buffer to what was really read, so a failed or short read leaves no zero bytes that
    // look like file content.
    bytes.resize(read);
    return bytes;
}

// One image of the icon as straight ARGB, top row first.
struct Image {
    int size = 0;
    std::vector<uint32_t> pixels;
    // Row by row from the top left, with no bounds check; x and y must both be below size.
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * size + x]; }
};

// How much of the white mark covers the pixels within `radius` (design
// units of 1/64 of the edge) of a point: the blue channel rises from the
// orange's 1E to FF under the mark.
double MarkCoverage(const Image& image, float cx, float cy, float radius) {
    // Pixels per design unit: 0.5 for a 32-pixel image and 4 for a 256-pixel one.
    const float u = image.size / 64.0f;
    double sum = 0;
    for (int y = 0; y < image.size; ++y) {
        for (int x = 0; x < image.size; ++x) {
            // Measures from the centre of the pixel, hence the added half.
            const float dx = (x + 0.5f) / u - cx;
            const float dy = (y + 0.5f) / u - cy;
            if (dx * dx + dy * dy > radius * radius)
                continue;
            const uint32_t p = image.At(x, y);
            // A pure orange pixel adds 0, a white one adds 1 and an anti-aliased one a fraction.
            // The sum is therefore an area in pixels, and two sums can be compared when the images
            // have the same size.
            sum += ((p & 0xFF) - 0x1E) / double(0xFF - 0x1E);
        }
    }
    return sum;
}

// The generated .ico, parsed: the directory and every 32-bit DIB with its mask.
class IconFileTest : public testing::Test {
  protected:
    void SetUp() override {
        bytes = ReadBytes(test::BuildPath(L"tool/icon/TamberPptTool.ico"));
        // The file header alone takes 6 bytes. A missing file reads as empty and fails here,
        // before a test indexes into it.
        ASSERT_GT(bytes.size(), 6u) << "the build did not generate the icon file";
    }
    std::vector<uint8_t> bytes;
};

TEST_F(IconFileTest, HoldsTenThirtyTwoBitSizesWithMatchingMasks) {
    // The header is three 16-bit values: a reserved zero, the type and the number of images.
    ASSERT_EQ(U16(bytes, 0), 0);
    ASSERT_EQ(U16(bytes, 2), 1) << "type icon";
    ASSERT_EQ(U16(bytes, 4), 10);
    for (int i = 0; i < 10; ++i) {
        // Directory entries are 16 bytes each and follow the 6-byte header, so entry 0 starts at 6
        // and entry 1 at 22.
        const size_t entry = 6 + 16 * static_cast<size_t>(i);
        const int size = kSizes[i];
        SCOPED_TRACE(size);
        // The width and height fields are single bytes. 256 does not fit and is stored as 0.
        EXPECT_EQ(bytes[entry], size == 256 ? 0 : size);
        EXPECT_EQ(bytes[entry + 1], size == 256 ? 0 : size);
        EXPECT_EQ(U16(bytes, entry + 4), 1) << "planes";
        EXPECT_EQ(U16(bytes, entry + 6), 32) << "bits per pixel";
        const uint32_t length = U32(bytes, entry + 8);
        const uint32_t offset = U32(bytes, entry + 12);
        // The sum is taken in size_t, so large values do not wrap in a 64-bit build. The reads
        // below rely on this check to stay inside the file.
        ASSERT_LE(static_cast<size_t>(offset) + length, bytes.size());
        EXPECT_EQ(U32(bytes, offset), 40u) << "BITMAPINFOHEADER";
        EXPECT_EQ(static_cast<int>(U32(bytes, offset + 4)), size);
        // An icon's DIB height counts the colour rows and the mask rows together, so a 32-pixel
        // image states 64.
        EXPECT_EQ(static_cast<int>(U32(bytes, offset + 8)), 2 * size);
        EXPECT_EQ(U16(bytes, offset + 14), 32);
        // The mask has one bit per pixel and its rows are padded to 4 bytes: 4 bytes for 16 or 32
        // pixels, 8 for 40.
        const size_t stride = ((size + 31) / 32) * 4;
        // Header, colour pixels and mask with nothing in between. For 32 pixels that is 40 + 4096
        // + 128 = 4264 bytes.
        ASSERT_EQ(length, 40u + 4u * size * size + stride * size);
        // Fully transparent pixels, and only those, are set in the mask.
        int transparent = 0;
        int partial = 0;
        int mismatches = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const uint32_t p = U32(bytes, offset + 40 + 4 * (size_t(y) * size + x));
                // The mask follows the colour pixels. Both store their rows bottom-up, so the same
                // y addresses the same row in each and no flip is needed.
                const uint8_t m = bytes[offset + 40 + 4 * size_t(size) * size + y * stride + x / 8];
                // The leftmost pixel is the highest bit. For x = 10 that is byte 1 of the row, bit
                // 0x20.
                const bool masked = (m & (0x80 >> (x % 8))) != 0;
                if ((p >> 24) == 0)
                    ++transparent;
                if ((p >> 24) != 0 && (p >> 24) != 0xFF)
                    ++partial;
                if (masked != ((p >> 24) == 0))
                    ++mismatches;
            }
        }
        EXPECT_GT(transparent, 0) << "the corners outside the rounded square";
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(partial, 0) << "the edges are anti-aliased";
    }
}

// Unpacks one image by its place in the directory. It does no range checks, so the index and the
// stored offsets must be valid.
Image ImageFromFile(const std::vector<uint8_t>& bytes, int index) {
    const size_t entry = 6 + 16 * static_cast<size_t>(index);
    const size_t offset = U32(bytes, entry + 12);
    Image image;
    image.size = static_cast<int>(U32(bytes, offset + 4));
    image.pixels.resize(static_cast<size_t>(image.size) * image.size);
    for (int y = 0; y < image.size; ++y) {
        for (int x = 0; x < image.size; ++x) {
            // DIB rows are stored bottom-up.
            image.pixels[size_t(image.size - 1 - y) * image.size + x] =
                U32(bytes, offset + 40 + 4 * (size_t(y) * image.size + x));
        }
    }
    return image;
}

// The pixels of an icon handle, straight ARGB.
Image ImageFromIcon(HICON icon) {
    Image image;
    ICONINFO info{};
    // On failure the image keeps size 0, which the callers catch by comparing the size before they
    // read a pixel.
    if (!::GetIconInfo(icon, &info))
        return image;
    // GetIconInfo hands over two new bitmaps that the caller must delete, so both get an owner
    // even though the mask is not read.
    UniqueBitmap color(info.hbmColor);
    UniqueBitmap mask(info.hbmMask);
    BITMAP bm{};
    ::GetObjectW(color.get(), sizeof(bm), &bm);
    image.size = bm.bmWidth;
    image.pixels.resize(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = bm.bmWidth;
    // A negative height asks for the rows top-down, which is the order Image::At expects.
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    WindowDc screen(nullptr);
    ::GetDIBits(screen.get(), color.get(), 0, bm.bmHeight, image.pixels.data(), &bi,
                DIB_RGB_COLORS);
    return image;
}

TEST_F(IconFileTest, TheTrayIconDesignInOrangeWithAMarkTaperedAtBothEnds) {
    const uint32_t savedTheme = ThemeColor();
    // The tray icon is compared with the orange application icon, so the theme takes that colour
    // before MakeTrayIcon runs.
    SetThemeColor(kOrange);
    for (int index : {3, 6, 9}) {  // 32, 64 and 256 pixels
        const Image app = ImageFromFile(bytes, index);
        const int n = app.size;
        SCOPED_TRACE(n);
        // Takes design units, 64 to the edge, so one point serves all sizes: 50 is pixel 25 at 32
        // pixels and pixel 200 at 256.
        const auto at = [&](float gx, float gy) {
            const float u = n / 64.0f;
            return app.At(static_cast<int>(gx * u), static_cast<int>(gy * u));
        };
        EXPECT_EQ(at(0.2f, 0.2f) >> 24, 0u) << "outside the rounded square";
        EXPECT_EQ(at(50, 50), kOrange) << "the square";
        EXPECT_EQ(at(32, 58), kOrange);
        EXPECT_EQ(at(29.25f, 21.75f), 0xFFFFFFFFu) << "the middle of the mark";

        UniqueIcon tray(MakeTrayIcon(n));
        ASSERT_TRUE(tray);
        const Image trayImage = ImageFromIcon(tray.get());
        // Equal sizes are needed both for reading the same pixel in each image and for comparing
        // their coverage sums.
        ASSERT_EQ(trayImage.size, n);
        // Same square, same middle of the mark; thinner only at the two ends.
        EXPECT_EQ(trayImage.At(n / 2, n - n / 8), app.At(n / 2, n - n / 8));
        const double middleApp = MarkCoverage(app, 29.25f, 21.75f, 4);
        const double middleTray = MarkCoverage(trayImage, 29.25f, 21.75f, 4);
        // Allows 3 percent plus half a pixel for differences in edge smoothing. A tray sum of 100
        // may differ by 3.5.
        EXPECT_NEAR(middleApp, middleTray, middleTray * 0.03 + 0.5);
        // The two ends of the mark in design units, lower left and upper right.
        for (auto end : {std::pair{16.0f, 47.0f}, std::pair{49.0f, 20.0f}}) {
            const double appEnd = MarkCoverage(app, end.first, end.second, 5);
            const double trayEnd = MarkCoverage(trayImage, end.first, end.second, 5);
            // A tapered end must cover at least a fifth less than the tray icon's end; the check
            // below keeps it from vanishing altogether.
            EXPECT_LT(appEnd, trayEnd * 0.8) << "end at " << end.first << "," << end.second << ": "
                                             << appEnd << " vs " << trayEnd;
            EXPECT_GT(appEnd, 0) << "the mark still reaches the end";
        }
    }
    SetThemeColor(savedTheme);
}

// The resources of a module that links the icon: one icon group, id 1,
// ten 32-bit sizes, each loadable at its size.
void ExpectIconResources(HMODULE module) {
    // Names are kept as plain integers. A numeric resource id arrives as the number itself in the
    // pointer, so id 1 compares equal to 1, while a text name would be an address.
    std::vector<ULONG_PTR> groups;
    ::EnumResourceNamesW(
        module, RT_GROUP_ICON,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) -> BOOL {
            // The lambda has to convert to a plain callback and so cannot capture; the vector
            // travels through the LONG_PTR argument.
            reinterpret_cast<std::vector<ULONG_PTR>*>(out)->push_back(
                reinterpret_cast<ULONG_PTR>(name));
            // Goes on with the enumeration, so that a second group would be counted too.
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&groups));
    ASSERT_EQ(groups.size(), 1u) << "one application icon";
    ASSERT_EQ(groups[0], 1u) << "icon group id 1";

    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    ASSERT_NE(found, nullptr);
    const auto* group = static_cast<const uint8_t*>(::LockResource(::LoadResource(module, found)));
    ASSERT_NE(group, nullptr);
    // Copied into a vector so that U16 can read it. The locked pointer belongs to the module and
    // needs no release.
    const std::vector<uint8_t> directory(group, group + ::SizeofResource(module, found));
    ASSERT_GE(directory.size(), 6u + 14u * 10u);
    EXPECT_EQ(U16(directory, 4), 10);
    for (int i = 0; i < 10; ++i) {
        // A group entry in a resource is 14 bytes, not 16 as in the file, because it ends in a
        // 2-byte icon id instead of a 4-byte offset. Ten of them and the header make 146 bytes.
        const size_t entry = 6 + 14 * static_cast<size_t>(i);
        const int size = kSizes[i];
        EXPECT_EQ(directory[entry], size == 256 ? 0 : size);
        EXPECT_EQ(U16(directory, entry + 6), 32) << size;
    }
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        // Loaded without LR_SHARED, so the icon belongs to the caller and UniqueIcon has to
        // destroy it.
        UniqueIcon icon(static_cast<HICON>(
            ::LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
        ASSERT_TRUE(icon);
        const Image image = ImageFromIcon(icon.get());
        ASSERT_EQ(image.size, size);
        // Design point 50,50 in whole pixels, inside the square and off the mark: 12 at 16 pixels,
        // 200 at 256.
        const uint32_t square = image.At(size * 50 / 64, size * 50 / 64);
        // Compares the colour without its alpha byte.
        EXPECT_EQ(square & 0xFFFFFF, kOrange & 0xFFFFFF) << std::hex << square;
        EXPECT_EQ(image.At(0, 0) & 0xFFFFFF, 0u) << "transparent corner";
    }
}

TEST(AppIconResource, LinkedIntoThisTestProgram) {
    // The handle of the running program comes without a reference of its own, so it is not
    // released.
    ExpectIconResources(::GetModuleHandleW(nullptr));
}

#ifdef TPT_MAIN_EXECUTABLE
TEST(AppIconResource, CarriedByTheMainProgram) {
    // Opened as data, which is enough for resource lookups and runs nothing. The handle must stay
    // open during the checks, as the resource pointers lead into its mapping.
    UniqueModule module(
        ::LoadLibraryExW(test::WindowsPath(TPT_MAIN_EXECUTABLE).c_str(), nullptr,
                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    ASSERT_TRUE(module) << "cannot load " << TPT_MAIN_EXECUTABLE;
    ExpectIconResources(module.get());
}
#endif

}  // namespace
}  // namespace tpt
