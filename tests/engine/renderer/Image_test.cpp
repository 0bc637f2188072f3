#include "engine/renderer/Image.h"

#include "support/HeadlessGL.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <cstring>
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
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb, 0, nullptr) != 0;
}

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
    std::vector<char> jpegHead = { '\xFF', '\xD8', '\xFF', '\xE0', 0, 16 };
    std::ofstream(dir.file("broken.jpg"), std::ios::binary)
        .write(jpegHead.data(), static_cast<long>(jpegHead.size()));

    for (const char* name : { "missing.png", "truncated.png", "text.png", "broken.jpg" }) {
        engine::Image image;
        EXPECT_FALSE(image.initWithImageFileThreadSafe(dir.file(name))) << name;
    }
}

TEST(Image, DecodesOnAWorkerThread)
{
    TempFolder dir;
    ASSERT_TRUE(testsupport::writeTestPng(dir.file("a.png"), 3, 2, kPixels));
    bool ok = false;
    int width = 0;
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
