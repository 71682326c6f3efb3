#include "TForm1.h"
#include "TForm2.h"
#include "TForm3.h"
#include "TForm5.h"
#include "TForm6.h"

#include "phone/DynamicPhoneLibrary.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Quorvit"_s);

    // Without a library the phone counts as not connected; the console says why.
    auto phone = quorvit::DynamicPhoneLibrary::load(quorvit::executableDirectory());
    TForm1 mainWindow(phone.library.get(), nullptr, phone.error);
    // The dialogs read their texts from the language section that the main
    // window's set-up has chosen, so they come after it.
    TForm2 about(&mainWindow);
    TForm3 autoUrl(&mainWindow, quorvit::EntryLists::List::Url);
    TForm4 autoCaption(&mainWindow, quorvit::EntryLists::List::Caption);
    TForm5 split(&mainWindow);
    TForm6 options(&mainWindow);
    mainWindow.setDialogs(&about, &autoUrl, &autoCaption, &split, &options);
    mainWindow.show();
    // A fatal stop (AppHooks) hides the windows and leaves this loop with status 1.
    return QApplication::exec();
}
