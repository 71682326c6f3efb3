#include "Settings.h"

#include "SettingsFile.h"

namespace quorvit {

std::int32_t clampMaxSize(std::int32_t value)
{
    // Below the lower bound falls back to the largest size, not to the bound.
    if (value > 65000 || value < 10000)
        return 65000;
    return value;
}

Settings Settings::load(const SettingsFile &file)
{
    Settings s;
    s.URL = file.ReadText("Options", "URL", "http://");
    s.Caption = file.ReadText("Options", "Caption", "");
    s.FileName = file.ReadText("Options", "FileName", "");
    s.TextToHTML = file.ReadFlag("Options", "TextToHTML", false);
    s.EnableReset = file.ReadFlag("Options", "EnableReset", false);
    s.Manual = file.ReadFlag("Options", "Manual", true);
    s.MaxSize = clampMaxSize(file.ReadInteger("Options", "MaxSize", 65000));
    s.DefaultURL = file.ReadText("Options", "DefaultURL", kBuiltInDefaultUrl);
    s.DefaultCaption = file.ReadText("Options", "DefaultCaption", "Text %s");
    s.Language = file.ReadText("Options", "Language", "");
    s.EnError = file.ReadFlag("Options", "EnError", false);
    s.PhoneType = file.ReadInteger("Options", "PhoneType", 1);
    return s;
}

} // namespace quorvit
