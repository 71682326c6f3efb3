// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// What the GUI tests share: a fresh working directory per test, files written
// and read byte for byte, the seams set to record, and the one way to find a
// control.

#include "MessageBox.h"
#include "fakes/TempFolder.h"
#include "text/Messages.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <string>
#include <string_view>

namespace quorvit::test {

// A child of parent looked up by object name and type. A missing one fails the
// test, naming it, and gives null; use it through FIND, which then ends the test.
template <typename T> T *findNamed(const QObject *parent, const char *name, const char *file, int line)
{
    T *found = parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!found) {
        const QByteArray message = QByteArray("no ") + T::staticMetaObject.className() + " named " + name + " in " +
                                   (parent ? parent->objectName().toUtf8() : QByteArray("nothing"));
        QTest::qFail(message.constData(), file, line);
    }
    return found;
}

} // namespace quorvit::test

// FIND(Type, variable, parent, "ObjectName"): declares variable as the child of
// parent with that object name and type. A missing one fails and ends the test.
#define FIND(Type, variable, parent, name)                                                                             \
    Type *const variable = ::quorvit::test::findNamed<Type>((parent), (name), __FILE__, __LINE__);                     \
    do {                                                                                                               \
        if (!(variable))                                                                                               \
            return;                                                                                                    \
    } while (false)

namespace quorvit::test {

// Makes a fresh temporary directory the working directory while it lives, and
// sets the message boxes to record. Made in init(): a test whose home is not
// valid does not run.
class TempHome {
  public:
    TempHome() : m_previous(QDir::currentPath())
    {
        m_entered = QDir::setCurrent(path());
        gui::MessageBox::setTestMode(true);
        gui::MessageBox::clearShown();
    }
    ~TempHome() { QDir::setCurrent(m_previous); }
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    bool isValid() const { return m_entered; }
    QString path() const { return QString::fromStdString(m_dir.path().string()); }

  private:
    QString m_previous;
    TempFolder m_dir{"quorvit-gui"};
    bool m_entered = false;
};

// A Windows-1251 file from UTF-8 text of the test's own; false when it could
// not be written.
[[nodiscard]] inline bool writeW1251(const QString &name, std::string_view utf8)
{
    QFile file(name);
    const std::string bytes = w1251(utf8);
    return file.open(QIODevice::WriteOnly) &&
           file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

[[nodiscard]] inline bool writeBytes(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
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
    const std::string bytes = w1251(utf8);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace quorvit::test
