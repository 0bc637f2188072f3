#pragma once

// The bodies of the fuzz targets for the parsers of outside input. Each takes any bytes,
// must neither crash nor read outside them, and returns 0. The fuzz executables
// (tests/fuzz/CMakeLists.txt, scripts/fuzz) call one each; the suites replay every file of
// tests/data/fuzz/<name>/ (seed corpus and the crash inputs found) through the same body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Engine (engine_targets.cpp): a property-list sprite sheet read into frames; a text
// ".fnt" bitmap font.
int propertyListSheet(const std::uint8_t* data, std::size_t size);
int bitmapFont(const std::uint8_t* data, std::size_t size);

// System (system_targets.cpp): a JSON document read, walked and written; an HTTP
// response head; a chunked body; a zip entry name.
int jsonDocument(const std::uint8_t* data, std::size_t size);
int httpResponseHead(const std::uint8_t* data, std::size_t size);
int chunkedBody(const std::uint8_t* data, std::size_t size);
int zipEntryName(const std::uint8_t* data, std::size_t size);

// Runner (runner_targets.cpp): an input file.
int runnerInput(const std::uint8_t* data, std::size_t size);

// Every regular file below tests/data/fuzz/<name>/, read whole (for the replays).
std::vector<std::pair<std::string, std::string>> corpusFiles(const std::string& name);

} // namespace fuzz
