#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class TForm1;

// The About window: fixed texts, a logo and two mail links. It takes nothing
// from the settings file. Closed only through its frame.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(TForm1 *mainWindow);

    // The link texts; each handler carries its own, whatever the labels show.
    static constexpr const char *kProgramMail = "mailto:quorvit@example.org";
    static constexpr const char *kManualMail = "mailto:docs@example.org";

    QLabel *LogoImage = nullptr;
    QLabel *Label1 = nullptr, *Label6 = nullptr, *Label2 = nullptr, *Label7 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label3 = nullptr, *Label4 = nullptr, *MailLink1 = nullptr, *Label5 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLabel *Label8 = nullptr, *Label9 = nullptr, *MailLink2 = nullptr, *Label13 = nullptr;

public slots:
    void MailLink1Click();
    void MailLink2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormClose();

    TForm1 *m_mainWindow;
};

// The 250 by 52 logo, drawn rather than stored.
QPixmap quorvitLogo();
