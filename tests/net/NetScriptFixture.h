#pragma once

#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "support/LogCapture.h"
#include "support/NginxFixture.h"
#include "support/TempFolder.h"
#include "support/ScriptEngineFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace nettest {

// A headless director, a Lua engine with every native module (as the host leaves it
// before "main.lua" runs) and a writable folder of its own in a fresh temporary folder.
// The shared HTTP client is made after the Lua engine, as in the game, and destroyed
// again with everything else.
class NetScriptFixture : public testsupport::ScriptEngineFixture {
protected:
    void SetUp() override
    {
        engine::Director::getInstance()->reset();
        engine::Director::getInstance()->setFixedTimeStep(true);
        m_folder = testsupport::makeFreshFolder("courtside-net");
        m_previousWritablePath = engine::FileUtils::getInstance()->getWritablePath();
        engine::FileUtils::getInstance()->setWritablePath(m_folder + "/writable/");
        std::filesystem::create_directories(m_folder + "/writable/gameRes");
        ScriptEngineFixture::SetUp();
        ASSERT_EQ(run("events = {}"), "");
    }
    void TearDown() override
    {
        engine::HttpClient::destroyInstance();
        engine::Director::getInstance()->reset();
        ScriptEngineFixture::TearDown();
        engine::FileUtils::getInstance()->setWritablePath(m_previousWritablePath);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::string root() const { return m_folder + "/writable/gameRes/"; }

    // Runs frames until the Lua expression is true; false when it was not within a bound
    // meant only to keep a broken test from hanging.
    bool pumpUntil(const std::string& condition)
    {
        for (int i = 0; i < 3000; ++i) {
            engine::Director::getInstance()->mainLoop();
            if (run("return " + condition) == "true")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            engine::Director::getInstance()->mainLoop();
    }

    testsupport::LogCapture m_logs;
    std::string m_folder;
    std::string m_previousWritablePath;
};

} // namespace nettest
