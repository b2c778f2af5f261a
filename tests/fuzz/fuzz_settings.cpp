// The settings file's reader on arbitrary bytes: never reads outside them, keeps its bounds,
// and what it writes back it reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Settings settings;
    DecodeSettings(data, size, settings);
    if (settings.lines.size() > kSettingsMaxLines ||
        settings.village.size() > kSettingValueMaxBytes)
        std::abort();
    const std::string text = EncodeSettings(settings);
    Settings again;
    DecodeSettings(reinterpret_cast<const uint8_t*>(text.data()), text.size(), again);
    if (again.village != settings.village || again.lines.size() != settings.lines.size())
        std::abort();
    for (size_t i = 0; i < again.lines.size(); ++i)
        if (again.lines[i].key != settings.lines[i].key ||
            again.lines[i].value != settings.lines[i].value)
            std::abort();
    return 0;
}
