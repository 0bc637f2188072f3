/*
 * Feeds engine::Image small PNG and JPEG inputs and checks the decoded RGBA bytes, the refusals
 * and the log lines that go with them. Good inputs are encoded with libpng and libjpeg into a
 * temporary folder or a memory buffer; bad ones are cut short, faked or carry an overwritten size
 * in their header. Each test builds its own folder and images, so the tests share only the
 * constant pixel table.
 */
#include "engine/renderer/Image.h"

#include "support/HeadlessGL.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using testsupport::TempFolder;

// A 3 x 2 image whose every pixel differs, so row order and channel order both show.
const unsigned char kPixels[3 * 2 * 4] = {
    255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, // top row
    10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 255, // bottom row
};

bool writeRgbPng(const std::string& path, int w, int h, const unsigned char* rgb)
{
    png_image image;
    // The simplified libpng API wants the struct zeroed, its opaque pointer included, before the
    // version and the other fields are set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb, 0, nullptr) != 0;
}

// Fills the image with one colour, so lossy coding has no edges to smear and a pixel can be
// compared within a small tolerance. False means only that the file could not be opened: libjpeg's
// standard error handler exits the process instead of returning.
bool writeJpeg(const std::string& path, int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    for (std::size_t x = 0; x < row.size(); x += 3) {
        row[x] = r;
        row[x + 1] = g;
        row[x + 2] = b;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return true;
}

// A small grey JPEG in memory, baseline or progressive.
std::vector<unsigned char> jpegBytes(bool progressive)
{
    // Starting from null and 0 makes jpeg_mem_dest allocate the buffer itself. Both variables are
    // final only after jpeg_finish_compress, and the buffer is the caller's to free, hence the
    // copy into a vector and the std::free below.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // This needs the defaults in place and must come before compression starts; it turns the frame
    // header from SOF0 into SOF2.
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(16 * 3, 128);
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<unsigned char> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// Rewrites the frame header's (SOF0 or SOF2) declared size.
void declareJpegSize(std::vector<unsigned char>& bytes, unsigned width, unsigned height)
{
    // Starts past the two-byte start marker. Behind the frame marker come a two-byte length and
    // one precision byte, so height is at i + 5 and width at i + 7, high byte first: 60000 is
    // written as EA 60. Only 16 bits fit per side, and without a matching marker the bytes stay as
    // they are.
    for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            bytes[i + 5] = static_cast<unsigned char>(height >> 8);
            bytes[i + 6] = static_cast<unsigned char>(height);
            bytes[i + 7] = static_cast<unsigned char>(width >> 8);
            bytes[i + 8] = static_cast<unsigned char>(width);
            return;
        }
    }
}

// The PNG chunk checksum (CRC-32, bit by bit: a handful of bytes).
unsigned long pngCrc(const unsigned char* bytes, std::size_t length)
{
    unsigned long crc = 0xFFFFFFFFul;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        // Shifts out the low bit and applies the reflected polynomial only if that bit was 1: 0 -
        // 1 gives a mask of all ones, 0 - 0 gives zero.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320ul & (0ul - (crc & 1ul)));
    }
    return crc ^ 0xFFFFFFFFul;
}

// Rewrites a PNG's IHDR size, with the chunk's CRC fixed so only the size is wrong.
void declarePngSize(std::vector<unsigned char>& bytes, unsigned width, unsigned height)
{
    // Stores v as four bytes, most significant first, as PNG does: 1000000 becomes 00 0F 42 40.
    auto put = [&bytes](std::size_t at, unsigned long v) {
        for (int k = 0; k < 4; ++k)
            bytes[at + static_cast<std::size_t>(k)] = static_cast<unsigned char>(v >> (24 - 8 * k));
    };
    // Eight signature bytes, a four-byte length and the four-byte type put the width at 16. The
    // checksum covers the type and 13 data bytes, 17 from offset 12, so it is computed after both
    // sizes are in place.
    put(16, width);
    put(20, height);
    put(29, pngCrc(bytes.data() + 12, 17));
}

std::vector<unsigned char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Image, PngRowsTopFirstInRgbaOrder)
{
    TempFolder dir;
    ASSERT_TRUE(testsupport::writeTestPng(dir.file("a.png"), 3, 2, kPixels));
    engine::Image image;
    ASSERT_TRUE(image.initWithImageFileThreadSafe(dir.file("a.png"), engine::Image::Format::Png));
    EXPECT_EQ(image.width(), 3);
    EXPECT_EQ(image.height(), 2);
    EXPECT_TRUE(image.hasAlpha());
    ASSERT_EQ(image.dataLength(), sizeof kPixels);
    // Exact equality also shows that colours are not multiplied by alpha: the second pixel keeps
    // green 255 beside alpha 128.
    EXPECT_EQ(std::memcmp(image.data(), kPixels, sizeof kPixels), 0);
    // The alpha of pixel (x, y) is the top byte of its little-endian 32-bit word.
    std::uint32_t word;
    std::memcpy(&word, image.data() + (1 + 0 * 3) * 4, 4);
    EXPECT_EQ(word >> 24, 128u);
}

TEST(Image, RgbPngAndJpegExpandToOpaqueRgba)
{
    TempFolder dir;
    const unsigned char rgb[] = { 1, 2, 3, 4, 5, 6 };
    ASSERT_TRUE(writeRgbPng(dir.file("rgb.png"), 2, 1, rgb));
    ASSERT_TRUE(writeJpeg(dir.file("solid.jpg"), 8, 8, 200, 40, 10));

    engine::Image png;
    ASSERT_TRUE(png.initWithImageFileThreadSafe(dir.file("rgb.png")));
    EXPECT_FALSE(png.hasAlpha());
    const unsigned char expected[] = { 1, 2, 3, 255, 4, 5, 6, 255 };
    EXPECT_EQ(std::memcmp(png.data(), expected, sizeof expected), 0);

    engine::Image jpeg;
    ASSERT_TRUE(jpeg.initWithImageFileThreadSafe(dir.file("solid.jpg")));
    EXPECT_EQ(jpeg.getFormat(), engine::Image::Format::Jpeg);
    EXPECT_FALSE(jpeg.hasAlpha());
    EXPECT_EQ(jpeg.width(), 8);
    // Byte 252, the last pixel of the 8 x 8 image. The tolerance of 4 allows for JPEG's loss;
    // alpha is filled in, not decoded, and must be exact.
    const unsigned char* p = jpeg.data() + (7 * 8 + 7) * 4;
    EXPECT_NEAR(p[0], 200, 4);
    EXPECT_NEAR(p[1], 40, 4);
    EXPECT_NEAR(p[2], 10, 4);
    EXPECT_EQ(p[3], 255);
}

TEST(Image, UnreadableFilesFail)
{
    TempFolder dir;
    ASSERT_TRUE(testsupport::writeTestPng(dir.file("good.png"), 3, 2, kPixels));
    std::ifstream in(dir.file("good.png"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(dir.file("truncated.png"), std::ios::binary)
        .write(bytes.data(), static_cast<long>(bytes.size() / 2));
    std::ofstream(dir.file("text.png")) << "not an image";
    // A start marker and an APP0 header announcing 16 bytes that never follow.
    std::vector<char> jpegHead = { '\xFF', '\xD8', '\xFF', '\xE0', 0, 16 };
    std::ofstream(dir.file("broken.jpg"), std::ios::binary)
        .write(jpegHead.data(), static_cast<long>(jpegHead.size()));

    for (const char* name : { "missing.png", "truncated.png", "text.png", "broken.jpg" }) {
        engine::Image image;
        EXPECT_FALSE(image.initWithImageFileThreadSafe(dir.file(name))) << name;
    }
}

// A few hundred bytes declaring 60000 x 60000 pixels are refused from the header alone:
// for a progressive JPEG the decoder would otherwise allocate gigabytes of coefficients
// before the size was looked at.
TEST(Image, HugeDeclaredSizesAreRefusedRightAfterTheHeader)
{
    TempFolder dir;
    ASSERT_TRUE(testsupport::writeTestPng(dir.file("small.png"), 3, 2, kPixels));
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        unsigned width, height;
        const char* line;
    };
    // The one-sided cases have a small area, 65000 x 2 being just 130000 pixels, so they need a
    // limit on the side length and not only on the pixel count.
    std::vector<Case> cases = {
        { "progressive JPEG", jpegBytes(true), 60000, 60000,
            "Image: refusing a JPEG image of 60000 x 60000 pixels" },
        { "baseline JPEG", jpegBytes(false), 60000, 60000,
            "Image: refusing a JPEG image of 60000 x 60000 pixels" },
        { "JPEG one side too long", jpegBytes(true), 65000, 2,
            "Image: refusing a JPEG image of 65000 x 2 pixels" },
        { "PNG", fileBytes(dir.file("small.png")), 60000, 60000,
            "Image: refusing a PNG image of 60000 x 60000 pixels" },
        { "PNG one side too long", fileBytes(dir.file("small.png")), 1000000, 1,
            "Image: refusing a PNG image of 1000000 x 1 pixels" },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes[0] == 0xFF)
            declareJpegSize(c.bytes, c.width, c.height);
        else
            declarePngSize(c.bytes, c.width, c.height);
        testsupport::LogCapture logs;
        engine::Image image;
        EXPECT_FALSE(image.initWithImageData(c.bytes.data(), c.bytes.size()));
        EXPECT_TRUE(logs.containsSubstring(c.line));
        EXPECT_EQ(image.width(), 0);
    }
    // Unchanged, both decode.
    engine::Image image;
    // The same encoder output without the rewritten header, so the refusals above come from the
    // declared size and not from progressive coding.
    std::vector<unsigned char> progressive = jpegBytes(true);
    EXPECT_TRUE(image.initWithImageData(progressive.data(), progressive.size()));
    EXPECT_EQ(image.width(), 16);
}

TEST(Image, FoldersAndOtherNonFilesFailWithALogLine)
{
    TempFolder dir;
    std::filesystem::create_directory(dir.file("folder.png"));
    // The folder and /dev/null exist but are no regular files, while none.png does not exist; in
    // each case the log has to name the path.
    for (std::string path :
        { dir.file("folder.png"), dir.str(), std::string("/dev/null"), dir.file("none.png") }) {
        SCOPED_TRACE(path);
        testsupport::LogCapture logs;
        engine::Image image;
        EXPECT_FALSE(image.initWithImageFileThreadSafe(path));
        EXPECT_TRUE(logs.containsSubstring(path));
    }
}

TEST(Image, DecodesOnAWorkerThread)
{
    TempFolder dir;
    ASSERT_TRUE(testsupport::writeTestPng(dir.file("a.png"), 3, 2, kPixels));
    bool ok = false;
    int width = 0;
    // The worker writes ok and width, and join makes both writes visible before the main thread
    // reads them. The test sets up no GL context, so decoding has to do without one.
    std::thread worker([&] {
        engine::Image image;
        ok = image.initWithImageFileThreadSafe(dir.file("a.png"));
        width = image.width();
    });
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(width, 3);
}

} // namespace
