/*
 * Runs the vurori command-line tool as a child process and checks its exit status, its printed
 * output and the files it leaves. The tests write JSON into a temporary folder held by the fixture
 * and pass it to the build command; the files that build accepts then go on to dump or render.
 * Commands run one after another, since the output of one is the input of the next.
 */
#include "VuRoriWorld.h"

#include "engine/renderer/Image.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status;
    std::string out;
};

// Runs the tool through the shell, which splits args at spaces, so callers join the parts with
// single spaces. Stderr is merged into stdout so that out holds error messages too.
ToolRun runTool(const std::string& args)
{
    std::string command = std::string(COURTSIDE_BINARY_DIR) + "/tools/vurori/vurori " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n;
    // The pipe is read to its end before pclose, otherwise a child with much output could block on
    // a full pipe.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int status = pclose(pipe);
    // pclose returns a wait status, and WEXITSTATUS takes the exit code out of it.
    return { WEXITSTATUS(status), out };
}

class VuRoriTool : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.empty()); }
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the tool is started on the returned path.
    std::string write(const std::string& name, const std::string& text)
    {
        std::ofstream(m_dir / name) << text;
        return (m_dir / name).string();
    }
    // Declared before m_dir because members are initialised in declaration order and m_dir takes
    // its path from here.
    testsupport::TempFolder m_folder { "courtside-vurori-tool" };
    const fs::path m_dir = m_folder.path();
};

// JSON in, tag file out, the same JSON back: the dump and the build agree field for field.
TEST_F(VuRoriTool, BuildThenDumpGivesTheSameTags)
{
    std::string json = write("a.json", R"([
      {"type":"handle","width":64,"height":32,"frameRate":30,"reserved":7},
      {"type":"image","id":2,"name":"hoop.png"},
      {"type":"lable","name":"dunk"},
      {"type":"place","characterId":2,"depth":4,"zOrder":-1,
       "matrix":{"a":-1,"d":1,"b":0,"c":0,"tx":10.5,"ty":3},
       "color":{"mult":[256,256,256,128],"add":[10,0,0,0]}},
      {"type":"show"},
      {"type":"anchor","name":"release"},
      {"type":"remove","depth":4},
      {"type":"show"}])");
    std::string out = (m_dir / "a.vurori").string();
    ASSERT_EQ(runTool("build " + json + " " + out).status, 0);
    ToolRun first = runTool("dump " + out + " --json");
    ASSERT_EQ(first.status, 0) << first.out;
    std::string again = write("b.json", first.out);
    std::string out2 = (m_dir / "b.vurori").string();
    ASSERT_EQ(runTool("build " + again + " " + out2).status, 0);
    std::ifstream a(out, std::ios::binary), b(out2, std::ios::binary);
    std::stringstream sa, sb;
    sa << a.rdbuf();
    sb << b.rdbuf();
    // Comparing the two binary files rather than the JSON keeps key order and number formatting
    // out of the result.
    EXPECT_EQ(sa.str(), sb.str());
    // 8 tags + the end marker's eight zero bytes.
    EXPECT_EQ(sa.str().substr(sa.str().size() - 8), std::string(8, '\0'));
    ToolRun text = runTool("dump " + out);
    EXPECT_NE(text.out.find("place {\"characterId\":2,\"depth\":4,\"zOrder\":-1"), std::string::npos)
        << text.out;
}

TEST_F(VuRoriTool, BadInputIsRefusedAndNothingIsWritten)
{
    struct Case {
        std::string json;
        std::string message;
    };
    // Each case pairs a bad input with a phrase that must occur somewhere in the message, so the
    // rest of the wording can change.
    const Case cases[] = {
        { "{}", "JSON array" },
        { "[{\"type\":\"jump\"}]", "unknown tag type" },
        { "[{\"type\":\"place\",\"color\":{\"mult\":[1,2]}}]", "four numbers" },
    };
    for (const Case& c : cases) {
        std::string json = write("bad.json", c.json);
        std::string out = (m_dir / "bad.vurori").string();
        ToolRun run = runTool("build " + json + " " + out);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(out + ".part"));
    }
    EXPECT_NE(runTool("dump " + (m_dir / "missing").string()).status, 0);
    EXPECT_EQ(runTool("").status, 2);
}

// A section rendered headless gives one picture per frame, showing each frame's sprite
// where its matrix puts it.
TEST_F(VuRoriTool, RenderWritesOnePicturePerFrame)
{
    vuroritest::writeSheet(m_dir.string(), "hero",
        { { "hero.swf1.png", { 255, 255, 255, 255 } }, { "ball.png", { 255, 0, 0, 255 } } });
    // The second place tag keeps depth 1 but moves tx from 16 to 48 with characterId 0. The checks
    // below expect the red ball at the new position, so the picture must carry over from the first
    // frame.
    std::string json = write("r.json", R"([
      {"type":"handle","width":64,"height":32,"frameRate":30},
      {"type":"image","id":1,"name":"ball.png"},
      {"type":"lable","name":"move"},
      {"type":"place","characterId":1,"depth":1,"zOrder":1,"matrix":{"a":1,"d":1,"tx":16,"ty":16}},
      {"type":"show"},
      {"type":"place","characterId":0,"depth":1,"zOrder":1,"matrix":{"a":1,"d":1,"tx":48,"ty":16}},
      {"type":"show"}])");
    std::string anim = (m_dir / "r.vurori").string();
    ASSERT_EQ(runTool("build " + json + " " + anim).status, 0);
    fs::path out = m_dir / "frames";
    ToolRun run = runTool("render " + anim + " " + (m_dir / "hero.plist").string() + " move " + out.string());
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_TRUE(fs::exists(out / "frame_000.png")) << run.out;
    ASSERT_TRUE(fs::exists(out / "frame_001.png"));
    // Two show tags mean two files, numbered from 000.
    EXPECT_FALSE(fs::exists(out / "frame_002.png"));
    struct Expect {
        const char* file;
        int redX;
    };
    for (Expect e : { Expect { "frame_000.png", 16 }, Expect { "frame_001.png", 48 } }) {
        engine::Image image;
        ASSERT_TRUE(image.initWithImageFileThreadSafe((out / e.file).string()));
        ASSERT_EQ(image.width(), 64);
        // Start of row 16: 16 rows of 64 pixels at 4 bytes each, byte 4096.
        const unsigned char* row = image.data() + 16 * 64 * 4;
        EXPECT_EQ(row[e.redX * 4], 255) << e.file;
        // 64 - redX is where the ball sits in the other frame: 48 for the first and 16 for the
        // second. A zero red byte there rules out a ball left behind and also the white sprite.
        EXPECT_EQ(row[(64 - e.redX) * 4], 0) << e.file;
    }
    EXPECT_NE(
        runTool("render " + anim + " " + (m_dir / "hero.plist").string() + " nope " + out.string()).status,
        0);
}

} // namespace
