#pragma once

// What the dialog tests share: a fresh working directory per test, files
// written and read byte for byte, and the seams set to record.

#include "AppHooks.h"
#include "MessageBox.h"
#include "settings/Messages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <string_view>

namespace dialogtest {

// Makes a fresh temporary directory the working directory while it lives.
class TempHome {
public:
    TempHome() : m_previous(QDir::currentPath())
    {
        QVERIFY2(m_dir.isValid(), "no temporary directory");
        QDir::setCurrent(m_dir.path());
        quorvit::gui::MessageBox::setTestMode(true);
        quorvit::gui::MessageBox::clearShown();
        fatalStops() = 0;
        quorvit::gui::setFatalStopHandler([] { ++fatalStops(); });
    }
    ~TempHome() { QDir::setCurrent(m_previous); }
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString path() const { return m_dir.path(); }

    static int &fatalStops()
    {
        static int count = 0;
        return count;
    }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};

// A Windows-1251 file from UTF-8 text of the test's own.
inline void writeW1251(const QString &name, std::string_view utf8)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const std::string bytes = quorvit::w1251(utf8);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

inline void writeBytes(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QByteArray readBytes(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

inline QByteArray w1251Bytes(std::string_view utf8)
{
    const std::string bytes = quorvit::w1251(utf8);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A widget looked up by object name; fails the test when it is missing.
template <typename T> T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("missing child %s", name);
    return found;
}

} // namespace dialogtest
