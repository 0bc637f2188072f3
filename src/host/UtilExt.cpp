/*
 * Gives scripts a few unrelated helpers over the engine: a dimming mask with a hole, configuration
 * files, a pixel's alpha, label strokes and shutdown. No state is kept here between calls.
 * Configuration runs from getConfigByName, which reads the bytes, to decodeConfigData, which
 * deciphers them if asked and parses them.
 */
#include "host/UtilExt.h"

#include "engine/base/Log.h"
#include "engine/crypto/Xxtea.h"
#include "engine/director/Director.h"
#include "engine/label/LabelTTF.h"
#include "engine/renderer/RenderTexture.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Image.h"
#include "engine/scene/LayerColor.h"
#include "engine/sprite/Sprite.h"
#include "util/util_json.h"

#include <GLES2/gl2.h>

#include <cmath>

engine::RenderTexture* createMaskTexture(float width, float height, engine::Point origin)
{
    // Drawn with (zero, one minus source alpha), the opaque layer wipes its rectangle of
    // the target to fully transparent.
    engine::LayerColor* hole = engine::LayerColor::create(engine::Color4B { 0, 0, 0, 255 }, width, height);
    if (!hole)
        return nullptr;
    hole->setBlendFunc({ GL_ZERO, GL_ONE_MINUS_SRC_ALPHA });
    hole->setPosition(origin);

    const engine::Size window = engine::Director::getInstance()->getWinSize();
    engine::RenderTexture* mask = engine::RenderTexture::create(int(window.width), int(window.height));
    if (!mask)
        return nullptr;
    mask->getSprite()->setBlendFunc({ GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA });
    // The clear has to come before the hole is drawn, since the hole only scales what is already
    // there. Inside its rectangle the 0.5 alpha becomes 0.5 * (1 - 1) = 0; elsewhere it stays 0.5.
    mask->clear(0, 0, 0, 0.5f);
    mask->setPosition(engine::Point(window.width / 2, window.height / 2));
    mask->begin();
    hole->visit();
    mask->end();
    return mask;
}

util_json* decodeConfigData(const unsigned char* data, std::size_t size, bool encrypted)
{
    // Each path runs init once, on the deciphered bytes or on the original ones, and the caller
    // owns the document even when parsing failed.
    auto* json = new util_json();
    if (encrypted) {
        auto plain = engine::xxteaDecrypt(
            { data, size }, engine::makeXxteaKey(getGameTeaKey()), engine::XxteaLayout::WithLength);
        if (plain) {
            json->init(reinterpret_cast<const char*>(plain->data()), plain->size());
            return json;
        }
        // Not deciphered: a plain file given as encrypted is still read.
    }
    json->init(reinterpret_cast<const char*>(data), size);
    return json;
}

util_json* getConfigByName(const char* file, bool encrypted)
{
    std::size_t size = 0;
    engine::FileData data;
    if (file)
        data = engine::FileUtils::getInstance()->getFileData(file, "rb", &size);
    // An empty file counts as unreadable, with the same log line and null result as a missing one.
    if (!data || size == 0) {
        engine::log("getConfigByName can not get file data of %s", file ? file : "(null)");
        return nullptr;
    }
    return decodeConfigData(data.get(), size, encrypted);
}

std::string getGameTeaKey()
{
    return COURTSIDE_GAME_TEA_KEY;
}

int getImageAlphaByFileNameAndPoint(const char* file, engine::Point p)
{
    if (!file)
        return -1;
    engine::Image image;
    const std::string path = engine::FileUtils::getInstance()->fullPathForFilename(file);
    if (!image.initWithImageFileThreadSafe(path, engine::Image::Format::Png))
        return -1;
    // Without an alpha channel every byte would read 255, which says nothing.
    if (!image.hasAlpha())
        return -1;
    // Truncated as an unsigned cast would, but checked first: a point off the image must
    // not read outside the pixels.
    const float column = std::trunc(p.x);
    const float row = std::trunc(p.y);
    // Negating the whole condition also refuses a NaN coordinate, for which the comparisons are
    // false. A value such as -0.5 truncates to zero and counts as column or row 0.
    if (!(column >= 0 && column < float(image.width()) && row >= 0 && row < float(image.height())))
        return -1;
    // Pixels take four bytes with alpha last: in an image 10 wide, (2.7, 1.2) gives index 2 + 1 *
    // 10 = 12 and byte 12 * 4 + 3 = 51.
    const std::size_t index = std::size_t(column) + std::size_t(row) * std::size_t(image.width());
    return image.data()[index * 4 + 3];
}

void exitGame()
{
    engine::Director::getInstance()->end();
}

void setLabelTTFStroke(engine::LabelTTF* label, engine::Color3B fill, engine::Color3B stroke, float size)
{
    if (!label)
        return;
    // The fill goes first with its redraw held back; set after the stroke, it would miss the
    // redraw that enableStroke is asked for.
    label->setFontFillColor(fill, false);
    label->enableStroke(stroke, size, true);
}
