#include "host/UtilExt.h"

#include "engine/base/Log.h"
#include "engine/crypto/Xxtea.h"
#include "engine/platform/FileUtils.h"
#include "util/util_json.h"


util_json* decodeConfigData(const unsigned char* data, std::size_t size, bool encrypted)
{
    auto* json = new util_json();
    if (encrypted) {
        auto plain = engine::xxteaDecrypt({data, size}, engine::makeXxteaKey(getGameTeaKey()),
                                          engine::XxteaLayout::WithLength);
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
    if (!data || size == 0) {
        engine::log("getConfigByName can not get file data of %s", file ? file : "(null)");
        return nullptr;
    }
    return decodeConfigData(data.get(), size, encrypted);
}

std::string getGameTeaKey() { return COURTSIDE_GAME_TEA_KEY; }
