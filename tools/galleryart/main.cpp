// galleryart: the demo gallery's generated art.
//   galleryart OUTDIR [--font FILE]
// writes into OUTDIR the gallery sprite sheet (gallery.png, gallery.plist), the hoop
// animation's sheet (hoop.png, hoop.plist) and the JSON tag lists of the hoop and of the
// court screen's dribbler and card (hoop.json, dribbler.json, card.json, for
// `vurori build`), a bitmap font (score.fnt, score.png) drawn from a TrueType face, and
// the update archive served to the update screen (update.zip).
#include "Canvas.h"
#include "GlyphFont.h"
#include "HoopAnimation.h"
#include "Sheet.h"
#include "UpdateArchive.h"

#include "engine/label/FontLookup.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace galleryart;

namespace {

const Rgba kOrange { 0.93f, 0.45f, 0.12f, 1 };
const Rgba kSeam { 0.18f, 0.08f, 0.03f, 1 };
const Rgba kWhite { 1, 1, 1, 1 };

// A basketball of the given diameter: shaded orange with its four seams.
Canvas ball(int size)
{
    Canvas c(size, size);
    const float s = static_cast<float>(size);
    // The radius stops a pixel short of the canvas edge: size 72 gives a centre of 36 and a radius
    // of 35.
    float r = s / 2.f - 1, cx = s / 2.f, cy = s / 2.f;
    c.fill([&](float x, float y) { return circle(x, y, cx, cy, r); },
        [&](float x, float y) {
            // Distance from a highlight set off towards smaller x and y, over the diameter. It is
            // 0 at the highlight and about 0.75 at the far edge, so the darkest colour is never
            // fully reached.
            float light = std::hypot(x - cx + r * 0.35f, y - cy + r * 0.35f) / (2 * r);
            return mix(Rgba { 1.f, 0.62f, 0.28f, 1 }, Rgba { 0.62f, 0.24f, 0.05f, 1 }, light);
        });
    // Seams scale with the ball, 1.8 at size 72 and 1.1 at size 44; below size 32 the floor of 0.8
    // takes over.
    float w = std::max(0.8f, s / 40.f);
    // The shapes are signed distances, negative inside, so the larger of two is their overlap.
    // This clips the seams, which run across the whole canvas, to the ball.
    auto inBall = [&](float x, float y, float d) { return std::max(d, circle(x, y, cx, cy, r)); };
    c.fill([&](float x, float y) { return inBall(x, y, segment(x, y, cx, 0, cx, float(size), w)); }, kSeam);
    c.fill([&](float x, float y) { return inBall(x, y, segment(x, y, 0, cy, float(size), cy, w)); }, kSeam);
    c.fill(
        [&](float x, float y) { return inBall(x, y, ring(x, y, cx - r * 1.25f, cy, r * 0.95f, w)); }, kSeam);
    c.fill(
        [&](float x, float y) { return inBall(x, y, ring(x, y, cx + r * 1.25f, cy, r * 0.95f, w)); }, kSeam);
    c.fill([&](float x, float y) { return ring(x, y, cx, cy, r - w / 2, w / 2); },
        Rgba { 0.35f, 0.13f, 0.03f, 0.8f });
    return c;
}

Canvas disc(int size, const Rgba& colour)
{
    Canvas c(size, size);
    const float s = static_cast<float>(size);
    c.fill([&](float x, float y) { return circle(x, y, s / 2.f, s / 2.f, s / 2.f - 1); },
        [&](float, float y) {
            // Each channel falls to three quarters at the bottom edge, so white ends as a 0.75
            // grey.
            return mix(colour, Rgba { colour.r * 0.75f, colour.g * 0.75f, colour.b * 0.75f, 1 }, y / s);
        });
    return c;
}

Canvas starImage(int size, const Rgba& colour)
{
    Canvas c(size, size);
    const float s = static_cast<float>(size);
    // The centre sits slightly low. At size 48 it is at 25.92 with an outer radius of 22.56, so
    // the full circle would span 3.36 to 48.48, just past the canvas; a star with a point straight
    // down would be cut.
    float cx = s / 2.f, cy = s / 2.f + s * 0.04f;
    c.fill([&](float x, float y) { return star(x, y, cx, cy, s * 0.47f, s * 0.2f); },
        [&](float, float y) {
            return mix(Rgba { 1, 0.97f, 0.7f, 1 }, colour, y / s);
        });
    return c;
}

// A rounded panel with a lighter rim, drawn to be stretched as a nine-slice image.
Canvas panel(int size, const Rgba& fill, const Rgba& rim, float radius)
{
    Canvas c(size, size);
    float s = float(size);
    // The rim colour fills the whole shape first and the second fill covers all but its border.
    // The inner box is inset 2.5 further and its radius is 2.5 smaller, which keeps the corners
    // concentric; radius must therefore stay above 2.5.
    c.fill([&](float x, float y) { return roundedBox(x, y, 0.5f, 0.5f, s - 0.5f, s - 0.5f, radius); }, rim);
    c.fill([&](float x, float y) { return roundedBox(x, y, 3, 3, s - 3, s - 3, radius - 2.5f); },
        [&](float, float y) {
            return mix(fill, Rgba { fill.r * 0.8f, fill.g * 0.8f, fill.b * 0.8f, fill.a }, y / s);
        });
    return c;
}

// The bar a progress timer reveals: a warm gradient with diagonal stripes.
Canvas barFill(int width, int height)
{
    Canvas c(width, height);
    float h = float(height), wide = float(width);
    c.fill([&](float x, float y) { return roundedBox(x, y, 0.5f, 0.5f, wide - 0.5f, h - 0.5f, h / 2 - 1); },
        [&](float x, float y) {
            Rgba base = mix(Rgba { 1.f, 0.82f, 0.3f, 1 }, kOrange, x / wide);
            // Adding x and y makes the stripes diagonal: each 22-pixel period has 11 bright
            // pixels, then 11 at 0.86.
            float stripe = std::fmod(x + y, 22.f) < 11.f ? 1.f : 0.86f;
            float shade = 1.1f - 0.35f * (y / h);
            return Rgba { base.r * stripe * shade, base.g * stripe * shade, base.b * stripe * shade, 1 };
        });
    return c;
}

Canvas glow(int size)
{
    Canvas c(size, size);
    float cx = static_cast<float>(size) / 2.f;
    c.fill([&](float x, float y) { return circle(x, y, cx, cx, cx - 1); },
        [&](float x, float y) {
            float t = std::hypot(x - cx, y - cx) / cx;
            // The opacity falls with the square, so halfway out it is 0.25. Without the clamp the
            // square would rise again for samples beyond the radius.
            return Rgba { 1, 1, 1, std::pow(std::max(0.f, 1 - t), 2.f) };
        });
    return c;
}

Canvas backboard()
{
    // The size matters to cardSection, which turns this image by 90 degrees and scales it by 0.84
    // and 0.86, giving a card 86 wide and 126 high on its 92 x 132 stage.
    Canvas c(150, 100);
    c.fill(
        [](float x, float y) { return roundedBox(x, y, 1, 1, 149, 99, 8); }, Rgba { 0.25f, 0.27f, 0.3f, 1 });
    c.fill([](float x, float y) { return roundedBox(x, y, 6, 6, 144, 94, 5); },
        [](float, float y) {
            return mix(Rgba { 0.98f, 0.98f, 1, 1 }, Rgba { 0.82f, 0.86f, 0.92f, 1 }, y / 100);
        });
    c.fill(
        [](float x, float y) {
            float outer = roundedBox(x, y, 48, 48, 102, 88, 2);
            float inner = roundedBox(x, y, 53, 53, 97, 83, 1);
            // Taking the inner box away from the outer one leaves a frame 5 pixels wide, from 48
            // to 53.
            return std::max(outer, -inner);
        },
        Rgba { 0.85f, 0.12f, 0.12f, 1 });
    return c;
}

Canvas rim()
{
    Canvas c(84, 14);
    c.fill([](float x, float y) { return ellipse(x, y, 42, 7, 41, 6); }, kOrange);
    // The opening is centred a pixel higher than the rim, so the band is 2.5 pixels thick above it
    // and 4.5 below.
    c.fill([](float x, float y) { return ellipse(x, y, 42, 6, 34, 2.5f); }, Rgba { 0.45f, 0.18f, 0.04f, 1 });
    return c;
}

Canvas net()
{
    // placeHoop sets the net's centre 30 below the rim, half of this height, so its top edge meets
    // the rim. A new height needs that 30 changed too, here and in shoot.
    Canvas c(76, 60);
    const Rgba thread { 0.96f, 0.96f, 0.96f, 0.95f };
    for (int i = 0; i <= 6; ++i) {
        const float step = static_cast<float>(i);
        // The strands narrow from 68 pixels at the top to 40 at the bottom: strand 0 runs from x 4
        // to 18 and strand 6 from 72 to 58. The fainter strand ends at the mirrored place, 58 for
        // strand 0, which makes the mesh.
        float top = 4 + step * 68.f / 6, bottom = 18 + step * 40.f / 6;
        c.fill([&](float x, float y) { return segment(x, y, top, 2, bottom, 58, 0.9f); }, thread);
        float otherBottom = 18 + (6 - step) * 40.f / 6;
        c.fill([&](float x, float y) { return segment(x, y, top, 2, otherBottom, 58, 0.7f); },
            Rgba { 0.9f, 0.9f, 0.92f, 0.55f });
    }
    for (int k = 0; k < 4; ++k) {
        const float band = static_cast<float>(k);
        // The inset grows with the taper, from 4 at y 4 to 18 at y 55, so the cross threads end
        // near the outer strands.
        float y0 = 4 + band * 17.f, inset = 4 + band * 14.f / 3;
        c.fill([&](float x, float y) { return segment(x, y, inset, y0, 76 - inset, y0, 0.8f); }, thread);
    }
    return c;
}

Canvas shadow()
{
    Canvas c(52, 14);
    c.fill([](float x, float y) { return ellipse(x, y, 26, 7, 25, 6); },
        [](float x, float y) {
            // Each axis is divided by its own radius, so t is 1 all along the ellipse's edge.
            // Opacity is 0.55 at the centre, about 0.41 halfway and 0 at the edge.
            float t = std::hypot((x - 26) / 25, (y - 7) / 6);
            return Rgba { 0, 0, 0, 0.55f * std::max(0.f, 1 - t * t) };
        });
    return c;
}

Canvas pole()
{
    // placeHoop centres the pole at y 205, so 170 pixels span 120 to 290, from the rim's height to
    // the floor.
    Canvas c(18, 170);
    c.fill([](float x, float y) { return roundedBox(x, y, 2, 0, 16, 170, 3); },
        [](float x, float) {
            return mix(Rgba { 0.55f, 0.58f, 0.62f, 1 }, Rgba { 0.25f, 0.27f, 0.3f, 1 }, x / 18);
        });
    return c;
}

// The picture inside the update archive: a banner the update screen shows once unpacked.
Canvas banner(GlyphFont& font)
{
    Canvas c(420, 96);
    c.fill([](float x, float y) { return roundedBox(x, y, 1, 1, 419, 95, 18); }, Rgba { 1, 0.85f, 0.35f, 1 });
    c.fill([](float x, float y) { return roundedBox(x, y, 5, 5, 415, 91, 14); },
        [](float x, float) {
            return mix(Rgba { 0.12f, 0.35f, 0.75f, 1 }, Rgba { 0.45f, 0.1f, 0.55f, 1 }, x / 420);
        });
    c.drawOver(ball(64), 20, 16);
    const std::string title = "COURT PACK 2";
    int width = font.measure(title, 38);
    // Centres the title between x 100 and 406, to the right of the ball: a width of 200 starts it
    // at 153. A title wider than 306 would start left of 100.
    float x = 100 + static_cast<float>(306 - width) / 2.f;
    // The shadow is drawn first, two pixels right and down, so that the white text lies over it.
    font.draw(c, title, x + 2, 65, 38, Rgba { 0, 0, 0, 0.5f });
    font.draw(c, title, x, 63, 38, kWhite);
    return c;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file, so the caller
    // must know that the file exists.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Returns the exit status so that main can report and leave in one statement; 1 is a failed step,
// 2 a wrong command line.
int fail(const std::string& message)
{
    std::cerr << "galleryart: " << message << "\n";
    return 1;
}

} // namespace

// Each step stops the run at its first failure, and files already written stay in place. Nothing
// here creates OUTDIR, so it has to exist beforehand.
int main(int argc, char** argv)
{
    std::string outDir;
    std::string fontFile;
    int faceIndex = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A trailing --font with no value falls through to the usage message, since the next
        // branch refuses names starting with two dashes; so does a second directory.
        if (arg == "--font" && i + 1 < argc)
            fontFile = argv[++i];
        else if (outDir.empty() && arg.rfind("--", 0) != 0)
            outDir = arg;
        else {
            std::cerr << "usage: galleryart OUTDIR [--font FILE]\n";
            return 2;
        }
    }
    if (outDir.empty()) {
        std::cerr << "usage: galleryart OUTDIR [--font FILE]\n";
        return 2;
    }
    // A face given with --font skips the lookup and keeps face index 0.
    if (fontFile.empty()) {
        engine::FontFaceLocation face = engine::findFontFace("DejaVu Sans:bold");
        if (!face.valid())
            return fail("no installed face for \"DejaVu Sans:bold\"; give one with --font");
        fontFile = face.file;
        faceIndex = face.index;
    }
    // Opened before any output, so a bad font leaves nothing written. The same face later draws
    // both the bitmap font and the banner.
    GlyphFont font;
    if (!font.open(fontFile, faceIndex))
        return fail(font.error());

    std::string error;
    Sheet gallery;
    gallery.add("ball.png", ball(72));
    gallery.add("chip.png", disc(22, kWhite));
    gallery.add("star.png", starImage(48, Rgba { 1, 0.75f, 0.1f, 1 }));
    gallery.add(
        "panel.png", panel(48, Rgba { 0.16f, 0.22f, 0.2f, 0.94f }, Rgba { 0.55f, 0.75f, 0.62f, 1 }, 14));
    gallery.add("button.png", panel(48, Rgba { 0.95f, 0.52f, 0.16f, 1 }, Rgba { 1, 0.82f, 0.55f, 1 }, 16));
    gallery.add("track.png", panel(32, Rgba { 0.05f, 0.08f, 0.07f, 1 }, Rgba { 0.3f, 0.4f, 0.35f, 1 }, 14));
    gallery.add("bar_fill.png", barFill(400, 24));
    gallery.add("glow.png", glow(64));
    if (!gallery.write(outDir + "/gallery.plist", outDir + "/gallery.png", 512, 256, &error))
        return fail(error);

    Sheet hoop;
    Canvas frames[] = { backboard(), rim(), net(), ball(44), shadow(),
        starImage(28, Rgba { 1, 0.85f, 0.2f, 1 }), pole() };
    // Pictures and names are paired by position, and hoopAnimationJson numbers the same names from
    // 1. The array above must keep the order of kHoopFrames, or the animation shows the wrong
    // pictures. The ball's size of 44 also matches the radius of 22 that placeBall uses.
    for (int i = 0; i < 7; ++i)
        hoop.add(kHoopFrames[i], std::move(frames[i]));
    // The pole, board and net fill the first row up to x 250; the other four make a second row
    // that ends at y 218.
    if (!hoop.write(outDir + "/hoop.plist", outDir + "/hoop.png", 256, 256, &error))
        return fail(error);
    {
        std::ofstream json(outDir + "/hoop.json", std::ios::binary);
        json << hoopAnimationJson();
        if (!json)
            return fail("cannot write " + outDir + "/hoop.json");
    }
    {
        // This list and the card's number their images afresh but name frames of the hoop sheet,
        // so renaming a frame there means changing them as well.
        std::ofstream json(outDir + "/dribbler.json", std::ios::binary);
        json << dribblerAnimationJson();
        if (!json)
            return fail("cannot write " + outDir + "/dribbler.json");
    }
    {
        std::ofstream json(outDir + "/card.json", std::ios::binary);
        json << cardAnimationJson();
        if (!json)
            return fail("cannot write " + outDir + "/card.json");
    }

    GlyphFont::BitmapStyle style;
    if (!font.writeBitmapFont(outDir + "/score.fnt", outDir + "/score.png", style))
        return fail(font.error());

    // The update archive: a folder of new resources and the manifest that names them.
    std::string bannerPath = outDir + "/.banner.png";
    // writeZip takes its entries from memory, so the picture goes through a temporary file, which
    // is read back before it is removed.
    if (!banner(font).writePng(bannerPath))
        return fail("cannot write " + bannerPath);
    std::string bannerBytes = readFile(bannerPath);
    std::remove(bannerPath.c_str());
    std::string notes = "Court pack 2\nA new banner and the second court's layout.\n";
    std::string level = "{\"court\": 2, \"name\": \"Harbour Park\", \"hoops\": 2, \"floor\": \"maple\"}\n";
    std::vector<std::pair<std::string, std::string>> entries = {
        { "gallery-update/banner.png", bannerBytes },
        { "gallery-update/notes.txt", notes },
        { "gallery-update/levels/court-2.json", level },
    };
    // Built before it joins the entries, so it does not list itself. Each line is the path below
    // the top folder and the size in bytes, such as "notes.txt 57".
    std::string manifest;
    for (const auto& [name, bytes] : entries)
        manifest += name.substr(name.find('/') + 1) + " " + std::to_string(bytes.size()) + "\n";
    // writeZip keeps this order, so the manifest is the first entry in the archive.
    entries.insert(entries.begin(), { "gallery-update/manifest.txt", manifest });
    if (!writeZip(outDir + "/update.zip", entries, &error))
        return fail(error);

    std::cout << "galleryart: wrote the gallery's art into " << outDir << "\n";
    return 0;
}
