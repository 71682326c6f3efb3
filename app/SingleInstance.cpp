// SPDX-License-Identifier: GPL-2.0-or-later
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace quorvit::gui {

namespace {

constexpr int kWaitMs = 3000;

// File names may hold any byte but NUL.
QByteArray encoded(const QStringList &files)
{
    QByteArray bytes;
    for (const QString &file : files)
        bytes += file.toUtf8() + '\0';
    return bytes;
}

QStringList decoded(const QByteArray &bytes)
{
    QStringList files;
    for (const QByteArray &file : bytes.split('\0')) {
        if (!file.isEmpty())
            files.append(QString::fromUtf8(file));
    }
    return files;
}

} // namespace

SingleInstance::SingleInstance(const QString &workFolder, QObject *parent) : QObject(parent)
{
    const QByteArray folder = QDir(workFolder).canonicalPath().toUtf8();
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16));
    // The user's runtime folder is private to the user; the temporary folder
    // is shared, so the user's number goes into the name there.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists())
        m_name = runtime + u"/quorvit-"_s + hash;
    else
        m_name = QDir::tempPath() + u"/quorvit-"_s + QString::number(::getuid()) + u'-' + hash;
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::takeConnection);
}

bool SingleInstance::handOver(const QStringList &files) const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(encoded(files));
    socket.flush();
    // The end of the message is the end of the connection.
    socket.disconnectFromServer();
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(kWaitMs);
}

bool SingleInstance::listen()
{
    if (m_server.listen(m_name))
        return true;
    if (m_server.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // In use, yet no window answered: left by a program that ended.
    QLocalServer::removeServer(m_name);
    return m_server.listen(m_name);
}

void SingleInstance::takeConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        const auto finish = [this, socket] {
            const QStringList files = decoded(socket->readAll());
            socket->deleteLater();
            emit filesArrived(files);
        };
        if (socket->state() == QLocalSocket::ConnectedState)
            connect(socket, &QLocalSocket::disconnected, this, finish);
        else
            finish();
    }
}

} // namespace quorvit::gui
