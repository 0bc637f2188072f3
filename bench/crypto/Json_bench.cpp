// util_json (cJSON) against lua-cjson on the same 5 MB text, in the same process.

#include "ConfigDocument.h"
#include "util/util_json.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Compares util_json with lua-cjson on one shared generated text, for parsing and for writing,
// then times nesting util_json nodes one level at a time. Throughput counts the input bytes when
// decoding and the produced bytes when encoding. The Lua side runs through LuaCjson, whose
// constructor defines the global functions decode and encode; encode reads the global that decode
// fills, so decode has to run first.
extern "C" int luaopen_cjson(lua_State* L);

namespace {

// Built on the first call and kept until the process ends. Each benchmark that uses it touches it
// before its timed loop, so generating the text is not measured.
const std::string& document()
{
    static const std::string kText = benchcrypto::makeConfigDocument(benchcrypto::kDocumentSize);
    return kText;
}

void utilJsonParse(benchmark::State& state)
{
    const std::string& text = document();
    for (auto _ : state) {
        // The object is destroyed at the end of each pass, so the time covers teardown as well as
        // parsing.
        util_json json(text.c_str());
        benchmark::DoNotOptimize(json.isEmpty());
        if (json.isEmpty())
            state.SkipWithError("document did not parse");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(utilJsonParse)->Unit(benchmark::kMillisecond);

void utilJsonFormatBuffer(benchmark::State& state)
{
    util_json json(document().c_str());
    std::size_t size = 0;
    for (auto _ : state) {
        std::string text = json.getFormatBuffer();
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}
BENCHMARK(utilJsonFormatBuffer)->Unit(benchmark::kMillisecond);

// A LuaJIT state with lua-cjson as the global cjson and the document as the global text.
class LuaCjson {
public:
    LuaCjson()
        : m_state(luaL_newstate())
    {
        luaL_openlibs(m_state);
        // Called directly as a C function, not through lua_call, so the module table it pushes
        // stays on top of this stack for the next line to take.
        luaopen_cjson(m_state);
        lua_setglobal(m_state, "cjson");
        lua_pushlstring(m_state, document().data(), document().size());
        lua_setglobal(m_state, "text");
        // Both functions keep their result in a global. encode returns only the length, so the
        // text is not copied into C++ on each pass.
        run("decode = function() doc = cjson.decode(text) end\n"
            "encode = function() out = cjson.encode(doc); return #out end");
    }
    ~LuaCjson() { lua_close(m_state); }
    LuaCjson(const LuaCjson&) = delete;
    LuaCjson& operator=(const LuaCjson&) = delete;

    // Calls a global function and returns its number result (0 when none).
    double call(const char* name)
    {
        // One result is requested, so Lua supplies nil when the function returns nothing, and nil
        // converts to 0. The pop keeps the stack level however many times this is called.
        lua_getglobal(m_state, name);
        if (lua_pcall(m_state, 0, 1, 0) != 0)
            throw std::runtime_error(lua_tostring(m_state, -1));
        const double result = lua_tonumber(m_state, -1);
        lua_pop(m_state, 1);
        return result;
    }

private:
    void run(const char* code)
    {
        if (luaL_dostring(m_state, code) != 0)
            throw std::runtime_error(lua_tostring(m_state, -1));
    }
    lua_State* m_state;
};

void luaCjsonDecode(benchmark::State& state)
{
    LuaCjson lua;
    // Each pass overwrites the global doc, turning the previous tree into garbage, so collector
    // work is part of the time.
    for (auto _ : state)
        lua.call("decode");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(document().size()));
}
BENCHMARK(luaCjsonDecode)->Unit(benchmark::kMillisecond);

void luaCjsonEncode(benchmark::State& state)
{
    LuaCjson lua;
    // Fills the global doc; without this call the loop would time the encoding of nil.
    lua.call("decode");
    double size = 0;
    for (auto _ : state)
        size = lua.call("encode");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}
BENCHMARK(luaCjsonEncode)->Unit(benchmark::kMillisecond);

} // namespace

// A document built level by level, as scripts do: the time per level stays flat as the
// depth grows (each add used to walk every level above it).
static void utilJsonDeepAppend(benchmark::State& state)
{
    const auto depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Owns one wrapper per level for the whole pass; back() is the deepest level so far.
        std::vector<std::unique_ptr<util_json>> handles;
        handles.push_back(std::make_unique<util_json>());
        handles.back()->createNode();
        for (int i = 1; i < depth; ++i) {
            auto child = std::make_unique<util_json>();
            child->createNode();
            // The child is linked while still empty, and must be linked before the move below,
            // which leaves the local pointer null.
            handles.back()->addJson("k", child.get());
            handles.push_back(std::move(child));
        }
        benchmark::DoNotOptimize(handles.back().get());
    }
    // Counting levels as items makes the rates at depth 1,000 and 100,000 directly comparable.
    state.SetItemsProcessed(state.iterations() * depth);
}
BENCHMARK(utilJsonDeepAppend)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
