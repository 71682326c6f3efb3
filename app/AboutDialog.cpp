// SPDX-License-Identifier: GPL-2.0-or-later
#include "AboutDialog.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace quorvit::gui {

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(align);
    return label;
}

QLabel *makeMailLink(QWidget *parent, const char *name, const QString &address, const QRect &geometry)
{
    QLabel *link = makeLabel(parent, name, address, geometry);
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    link->setPalette(palette);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

QGroupBox *makeGroup(QWidget *parent, const char *name, const QString &title, const QRect &geometry)
{
    auto *group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1String(name));
    group->setGeometry(geometry);
    return group;
}

} // namespace

QPixmap AboutDialog::logo()
{
    QPixmap logo(250, 52);
    logo.fill(Qt::white);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient band(0, 0, 250, 0);
    band.setColorAt(0.0, QColor(0x1d, 0x3c, 0x78));
    band.setColorAt(1.0, QColor(0x3f, 0x8f, 0xd0));
    p.fillRect(QRect(0, 0, 250, 52), band);

    // A small phone: body, screen and three text lines on the screen.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0xf0, 0xf0));
    p.drawRoundedRect(QRectF(12, 6, 24, 40), 4, 4);
    p.setBrush(QColor(0x9c, 0xd7, 0x8e));
    p.drawRect(QRectF(15, 10, 18, 15));
    p.setPen(QPen(QColor(0x2e, 0x4d, 0x28), 1.2));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(17, 13.5 + 4 * i), QPointF(i == 2 ? 26 : 31, 13.5 + 4 * i));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x80, 0x80, 0x80));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QRectF(17 + 5.5 * col, 29 + 5 * row, 3, 3));

    // A page turning into the phone.
    QPainterPath page;
    page.moveTo(46, 14);
    page.lineTo(60, 14);
    page.lineTo(66, 20);
    page.lineTo(66, 38);
    page.lineTo(46, 38);
    page.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setPen(QPen(QColor(0x3f, 0x8f, 0xd0), 1.2));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(49, 22 + 4 * i), QPointF(63, 22 + 4 * i));

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(76, 0, 170, 52), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Quorvit"));
    return logo;
}

AboutDialog::AboutDialog(QWidget *owner) : SecondaryDialog(owner, QStringLiteral("TForm2"), 330, 201)
{
    setWindowTitle(QStringLiteral("About..."));

    QLabel *logoImage = makeLabel(this, "LogoImage", QString(), QRect(40, 4, 250, 52), Qt::AlignCenter);
    logoImage->setPixmap(logo());

    QLabel *name = makeLabel(this, "Label1", QStringLiteral("Quorvit"), QRect(0, 58, 330, 22), Qt::AlignCenter);
    QFont titleFont = name->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    name->setFont(titleFont);

    QLabel *motto = makeLabel(this, "Label6", QStringLiteral("For everyone who reads on the way"),
                              QRect(0, 80, 330, 16), Qt::AlignCenter);
    QPalette blue = motto->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    motto->setPalette(blue);

    makeLabel(this, "Label2", QStringLiteral("ver. 2.0.1 Release"), QRect(0, 96, 330, 16), Qt::AlignCenter);
    makeLabel(this, "Label7", QStringLiteral("11.04.2005"), QRect(250, 96, 74, 16), Qt::AlignRight | Qt::AlignVCenter);

    QGroupBox *program = makeGroup(this, "GroupBox1", QStringLiteral("Author of program:"), QRect(4, 116, 159, 81));
    makeLabel(program, "Label3", QStringLiteral("Quorvit project"), QRect(8, 18, 145, 16));
    m_programMailLabel = makeLabel(program, "Label4", QStringLiteral("e-mail:"), QRect(8, 38, 40, 16));
    m_programMail = makeMailLink(program, "MailLink1", QStringLiteral("quorvit@example.org"), QRect(44, 38, 113, 16));
    makeLabel(program, "Label5", QStringLiteral("ICQ # 000000000"), QRect(8, 58, 145, 16));

    QGroupBox *manual = makeGroup(this, "GroupBox2", QStringLiteral("Author of manual:"), QRect(167, 116, 159, 81));
    makeLabel(manual, "Label8", QStringLiteral("Quorvit documentation"), QRect(8, 18, 145, 16));
    m_manualMailLabel = makeLabel(manual, "Label9", QStringLiteral("e-mail:"), QRect(8, 38, 40, 16));
    m_manualMail = makeMailLink(manual, "MailLink2", QStringLiteral("docs@example.org"), QRect(44, 38, 113, 16));
    makeLabel(manual, "Label13", QStringLiteral("ICQ # 000000000"), QRect(8, 58, 145, 16));

    fitContactGroups();
    m_programMail->installEventFilter(this);
    m_manualMail->installEventFilter(this);
}

void AboutDialog::fitContactGroups()
{
    // Two contact groups share the width: a size smaller keeps an address on
    // the line of its label.
    for (QLabel *link : {m_programMail, m_manualMail}) {
        QWidget *group = link->parentWidget();
        QFont small = group->font();
        small.setPointSizeF(std::min(small.pointSizeF(), 8.0));
        group->setFont(small);
        small.setUnderline(true);
        link->setFont(small);
    }
    // The links sit right after their labels; an address too long for the
    // rest of the line gets a smaller size rather than being cut, and both
    // links keep one size.
    QFont linkFont = m_programMail->font();
    for (auto [label, link] :
         {std::pair{m_programMailLabel, m_programMail}, std::pair{m_manualMailLabel, m_manualMail}}) {
        label->resize(label->sizeHint().width(), label->height());
        const int left = label->x() + label->width() + 3;
        link->setGeometry(left, link->y(), link->parentWidget()->width() - left - 4, link->height());
        link->setFont(linkFont);
        while (link->sizeHint().width() > link->width() && linkFont.pointSizeF() > 6.0) {
            linkFont.setPointSizeF(linkFont.pointSizeF() - 0.5);
            link->setFont(linkFont);
        }
    }
    m_programMail->setFont(linkFont);
    m_manualMail->setFont(linkFont);
}

bool AboutDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_programMail) {
            mailProgramAuthor();
            return true;
        }
        if (watched == m_manualMail) {
            mailManualAuthor();
            return true;
        }
    }
    return SecondaryDialog::eventFilter(watched, event);
}

void AboutDialog::mailProgramAuthor()
{
    // The result is not looked at: without a mail program nothing happens.
    QDesktopServices::openUrl(QUrl(QLatin1String(kProgramMail)));
}

void AboutDialog::mailManualAuthor()
{
    QDesktopServices::openUrl(QUrl(QLatin1String(kManualMail)));
}

} // namespace quorvit::gui
