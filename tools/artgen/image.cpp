/*
 * Holds the pixel helpers and file encoders that turn an Image into bytes. paste and scaleNearest
 * build larger pictures from smaller ones; encodeBmp writes uncompressed 24-bit bitmaps; encodePng
 * filters each row, then compresses with its own deflate and wraps the result in CRC-checked
 * chunks; encodeIco packs several sizes, reusing encodeBmp for small ones and encodePng for 256
 * and up; writeFile saves the bytes. The only state kept between calls is crc32's lookup table,
 * built on first use.
 */
#include "tools/artgen/image.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace artgen {

// Pixels of src that fall outside this image are skipped, so a paste may hang over any edge.
void Image::paste(const Image& src, int x, int y) {
    for (int sy = 0; sy < src.height; ++sy)
        for (int sx = 0; sx < src.width; ++sx)
            if (contains(x + sx, y + sy)) at(x + sx, y + sy) = src.at(sx, sy);
}

namespace {

void putLe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putLe32(std::vector<uint8_t>& out, uint32_t v) {
    putLe16(out, v & 0xFFFF);
    putLe16(out, v >> 16);
}

void putBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Table-driven CRC-32 as PNG chunks carry it: each of the 256 entries holds the effect of one
// byte, so the main loop handles a byte per step.
uint32_t crc32(const uint8_t* data, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The checksum a zlib stream ends with; reducing both sums every byte keeps a and b below 65521,
// so they never overflow.
uint32_t adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// The CRC covers the four type bytes and the data but not the length, hence start is taken after
// the length is written.
void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putBe32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBe32(out, crc32(out.data() + start, out.size() - start));
}

// Writes bits to a deflate stream: values from the least significant bit up, Huffman codes
// from their most significant bit.
struct BitWriter {
    // Bytes are appended here as soon as eight bits are pending.
    std::vector<uint8_t>& out;
    // Bits not yet written, the oldest in the lowest place; count says how many.
    uint32_t pending = 0;
    int count = 0;

    // count is below 8 on entry and n at most 13 here, so pending never needs more than 21 bits.
    void bits(uint32_t value, int n) {
        pending |= value << count;
        for (count += n; count >= 8; count -= 8, pending >>= 8) out.push_back(static_cast<uint8_t>(pending));
    }
    // Huffman codes go out from their top bit, so the bits are reversed before the
    // least-significant-first writer takes them.
    void code(uint32_t value, int n) {
        uint32_t reversed = 0;
        for (int i = 0; i < n; ++i) reversed |= ((value >> i) & 1) << (n - 1 - i);
        bits(reversed, n);
    }
    // A literal byte, the end of the block (256) or a length code (257..285), in the fixed code.
    void symbol(int s) {
        // The fixed code of deflate: literals 0 to 143 as 8-bit codes from 0x30, 144 to 255 as
        // 9-bit codes from 0x190, 256 to 279 as 7-bit codes from 0, 280 to 287 as 8-bit codes from
        // 0xC0. Example: 'A' (65) is written as 0x71 in 8 bits.
        if (s < 144)
            code(0x30 + s, 8);
        else if (s < 256)
            code(0x190 + s - 144, 9);
        else if (s < 280)
            code(s - 256, 7);
        else
            code(0xC0 + s - 280, 8);
    }
    // Pads the last partial byte with zero bits, so the following Adler checksum starts on a byte
    // boundary.
    void flush() {
        if (count > 0) out.push_back(static_cast<uint8_t>(pending));
        pending = 0;
        count = 0;
    }
};

// Base and extra-bit counts for length codes 257 to 285 and distance codes 0 to 29; a value is
// coded as the highest base not above it plus its offset in the extra bits.
constexpr uint16_t lengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t distanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                       33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                       1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t distanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// A zlib stream of one deflate block in the fixed Huffman code, with the longest earlier match
// (up to 258 bytes, up to 32 KB back) taken greedily wherever one of 3 bytes or more exists.
// The artwork is flat colour and repeated rows, which this alone shrinks many times over; the
// output depends on the input only, so the committed files can be compared byte for byte.
std::vector<uint8_t> deflate(const std::vector<uint8_t>& raw) {
    // maxChain bounds how many earlier positions with the same hash are compared, trading a little
    // compression for time.
    constexpr size_t window = 32768, maxMatch = 258, maxChain = 128;
    const size_t n = raw.size();
    std::vector<uint8_t> out = {0x78, 0x01};  // deflate, 32K window, no preset dictionary
    BitWriter writer{out};
    writer.bits(1, 1);  // BFINAL: the only block
    writer.bits(1, 2);  // BTYPE 01: fixed Huffman codes
    // head holds the newest position for each 15-bit hash of three bytes; previous links each
    // position to the older one with the same hash, forming chains walked newest first.
    std::vector<int64_t> head(1 << 15, -1), previous(n, -1);
    // Reads raw[i + 2], so it is only called where i + 2 < n.
    auto hash = [&](size_t i) { return (raw[i] << 10 ^ raw[i + 1] << 5 ^ raw[i + 2]) & 0x7FFF; };
    auto remember = [&](size_t i) {
        if (i + 2 >= n) return;
        previous[i] = head[hash(i)];
        head[hash(i)] = static_cast<int64_t>(i);
    };
    for (size_t i = 0; i < n;) {
        size_t bestLength = 0, bestDistance = 0;
        if (i + 2 < n) {
            const size_t limit = std::min(maxMatch, n - i);
            size_t chain = maxChain;
            // Walking newest first and replacing only on a strictly longer match keeps the
            // shortest distance among equal lengths; a match of limit bytes cannot be beaten, so
            // the walk stops there.
            for (int64_t p = head[hash(i)]; p >= 0 && i - static_cast<size_t>(p) <= window && chain-- > 0;
                 p = previous[static_cast<size_t>(p)]) {
                const size_t from = static_cast<size_t>(p);
                // The match may run past i into bytes it is copying, which deflate allows.
                size_t length = 0;
                while (length < limit && raw[from + length] == raw[i + length]) ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = i - from;
                    if (length == limit) break;
                }
            }
        }
        // Fewer than three matching bytes cannot be coded as a length, so the byte goes out as a
        // literal.
        if (bestLength < 3) {
            writer.symbol(raw[i]);
            remember(i++);
            continue;
        }
        // Example: a length of 11 finds base 11 at index 8, so symbol 265 with one extra bit of
        // value 0; 258 is index 28 with no extra bits.
        int c = 28;
        while (bestLength < lengthBase[c]) --c;
        writer.symbol(257 + c);
        writer.bits(static_cast<uint32_t>(bestLength - lengthBase[c]), lengthExtra[c]);
        // Example: in PNG data of 256-pixel rows each row takes 1 + 768 = 769 bytes, so a repeated
        // row has distance 769, which is base 769 at index 19 with 8 extra bits of value 0.
        c = 29;
        while (bestDistance < distanceBase[c]) --c;
        // Distance codes in the fixed code are plain 5-bit codes, written from their top bit.
        writer.code(static_cast<uint32_t>(c), 5);
        writer.bits(static_cast<uint32_t>(bestDistance - distanceBase[c]), distanceExtra[c]);
        // Every byte inside the match is entered in the chains too, so later matches can start
        // anywhere within it.
        for (size_t k = 0; k < bestLength; ++k) remember(i + k);
        i += bestLength;
    }
    writer.symbol(256);
    writer.flush();
    putBe32(out, adler32(raw));
    return out;
}

}  // namespace

std::vector<uint8_t> encodeBmp(const Image& image) {
    // Each row is padded to a multiple of four bytes: a width of 5 gives 15 bytes rounded to 16, a
    // width of 16 gives 48 with no padding.
    const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(image.height);
    const uint32_t headerBytes = 14 + 40;
    std::vector<uint8_t> out;
    out.reserve(headerBytes + imageBytes);
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    putLe32(out, headerBytes + imageBytes);
    putLe32(out, 0);  // two reserved words
    putLe32(out, headerBytes);
    // BITMAPINFOHEADER: a positive height means bottom-up rows.
    putLe32(out, 40);
    putLe32(out, static_cast<uint32_t>(image.width));
    putLe32(out, static_cast<uint32_t>(image.height));
    putLe16(out, 1);   // planes
    putLe16(out, 24);  // bits per pixel
    putLe32(out, 0);   // BI_RGB, uncompressed
    putLe32(out, imageBytes);
    putLe32(out, 2835);  // 72 dpi, as paint programs write it
    putLe32(out, 2835);
    putLe32(out, 0);  // no palette
    putLe32(out, 0);
    // Rows go out bottom row first and each pixel as blue, green, red.
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.at(x, y);
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
        }
        for (uint32_t pad = static_cast<uint32_t>(image.width) * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> encodePng(const Image& image) {
    // Each row with the filter (none, left or up) whose bytes are smallest, then deflated.
    const size_t stride = 3 * static_cast<size_t>(image.width);
    // prior starts as zeros, so on the first row the up filter gives the same bytes as none and
    // the tie goes to none.
    std::vector<uint8_t> raw, row(stride), prior(stride, 0), best, candidate(stride);
    raw.reserve(static_cast<size_t>(image.height) * (1 + stride));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.at(x, y);
            row[3 * static_cast<size_t>(x)] = p.r;
            row[3 * static_cast<size_t>(x) + 1] = p.g;
            row[3 * static_cast<size_t>(x) + 2] = p.b;
        }
        uint64_t bestCost = UINT64_MAX;
        uint8_t bestFilter = 0;
        // Filters 0, 1 and 2 are PNG's None, Sub and Up; Sub subtracts the byte one pixel (3
        // bytes) to the left.
        for (uint8_t filter = 0; filter < 3; ++filter) {
            uint64_t cost = 0;
            for (size_t i = 0; i < stride; ++i) {
                const uint8_t left = i >= 3 ? row[i - 3] : 0;
                candidate[i] = static_cast<uint8_t>(row[i] - (filter == 1   ? left
                                                              : filter == 2 ? prior[i]
                                                                            : 0));
                // Bytes are scored as signed values, so residues near 0 or 255 both count as
                // small; a row of one flat colour under Sub costs only its first pixel.
                cost += static_cast<uint64_t>(std::abs(static_cast<int8_t>(candidate[i])));
            }
            // A strictly lower cost is needed to switch, so ties keep the lower filter number.
            if (cost < bestCost) bestCost = cost, bestFilter = filter, best = candidate;
        }
        raw.push_back(bestFilter);
        raw.insert(raw.end(), best.begin(), best.end());
        // The unfiltered row is kept, since Up is defined on the original bytes of the row above.
        prior = row;
    }

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBe32(header, static_cast<uint32_t>(image.width));
    putBe32(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, adaptive filter, no interlace
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", deflate(raw));
    putChunk(out, "IEND", {});
    return out;
}

// Sizes of 256 and over are stored as PNG; smaller ones as the bitmap from encodeBmp without its
// 14-byte file header.
std::vector<uint8_t> encodeIco(const std::vector<Image>& images) {
    std::vector<std::vector<uint8_t>> entries;
    for (const Image& image : images) {
        if (image.width >= 256) {
            entries.push_back(encodePng(image));
            continue;
        }
        // The bitmap's own 40-byte header with the height doubled (colour rows, then as many
        // rows of the mask) and no resolution, then the rows, then an all-clear mask: every
        // pixel shows, black included.
        const std::vector<uint8_t> bmp = encodeBmp(image);
        std::vector<uint8_t> dib(bmp.begin() + 14, bmp.end());
        const uint32_t doubled = 2 * static_cast<uint32_t>(image.height);
        // Bytes 8 to 11 of the 40-byte header are the height, rewritten little-endian: a 32-pixel
        // icon reads 64.
        for (int i = 0; i < 4; ++i) dib[8 + i] = static_cast<uint8_t>(doubled >> (8 * i));
        // Bytes 24 to 31 hold the horizontal and vertical resolution, cleared here.
        std::fill(dib.begin() + 24, dib.begin() + 32, 0);
        // One mask bit per pixel, rows padded to 32 bits: 16 or 32 pixels take 4 bytes a row, 48
        // take 8.
        const size_t maskRow = ((static_cast<size_t>(image.width) + 31) / 32) * 4;
        dib.insert(dib.end(), maskRow * static_cast<size_t>(image.height), 0);
        entries.push_back(dib);
    }
    std::vector<uint8_t> out;
    putLe16(out, 0);  // reserved
    putLe16(out, 1);  // an icon, not a cursor
    putLe16(out, static_cast<uint32_t>(images.size()));
    // Data begins after the 6-byte header and one 16-byte entry per image: with four sizes, the
    // first image starts at byte 70.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // The cast keeps the low byte, so a width or height of 256 becomes 0.
        out.push_back(static_cast<uint8_t>(images[i].width));  // 256 is written as 0
        out.push_back(static_cast<uint8_t>(images[i].height));
        out.push_back(0);  // no palette
        out.push_back(0);
        putLe16(out, 1);   // planes
        putLe16(out, 24);  // bits per pixel
        putLe32(out, static_cast<uint32_t>(entries[i].size()));
        putLe32(out, offset);
        offset += static_cast<uint32_t>(entries[i].size());
    }
    for (const std::vector<uint8_t>& entry : entries) out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

// Returns true only when every byte was written and fclose succeeded; fclose runs even after a
// short write.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Each source pixel becomes a factor x factor block: with factor 2, output pixel (5, 3) reads
// source pixel (2, 1).
Image scaleNearest(const Image& image, int factor) {
    Image out(image.width * factor, image.height * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.at(x, y) = image.at(x / factor, y / factor);
    return out;
}

}  // namespace artgen
