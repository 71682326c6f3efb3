#include "Windows.h"

Windows::Windows(quorvit::PhoneLibrary *phone, std::string libraryProblem)
    : main(std::make_unique<TForm1>(phone, nullptr, std::move(libraryProblem))),
      about(std::make_unique<TForm2>(main.get())),
      autoUrl(std::make_unique<TForm3>(main.get(), quorvit::EntryLists::List::Url)),
      autoCaption(std::make_unique<TForm4>(main.get(), quorvit::EntryLists::List::Caption)),
      split(std::make_unique<TForm5>(main.get())), options(std::make_unique<TForm6>(main.get()))
{
    main->setDialogs(about.get(), autoUrl.get(), autoCaption.get(), split.get(), options.get());
}

Windows::~Windows()
{
    // The dialogs go first; the main window must not reach them meanwhile.
    main->setDialogs(nullptr, nullptr, nullptr, nullptr, nullptr);
}
