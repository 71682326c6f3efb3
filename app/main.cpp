#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvit"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvit"));
    window.show();
    return QApplication::exec();
}
