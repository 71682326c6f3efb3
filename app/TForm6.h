#pragma once

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TForm1;

// The settings dialog, the only writer of the settings file. It edits six keys
// of Options and makes the main window apply them at once.
class TForm6 : public QWidget {
    Q_OBJECT
public:
    explicit TForm6(TForm1 *mainWindow);

    QGroupBox *GroupBox1 = nullptr;
    QComboBox *LanguageBox = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QRadioButton *Russian = nullptr, *English = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QLineEdit *EditURL = nullptr, *EditCaption = nullptr, *EditFileName = nullptr;
    QRadioButton *C350 = nullptr, *C550 = nullptr, *C650 = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

public slots:
    void FormCreate();
    void LanguageBoxChange();
    void C350Click();
    void C550Click();
    void C650Click();
    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormClose();
    // False (after telling the user) when a text cannot go into the file.
    bool checkStorable();

    TForm1 *m_mainWindow;
    QButtonGroup *m_models = nullptr;
};
