#include "WindowSet.h"

#include "phone/DynamicPhoneLibrary.h"
#include "phone/PhoneChoice.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Quorvit"_s);

    // The library is chosen once: a phone changed in the settings dialog is
    // loaded at the next start. Without a library the phone counts as not
    // connected; the console says why.
    const quorvit::settings::Settings settings = quorvit::settings::Settings::load(quorvit::settings::SettingsFile());
    auto phone = quorvit::phone::DynamicPhoneLibrary::load(quorvit::phone::executableDirectory(),
                                                           quorvit::phone::PhoneChoice::parse(settings.phone));
    quorvit::gui::WindowSet windows(phone.library.get(), phone.error);
    windows.main->show();
    return QApplication::exec();
}
