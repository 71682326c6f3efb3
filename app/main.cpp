#include "WindowSet.h"

#include "phone/DynamicPhoneLibrary.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Quorvit"_s);

    // Without a library the phone counts as not connected; the console says why.
    auto phone = quorvit::phone::DynamicPhoneLibrary::load(quorvit::phone::executableDirectory());
    quorvit::gui::WindowSet windows(phone.library.get(), phone.error);
    windows.main->show();
    return QApplication::exec();
}
