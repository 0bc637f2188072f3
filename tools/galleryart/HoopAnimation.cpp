#include "HoopAnimation.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace galleryart {

// Prefixed: frame names share one cache with every other sheet loaded.
const char* const kHoopFrames[7] = { "hoop.swf1.png", "hoop_rim.png", "hoop_net.png", "hoop_ball.png",
    "hoop_shadow.png", "hoop_spark.png", "hoop_pole.png" };

namespace {

enum Image { kBoard = 1, kRim, kNet, kBall, kShadow, kSpark, kPole };
// Depth doubles as drawing order here: each image keeps the depth it is placed at.
enum Depth {
    kPoleDepth = 1,
    kBoardDepth = 2,
    kShadowDepth = 3,
    kBallDepth = 6,
    kNetDepth = 7,
    kRimDepth = 8,
    kSparkDepth = 10
};

constexpr float kPi = 3.14159265f;
constexpr float kFloor = 290; // y of the floor on the stage, pixels from the top
constexpr float kRimX = 290, kRimY = 120;

struct Matrix {
    float a = 1, d = 1, b = 0, c = 0, tx = 0, ty = 0;
};

// Scale, then rotate counter-clockwise (y up), then move to (x, y) on the stage.
Matrix at(float x, float y, float sx = 1, float sy = 1, float degrees = 0)
{
    float r = degrees * kPi / 180.f, cs = std::cos(r), sn = std::sin(r);
    Matrix m;
    m.a = cs * sx;
    m.b = sn * sx;
    m.c = -sn * sy;
    m.d = cs * sy;
    m.tx = x;
    m.ty = y;
    return m;
}

class Writer {
public:
    Writer() { m_out << "[\n"; }

    void tag(const std::string& body)
    {
        m_out << (m_first ? "  " : ",\n  ") << "{" << body << "}";
        m_first = false;
    }
    void handle(int width = 420, int height = 320)
    {
        tag("\"type\": \"handle\", \"width\": " + std::to_string(width)
            + ", \"height\": " + std::to_string(height) + ", \"frameRate\": 30");
    }
    void image(int id, const char* name)
    {
        tag("\"type\": \"image\", \"id\": " + std::to_string(id) + ", \"name\": \"" + name + "\"");
    }
    void label(const char* name) { tag(std::string("\"type\": \"lable\", \"name\": \"") + name + "\""); }
    void anchor(const char* name) { tag(std::string("\"type\": \"anchor\", \"name\": \"") + name + "\""); }
    void show() { tag("\"type\": \"show\""); }
    void remove(int depth) { tag("\"type\": \"remove\", \"depth\": " + std::to_string(depth)); }
    // character 0 moves what is at the depth; mult and add are RGBA colour-transform terms.
    void place(int character, int depth, const Matrix& m, const int* mult = nullptr, const int* add = nullptr)
    {
        char text[512];
        std::snprintf(text, sizeof text,
            "\"type\": \"place\", \"characterId\": %d, \"depth\": %d, \"zOrder\": %d, "
            "\"matrix\": {\"a\": %.4f, \"d\": %.4f, \"b\": %.4f, \"c\": %.4f, \"tx\": %.2f, \"ty\": %.2f}",
            character, depth, depth, m.a, m.d, m.b, m.c, m.tx, m.ty);
        std::string body = text;
        if (mult || add) {
            body += ", \"color\": {";
            if (mult)
                body += "\"mult\": [" + list(mult) + "]";
            if (add)
                body += std::string(mult ? ", " : "") + "\"add\": [" + list(add) + "]";
            body += "}";
        }
        tag(body);
    }
    std::string text()
    {
        m_out << "\n]\n";
        return m_out.str();
    }

private:
    static std::string list(const int* v)
    {
        return std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ", "
            + std::to_string(v[3]);
    }
    std::ostringstream m_out;
    bool m_first = true;
};

// The hoop every section starts from: pole, board, net and rim.
void placeHoop(Writer& w)
{
    w.place(kPole, kPoleDepth, at(372, 205));
    w.place(kBoard, kBoardDepth, at(335, 70));
    w.place(kNet, kNetDepth, at(kRimX, kRimY + 30));
    w.place(kRim, kRimDepth, at(kRimX, kRimY));
}

// Ball and shadow for a ball whose centre is `height` pixels above resting on the floor.
void placeBall(Writer& w, int character, float x, float height, float degrees, float squash = 0)
{
    float y = kFloor - 22 - height + squash * 22;
    w.place(character ? kBall : 0, kBallDepth, at(x, y, 1 + squash, 1 - squash, degrees));
    float spread = 1.f - 0.5f * std::fmin(height, 160.f) / 160.f;
    w.place(character ? kShadow : 0, kShadowDepth, at(x, kFloor + 4, spread, spread));
}

void dribble(Writer& w)
{
    w.label("dribble");
    const int frames = 24;
    for (int i = 0; i < frames; ++i) {
        float t = static_cast<float>(i) / frames;
        float height = 110.f * (1.f - (2 * t - 1) * (2 * t - 1));
        float squash = i == 0 ? 0.18f : (i == frames - 1 ? 0.08f : 0.f);
        if (i == 0) {
            placeHoop(w);
            w.anchor("bounce");
        }
        placeBall(w, i == 0, 90, height, static_cast<float>(-i) * 6.f, squash);
        if (i == frames / 2)
            w.anchor("top");
        w.show();
    }
}

void shoot(Writer& w)
{
    w.label("shoot");
    const int flight = 26;
    for (int i = 0; i <= 40; ++i) {
        if (i == 0) {
            placeHoop(w);
            w.anchor("release");
        }
        if (i <= flight) {
            // A quadratic arc from the hand to just above the rim.
            float t = static_cast<float>(i) / flight;
            float x0 = 90, y0 = kFloor - 150, x1 = 170, y1 = -40, x2 = kRimX, y2 = kRimY - 16;
            float x = (1 - t) * (1 - t) * x0 + 2 * (1 - t) * t * x1 + t * t * x2;
            float y = (1 - t) * (1 - t) * y0 + 2 * (1 - t) * t * y1 + t * t * y2;
            placeBall(w, i == 0, x, kFloor - 22 - y, static_cast<float>(-i) * 14.f);
        } else if (i <= 36) {
            // Through the net and down to the floor.
            float t = static_cast<float>(i - flight) / 10.f;
            float y = kRimY - 16 + t * (kFloor - 22 - (kRimY - 16));
            placeBall(w, 0, kRimX, kFloor - 22 - y, static_cast<float>(-i) * 14.f);
        }
        if (i == flight + 2)
            w.anchor("swish");
        if (i >= flight + 2 && i < flight + 8) {
            // The net stretches and lights up as the ball goes through.
            int k = i - flight - 2;
            float stretch = 1.f + 0.25f * std::sin(kPi * static_cast<float>(k + 1) / 6.f);
            // Gold: blue and green multiplied down, a little red added, fading out.
            int fade = 6 - k;
            int mult[4] = { 256, 256 - 12 * fade, 256 - 36 * fade, 256 };
            int add[4] = { 8 * fade, 4 * fade, 0, 0 };
            w.place(0, kNetDepth, at(kRimX, kRimY + 30 * stretch, 1, stretch), mult, add);
        }
        if (i == 37) {
            w.remove(kBallDepth);
            w.remove(kShadowDepth);
        }
        w.show();
    }
}

void cheer(Writer& w)
{
    w.label("cheer");
    const int frames = 30;
    const float sparkX[5] = { 230, 265, 300, 335, 360 };
    const float sparkY[5] = { 60, 20, 0, 30, 120 };
    for (int i = 0; i < frames; ++i) {
        float t = static_cast<float>(i) / (frames - 1);
        if (i == 0) {
            placeHoop(w);
            placeBall(w, 1, kRimX - 10, 0, 0);
            w.anchor("cheer");
        }
        // The board glows gold and back.
        float glow = std::sin(kPi * t);
        int boardMult[4]
            = { 256, static_cast<int>(256 - 40 * glow), static_cast<int>(256 - 150 * glow), 256 };
        w.place(0, kBoardDepth, at(335, 70), boardMult);
        for (int s = 0; s < 5; ++s) {
            float local = std::fmax(0.f, t * 1.4f - static_cast<float>(s) * 0.08f);
            float scale = 0.3f + 1.3f * std::fmin(local, 1.f);
            int alpha = static_cast<int>(256 * std::fmax(0.f, 1.f - local));
            int mult[4] = { 256, 256, 256, alpha };
            w.place(i == 0 ? kSpark : 0, kSparkDepth + s,
                at(sparkX[s], sparkY[s] + 40, scale, scale,
                    static_cast<float>(i) * 12.f + static_cast<float>(s) * 30.f),
                mult);
        }
        if (i == frames / 2)
            w.anchor("fade");
        w.show();
    }
}

// The court screen's walking dribbler: a ball bouncing over its shadow on a small stage,
// images 1 (ball) and 2 (shadow) of the hoop sheet.
void dribblerSection(Writer& w, const char* name, int frames, float bounce)
{
    w.label(name);
    const float floor = kDribblerStageHeight - 8;
    for (int i = 0; i < frames; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(frames);
        float height = bounce * (1.f - (2 * t - 1) * (2 * t - 1));
        float squash = i == 0 ? 0.15f : 0.f;
        w.place(i == 0 ? 1 : 0, 2,
            at(kDribblerStageWidth / 2.f, floor - 22 - height + squash * 22, 1 + squash, 1 - squash,
                static_cast<float>(-i) * 8.f));
        float spread = 1.f - 0.5f * height / 80.f;
        w.place(i == 0 ? 2 : 0, 1, at(kDribblerStageWidth / 2.f, floor + 3, spread, spread));
        w.show();
    }
}

// A player card for the court screen's ring: the backboard turned upright as the card, a
// ball on it and a star at its top; "idle" holds still, "spin" turns the ball once.
void cardSection(Writer& w, const char* name, int frames)
{
    w.label(name);
    const float cx = kCardStageWidth / 2.f;
    for (int i = 0; i < frames; ++i) {
        if (i == 0) {
            w.place(1, 1, at(cx, kCardStageHeight / 2.f, 0.84f, 0.86f, 90));
            w.place(3, 3, at(cx, 22));
        }
        w.place(i == 0 ? 2 : 0, 2,
            at(cx, kCardStageHeight * 0.62f, 1.1f, 1.1f,
                -360.f * static_cast<float>(i) / static_cast<float>(frames)));
        w.show();
    }
}

} // namespace

std::string cardAnimationJson()
{
    Writer w;
    w.handle(kCardStageWidth, kCardStageHeight);
    w.image(1, "hoop.swf1.png");
    w.image(2, "hoop_ball.png");
    w.image(3, "hoop_spark.png");
    cardSection(w, "idle", 1);
    cardSection(w, "spin", 24);
    return w.text();
}

std::string dribblerAnimationJson()
{
    Writer w;
    w.handle(kDribblerStageWidth, kDribblerStageHeight);
    w.image(1, "hoop_ball.png");
    w.image(2, "hoop_shadow.png");
    dribblerSection(w, "dribble", 16, 60);
    dribblerSection(w, "run", 8, 24);
    return w.text();
}

std::string hoopAnimationJson()
{
    Writer w;
    w.handle();
    for (int id = 1; id <= 7; ++id)
        w.image(id, kHoopFrames[id - 1]);
    dribble(w);
    shoot(w);
    cheer(w);
    return w.text();
}

} // namespace galleryart
