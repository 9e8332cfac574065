/*
 * Reads the test art with its own parsing code. readBmp loads a whole file through readBytes and
 * checks every header field before copying rows. decodePng walks the chunks, checks each CRC with
 * zlib's crc32, joins the IDAT data, inflates it with uncompress and undoes each row's filter.
 * decodeIco reads the icon directory and decodes each picture either through decodePng or as a
 * bitmap followed by its mask. Each reports failure by returning false with a message in `error`,
 * and le and be are their only byte readers.
 */
#include "tests/art/bmp_file.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

namespace arttest {

namespace {

// Builds the value from the highest byte down, shifting left each time, so the byte at `at` ends
// lowest. Example: bytes 36 00 00 00 give 0x36, which is 54.
uint32_t le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

// Big-endian, as PNG stores chunk lengths, sizes and CRCs.
uint32_t be(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

}  // namespace

// A file that cannot be opened gives an empty string, which each reader then rejects as too short
// or unsigned.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool readBmp(const std::string& path, artgen::Image& image, std::string& error) {
    const std::string b = readBytes(path);
    // 54 bytes is the 14-byte file header plus the 40-byte info header. The comma expression
    // stores the message and then yields false.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return error = path + ": not a BMP file", false;
    // The pixel data offset is at 10, the info header size at 14, and the width and height at 18
    // and 22.
    const uint32_t offset = le(b, 10, 4), infoSize = le(b, 14, 4);
    const int32_t width = static_cast<int32_t>(le(b, 18, 4)), height = static_cast<int32_t>(le(b, 22, 4));
    if (offset != 54 || infoSize != 40) return error = path + ": header is not 54 bytes", false;
    // The bit count is at 28 and the compression at 30; 0 means uncompressed.
    if (le(b, 28, 2) != 24 || le(b, 30, 4) != 0) return error = path + ": not 24-bit uncompressed", false;
    // A positive height means bottom-up rows, so negative (top-down) and zero sizes are refused
    // together.
    if (width <= 0 || height <= 0) return error = path + ": not stored bottom-up", false;
    // Rows are padded to 4 bytes: a width of 255 gives 765 bytes, rounded up to 768.
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    // The size field must match the real size, and the file must be exactly the header plus its
    // rows, with no trailing bytes.
    if (le(b, 2, 4) != b.size() || b.size() != 54 + rowBytes * static_cast<size_t>(height))
        return error = path + ": size does not match the header", false;
    image = artgen::Image(width, height);
    for (int y = 0; y < height; ++y) {
        // Image row y comes from file row height-1-y, which turns the bottom-up file top-down.
        const size_t row = 54 + rowBytes * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const size_t p = row + 3 * static_cast<size_t>(x);
            // The file stores each pixel as blue, green, red; they are reversed into r, g, b.
            image.at(x, y) = {static_cast<uint8_t>(b[p + 2]), static_cast<uint8_t>(b[p + 1]),
                              static_cast<uint8_t>(b[p])};
        }
    }
    return true;
}

bool decodePng(const std::string& png, artgen::Image& image, std::string& error) {
    if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return error = "no PNG signature", false;
    std::string idat;
    uint32_t width = 0, height = 0;
    size_t at = 8;
    bool ended = false;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC: 12 bytes plus its
    // length.
    while (!ended && at + 12 <= png.size()) {
        const uint32_t length = be(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (at + 12 + length > png.size()) return error = type + " runs past the end", false;
        const auto* bytes = reinterpret_cast<const Bytef*>(png.data() + at + 4);
        // The CRC covers the type and the data but not the length, so it starts at at+4 and runs
        // for 4+length bytes.
        if (crc32(0, bytes, 4 + length) != be(png, at + 8 + length))
            return error = type + " has a wrong CRC", false;
        if (type == "IHDR") {
            width = be(png, at + 8);
            height = be(png, at + 12);
            // Bytes 16 to 20 of the chunk are bit depth, colour type, compression, filter and
            // interlace, per the PNG format.
            if (png.substr(at + 16, 5) != std::string("\x08\x02\x00\x00\x00", 5))
                return error = "not 8-bit RGB without interlace", false;
        }
        // The IDAT chunks are joined in order into one zlib stream.
        if (type == "IDAT") idat += png.substr(at + 8, length);
        ended = type == "IEND";
        at += 12 + length;
    }
    // IEND must exist and end the file exactly.
    if (!ended || at != png.size()) return error = "no IEND at the end", false;
    // The 4096 cap bounds the buffer allocated below.
    if (width == 0 || height == 0 || width > 4096 || height > 4096) return error = "no sensible IHDR", false;
    const size_t stride = 3 * static_cast<size_t>(width);
    // Each row is one filter byte plus the stride. Example: width 32 gives 1+96 = 97 bytes a row,
    // 3104 for 32 rows, plus a spare byte. A stream longer than the rows either fills the spare
    // byte or makes uncompress fail, and one shorter leaves rawSize small, so the check below
    // catches both.
    std::string raw(height * (1 + stride) + 1, '\0');  // one byte more: a longer stream shows
    uLongf rawSize = raw.size();
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                   reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK)
        return error = "the zlib stream does not inflate", false;
    if (rawSize != raw.size() - 1) return error = "the rows have the wrong size", false;
    image = artgen::Image(static_cast<int>(width), static_cast<int>(height));
    // The row above the first is treated as all zero, so filters 2 to 4 see b = c = 0 on row 0.
    std::vector<uint8_t> prior(stride, 0), row(stride);
    for (uint32_t y = 0; y < height; ++y) {
        const size_t start = y * (1 + stride);
        const uint8_t filter = static_cast<uint8_t>(raw[start]);
        for (size_t i = 0; i < stride; ++i) {
            // Three bytes make a pixel, so a is the same channel one pixel left, b the byte above
            // and c the byte above-left. Outside the row they are 0.
            const int a = i >= 3 ? row[i - 3] : 0, b = prior[i], c = i >= 3 ? prior[i - 3] : 0;
            int predicted = 0;
            switch (filter) {
                case 0:
                    predicted = 0;
                    break;
                case 1:
                    predicted = a;
                    break;
                case 2:
                    predicted = b;
                    break;
                case 3:
                    // The average rounds down.
                    predicted = (a + b) / 2;
                    break;
                case 4: {
                    // The Paeth predictor picks whichever of a, b, c lies nearest a+b-c,
                    // preferring a, then b. Example: a=10, b=20, c=15 gives p=15, pa=5, pb=5,
                    // pc=0, so c.
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    break;
                }
                default:
                    return error = "row " + std::to_string(y) + " has filter " + std::to_string(filter),
                           false;
            }
            // The sum wraps modulo 256: a raw 250 plus a prediction of 10 gives 4.
            row[i] = static_cast<uint8_t>(static_cast<uint8_t>(raw[start + 1 + i]) + predicted);
        }
        for (uint32_t x = 0; x < width; ++x)
            image.at(static_cast<int>(x), static_cast<int>(y)) = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
        // The next row predicts from the decoded bytes, not the raw ones.
        prior = row;
    }
    return true;
}

bool decodeIco(const std::string& ico, std::vector<IconImage>& images, std::string& error) {
    // An icon header is a reserved 0, type 1 and a 16-bit picture count.
    if (ico.size() < 6 || le(ico, 0, 2) != 0 || le(ico, 2, 2) != 1) return error = "not an icon file", false;
    const uint32_t count = le(ico, 4, 2);
    if (ico.size() < 6 + 16 * static_cast<size_t>(count)) return error = "the directory is cut short", false;
    images.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * static_cast<size_t>(i);
        const std::string which = "picture " + std::to_string(i + 1) + ": ";
        IconImage image;
        // A width or height byte of 0 stands for 256.
        image.width = static_cast<uint8_t>(ico[entry]) ? static_cast<uint8_t>(ico[entry]) : 256;
        image.height = static_cast<uint8_t>(ico[entry + 1]) ? static_cast<uint8_t>(ico[entry + 1]) : 256;
        const uint32_t size = le(ico, entry + 8, 4), offset = le(ico, entry + 12, 4);
        // Written as size > size()-offset so that offset+size cannot overflow.
        if (offset > ico.size() || size > ico.size() - offset)
            return error = which + "lies past the end", false;
        const std::string data = ico.substr(offset, size);
        // A picture whose data starts like a PNG signature is decoded as PNG; anything else must
        // be a bitmap.
        image.png = data.compare(0, 4, "\x89PNG") == 0;
        if (image.png) {
            if (!decodePng(data, image.pixels, error)) return error = which + error, false;
        } else {
            // The values are read only when 40 bytes exist. h2 counts colour and mask rows
            // together, hence twice w: 32 gives 64.
            const uint32_t w = data.size() >= 40 ? le(data, 4, 4) : 0,
                           h2 = data.size() >= 40 ? le(data, 8, 4) : 0;
            if (data.size() < 40 || le(data, 0, 4) != 40)
                return error = which + "no 40-byte bitmap header", false;
            if (le(data, 12, 2) != 1 || le(data, 14, 2) != 24 || le(data, 16, 4) != 0)
                return error = which + "not one plane of 24-bit uncompressed colour", false;
            if (w == 0 || w > 256 || h2 != 2 * w) return error = which + "not a square with its mask", false;
            // Colour rows pad to 4 bytes. Mask rows hold 1 bit a pixel padded to 32 bits: w=48
            // gives 144 and 8 bytes.
            const size_t colourRow = (3 * static_cast<size_t>(w) + 3) & ~size_t{3},
                         maskRow = ((w + 31) / 32) * 4;
            // Example: w=32 needs 40 + (96+4)*32 = 3240 bytes.
            if (data.size() != 40 + (colourRow + maskRow) * w)
                return error = which + "its size is not header, colour rows and mask", false;
            image.pixels = artgen::Image(static_cast<int>(w), static_cast<int>(w));
            for (uint32_t y = 0; y < w; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    // Bottom-up and in blue, green, red order, as in readBmp.
                    const size_t p = 40 + colourRow * (w - 1 - y) + 3 * x;
                    image.pixels.at(static_cast<int>(x), static_cast<int>(y)) = {
                        static_cast<uint8_t>(data[p + 2]), static_cast<uint8_t>(data[p + 1]),
                        static_cast<uint8_t>(data[p])};
                }
            // The mask rows follow the colour rows. Any set bit would hide its pixel, so all of
            // them must be zero.
            if (data.find_first_not_of('\0', 40 + colourRow * w) != std::string::npos)
                return error = which + "its mask hides pixels", false;
        }
        // This holds for PNG and bitmap pictures alike.
        if (image.pixels.width != image.width || image.pixels.height != image.height)
            return error = which + "its picture's size is not its entry's", false;
        images.push_back(std::move(image));
    }
    return true;
}

}  // namespace arttest
