#pragma once

#include <cstddef>
#include <string>

namespace benchcrypto {

// A deterministic JSON document of at least minimumSize bytes, shaped like a game's
// configuration: an object holding an array of records with strings, integers, reals,
// booleans, nulls and small nested arrays.
inline std::string makeConfigDocument(std::size_t minimumSize)
{
    std::string text = "{\"version\":7,\"records\":[";
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xffff;
    };
    for (int i = 0; text.size() < minimumSize; ++i) {
        if (i)
            text += ',';
        text += "{\"id\":" + std::to_string(i);
        text += ",\"name\":\"player_" + std::to_string(next()) + " \\\"the quick\\\" brown fox\"";
        text += ",\"rating\":" + std::to_string(next() % 100) + "." + std::to_string(next() % 1000);
        text += ",\"active\":" + std::string(next() % 2 ? "true" : "false");
        text += ",\"team\":null,\"stats\":[" + std::to_string(next()) + "," + std::to_string(next()) + ","
            + std::to_string(next() % 50) + "]";
        text += ",\"tags\":{\"position\":\"guard\",\"country\":\"fr\"}}";
    }
    text += "]}";
    return text;
}

constexpr std::size_t kDocumentSize = 5 * 1024 * 1024;

} // namespace benchcrypto
