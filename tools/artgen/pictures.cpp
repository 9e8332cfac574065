// Small pictures drawn pixel by pixel: the boot screen's title label and the emblem.
#include "tools/artgen/sources.h"

namespace artgen {

// The name of the mock computer on its title bar. The boot screen squeezes this strip to
// half its width and adds it onto a grey-blue box: the white ground saturates and the dark
// letters let the box's colour show. Strokes are two texels wide so they survive the squeeze.
const char* const labelPicture = R"(
................................................................
.##..##..######..##..##...####...######..#####....####...##..##.
.##..##..##.......####.....##......##....##..##..##..##..###.##.
.##..##..#####.....##......##......##....##..##..##..##..######.
.##..##..##........##......##......##....#####...##..##..##.###.
..####...##.......####.....##......##....##.##...##..##..##..##.
...##....######..##..##...####.....##....##..##...####...##..##.
................................................................
)";

// The group's emblem, hopping in the bottom-left corner on the beat: a golden triangle,
// lit from the left, above a steel plate stamped with the letters KVX. It is added onto the
// picture (colour times itself), so black is see-through and the dark letters stay dark.
const char* const emblemPicture = R"(
.......Yy.......
......YYyo......
.....YYyyyo.....
....YYyyyyyo....
...YYyyyyyyyo...
..YYyyyyyyyyyo..
.Yyyyyyyyyyyyyo.
..oooooooooooo..
WWWWWWWWWWWWWWWs
Wgggggggggggggds
Wgkgkgkgkgkgkgds
Wgkgkgkgkgkgkgds
Wgkkggkgkggkggds
Wgkgkgkgkgkgkgds
Wgkgkggkggkgkgds
dsssssssssssssss
)";

const std::array<PaletteKey, 9> emblemPalette = {{
    {'.', {0, 0, 0}},        // see-through
    {'Y', {255, 240, 150}},  // gold, lit edge
    {'y', {236, 178, 48}},   // gold
    {'o', {150, 86, 12}},    // gold in shadow
    {'W', {236, 238, 246}},  // steel, lit edge
    {'g', {158, 162, 176}},  // steel
    {'d', {104, 108, 122}},  // steel, inner shadow
    {'s', {64, 66, 80}},     // steel, outer shadow
    {'k', {14, 16, 30}},     // stamped letters
}};

}  // namespace artgen
