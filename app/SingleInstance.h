// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

namespace quorvit::gui {

// One window per work folder: a later start in the same folder (a file
// manager's "Open with" included) hands its files to the window already
// open over a local socket of the user's, instead of opening another.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(const QString &workFolder, QObject *parent = nullptr);

    // The socket's path, the same for every start in the work folder.
    const QString &serverName() const { return m_name; }

    // Gives the absolute file names to the window open in the work folder;
    // false when no window listens there.
    bool handOver(const QStringList &files) const;

    // Listens for later starts (a socket left by a program that ended is
    // replaced); false when it cannot.
    bool listen();

  signals:
    // Files a later start handed over; empty when it brought none.
    void filesArrived(const QStringList &files);

  private:
    void takeConnection();

    QString m_name;
    QLocalServer m_server;
};

} // namespace quorvit::gui
