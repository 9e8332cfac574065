// artgen: draws the intro's artwork from its editable sources.
//
//   artgen <output dir> [--sheet <file.png>]
//
// writes atlas_a.bmp, atlas_b.bmp, icon.bmp (32 x 32), icon.ico (the Windows program's icon:
// 16, 32, 48 and 256 pixels) and a PNG of each of the icon's sizes (icon_16.png ...) into the
// folder and, with --sheet, a contact sheet of both atlases and the icon at twice their size.
// The output is the same on every run, so the committed files in resources/ can be checked
// against a fresh run.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/artgen/artwork.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "artgen: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outputDir, sheetPath;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sheet") == 0 && i + 1 < argc)
            sheetPath = argv[++i];
        else if (outputDir.empty() && argv[i][0] != '-')
            outputDir = argv[i];
        else
            return fail(std::string("unexpected argument ") + argv[i] +
                        "\nusage: artgen <output dir> [--sheet <file.png>]");
    }
    if (outputDir.empty()) return fail("usage: artgen <output dir> [--sheet <file.png>]");

    using namespace artgen;
    Image atlasA, atlasB, icon;
    std::vector<Image> icons;
    std::string error;
    if (!buildAtlasA(atlasA, error) || !buildAtlasB(atlasB, error) || !buildIcon(icon, 32, error))
        return fail(error);
    for (int size : iconSizes) {
        if (!buildIcon(icons.emplace_back(), size, error)) return fail(error);
    }

    const std::string dir = outputDir + "/";
    if (!writeFile(dir + "atlas_a.bmp", encodeBmp(atlasA)) ||
        !writeFile(dir + "atlas_b.bmp", encodeBmp(atlasB)) || !writeFile(dir + "icon.bmp", encodeBmp(icon)) ||
        !writeFile(dir + "icon.ico", encodeIco(icons)))
        return fail("cannot write the bitmaps into " + outputDir);
    for (const Image& size : icons) {
        const std::string name = "icon_" + std::to_string(size.width) + ".png";
        if (!writeFile(dir + name, encodePng(size))) return fail("cannot write " + dir + name);
    }
    if (!sheetPath.empty() && !writeFile(sheetPath, encodePng(buildContactSheet(atlasA, atlasB, icon))))
        return fail("cannot write " + sheetPath);
    return 0;
}
