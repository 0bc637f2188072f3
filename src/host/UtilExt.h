#pragma once

#include "engine/math/Geometry.h"

#include <cstddef>
#include <string>

class util_json;

namespace engine {
class LabelTTF;
class RenderTexture;
} // namespace engine

// Game utility functions for scripts (module UtilExt). Main thread only.

// A window-sized render texture, half-transparent black except a clear width × height
// rectangle whose lower-left corner is at origin; auto-released, placed at the window
// centre. Null when the render texture cannot be made.
engine::RenderTexture* createMaskTexture(float width, float height, engine::Point origin);

// Reads a JSON configuration file through the engine's search paths. With encrypted set,
// the data is first deciphered with the game key in the xxtea library's layout; data that
// does not decipher (plain JSON, or another key) is parsed as it is. Returns a new
// document that the caller (a script) deletes, in its error state when the text is not
// JSON, or null when the file cannot be read.
util_json* getConfigByName(const char* file, bool encrypted);

// The part of getConfigByName after the file is read, for data from anywhere.
util_json* decodeConfigData(const unsigned char* data, std::size_t size, bool encrypted);

// The key of the encrypted configuration files (a build setting).
std::string getGameTeaKey();

// Alpha (0-255) of the pixel at p of an image file found through the search paths, row 0
// being the image's top row. -1 when the image cannot be loaded, has no alpha channel, or
// p lies outside it.
int getImageAlphaByFileNameAndPoint(const char* file, engine::Point p);

// Ends the director, which shuts the application down.
void exitGame();

// Gives label the fill colour (not yet redrawn), then a stroke of the colour and size,
// and redraws its texture once.
void setLabelTTFStroke(engine::LabelTTF* label, engine::Color3B fill, engine::Color3B stroke, float size);
